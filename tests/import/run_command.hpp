// The oracle tests' way to call an outside tool: a shell command's standard output.
#pragma once

#include <cstdio>
#include <string>

namespace sorvel::importers::testing {

inline std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

}  // namespace sorvel::importers::testing
