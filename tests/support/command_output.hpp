// What a shell command prints on its standard output, for the tests that ask outside tools
// (pdftotext, qpdf, pdftoppm) to judge a file.
#pragma once

#include <cstdio>
#include <string>

namespace sorvel::test_support {

// The command's standard output; its errors are dropped, and "" when it cannot be started.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace sorvel::test_support
