// What the export tests through `sorvel invoke` share: outside tools run as judges, and a
// fresh copy of the sample book in a temporary home.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {

struct ToolRun {
  int status = -1;
  std::string out;  // standard output and error together
};

inline ToolRun run_tool(const std::string& command) {
  ToolRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Debian's epubcheck on one file.
inline ToolRun epubcheck(const std::filesystem::path& file) {
  return run_tool("java -jar /usr/share/java/epubcheck.jar " + shell_quote(file.string()));
}

class SampleBookTest : public InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    seconds_allowed_ = 120;
    std::filesystem::create_directories(root_ / "home/.config");
    std::filesystem::create_directories(root_ / "home/Papers");
    spit(root_ / "home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    project_ = ok("create_sample_project")["path"].as_string();
  }
  std::string project_;
};

}  // namespace sorvel::test_support
