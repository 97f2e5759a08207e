// Debian's epubcheck as the judge of EPUB files. Java's start-up costs more than most checks, so
// a test that judges several files hands them over together: one Java process checks each in
// turn as the command line would, with the same report and exit status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.hpp"

namespace sorvel::test_support {

inline const std::string kEpubcheckJar = "/usr/share/java/epubcheck.jar";
// A check is over in seconds: the quick compiler alone and one collector thread spend a third of
// the default's processor time on it, which counts when many tests run at once.
inline const std::string kEpubcheckJava = "java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC";

// The command line of epubcheck on one file.
inline std::string epubcheck_command(const std::filesystem::path& file) {
  return kEpubcheckJava + " -jar " + kEpubcheckJar + " " + shell_quote(file.string());
}

// epubcheck on one file.
inline ToolRun epubcheck(const std::filesystem::path& file) { return run_tool(epubcheck_command(file)); }

// epubcheck on every file, one report each in the same order. A file the run never reached
// answers status -1 with what the run wrote, so the test says why.
inline std::vector<ToolRun> epubcheck_each(const std::vector<std::filesystem::path>& files) {
  std::vector<ToolRun> reports(files.size());
  if (files.empty()) return reports;
  std::string command =
      kEpubcheckJava + " -cp " + kEpubcheckJar + " " +
      shell_quote(std::string(SORVEL_SOURCE_DIR) + "/tests/support/epubcheck/EpubcheckEach.java");
  for (const auto& file : files) command += " " + shell_quote(file.string());
  // Standard error goes to the test's own, out of the framed reports (the launcher's notices, a
  // failure to start).
  const ToolRun run = run_tool("{ " + command + " 2>&3; } 3>&2");
  std::size_t at = 0, next = 0;
  for (; next < files.size(); ++next) {
    const std::size_t line = run.out.find('\n', at);
    int status = -1;
    std::size_t bytes = 0;
    if (line == std::string::npos || std::sscanf(run.out.c_str() + at, "%d %zu", &status, &bytes) != 2 ||
        line + 1 + bytes > run.out.size())
      break;
    reports[next] = {status, run.out.substr(line + 1, bytes)};
    at = line + 1 + bytes;
  }
  for (; next < files.size(); ++next)
    reports[next] = {-1, "epubcheck did not report on this file; the run wrote:\n" + run.out};
  return reports;
}

}  // namespace sorvel::test_support
