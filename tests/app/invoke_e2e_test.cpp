// Runs the real program the way scripts do and checks what it prints and returns.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.hpp"

namespace {

struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

using sorvel::test_support::slurp;

std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

Run invoke(const std::vector<std::string>& args) {
  // Each test is its own process under ctest -j: the files carry the process id.
  std::string base = ::testing::TempDir() + "/invoke-" + std::to_string(::getpid());
  std::string out = base + ".out", err = base + ".err";
  std::string command = quote(SORVEL_PROGRAM) + " invoke";
  for (const auto& a : args) command += " " + quote(a);
  command += " >" + quote(out) + " 2>" + quote(err);
  Run run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

TEST(Invoke, AnswersARealCommandAsCompactJson) {
  auto run = invoke({"snapshot_policy"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      "{\"keepEverythingHours\":48,\"oneADayForDays\":30,\"thenOneAWeek\":true,\"maxSnapshots\":200}\n");
  EXPECT_EQ(run.err, "");
}

TEST(Invoke, AnUnbuiltCommandAnswersTheNotAvailableText) {
  auto run = invoke({"export_pdf", "{\"projectPath\":\"/nowhere\"}"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "`export_pdf` is not available in this build.\n");
}

TEST(Invoke, AnUnknownCommandIsRefused) {
  auto run = invoke({"export_PDF"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Command export_PDF not found\n");
}

TEST(Invoke, ABadCommandLineShowsUsage) {
  auto run = invoke({});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: sorvel invoke NAME [JSON]"), std::string::npos);
}

}  // namespace
