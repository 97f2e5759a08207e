// What the export tests through `sorvel invoke` share: outside tools run as judges, and a
// fresh copy of the sample book in a temporary home.
#pragma once

#include <filesystem>
#include <string>

#include "tests/projects/invoke_fixture.hpp"
#include "tests/support/epubcheck.hpp"

namespace sorvel::test_support {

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
