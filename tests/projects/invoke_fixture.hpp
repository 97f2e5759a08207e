// Runs `sorvel invoke` as scripts and the front end use it, each test in a folder and a home of
// its own, and a command that does not answer in time fails the test instead of stopping it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "json/text.hpp"
#include "json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/tool_run.hpp"

namespace sorvel::test_support {

inline void spit(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string json_string(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

struct Outcome {
  int status = -1;  // 124: the command did not answer in time
  std::string out, err;
  json::Value value() const {
    auto parsed = json::parse(out);
    EXPECT_TRUE(parsed.ok()) << out;
    return parsed.ok() ? *parsed : json::Value();
  }
};

class InvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvel-projects-XXXXXX").string();
    root_ = std::filesystem::canonical(::mkdtemp(pattern.data()));
    std::filesystem::create_directories(root_ / "home");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  Outcome invoke(const std::string& name, const std::string& args = "{}") {
    const std::string out = (root_ / "out").string(), err = (root_ / "err").string();
    const std::string home = (root_ / "home").string();
    // Arguments past what a command line holds go through a file.
    std::string given = args;
    if (args.size() > 65536) {
      spit(root_ / "args.json", args);
      given = "@" + (root_ / "args.json").string();
    }
    const std::string limit =
        address_space_limit_ ? "prlimit --as=" + std::to_string(address_space_limit_) + " " : "";
    std::string command = "timeout -k 5 " + std::to_string(seconds_allowed_) + " " + limit +
                          "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + shell_quote(home) + " " +
                          shell_quote(SORVEL_PROGRAM) + " invoke " + shell_quote(name) + " " +
                          shell_quote(given) + " >" + shell_quote(out) + " 2>" + shell_quote(err);
    Outcome run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    if (!run.err.empty() && run.err.back() == '\n') run.err.pop_back();
    return run;
  }
  // The answer of a command that must succeed.
  json::Value ok(const std::string& name, const std::string& args = "{}") {
    Outcome run = invoke(name, args);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    return run.value();
  }
  // The error text of a command that must fail.
  std::string refused(const std::string& name, const std::string& args) {
    Outcome run = invoke(name, args);
    EXPECT_EQ(run.status, 1) << name << " answered " << run.out;
    return run.err;
  }

  std::filesystem::path root_;
  int seconds_allowed_ = 60;
  std::uint64_t address_space_limit_ = 0;  // bytes; 0 for none
};

}  // namespace sorvel::test_support
