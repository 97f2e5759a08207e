// Runs the real program the way scripts do and checks what it prints and returns.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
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

// A home of the test's own: nothing a command reads or writes touches the real one.
// It holds books of several megabytes, so it goes when the process ends.
const std::string& test_home() {
  struct Home {
    std::string path;
    Home() {
      std::string pattern = ::testing::TempDir() + "/invoke-home-XXXXXX";
      path = ::mkdtemp(pattern.data());
    }
    ~Home() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Home home;
  return home.path;
}

// `stdin_path` (when not empty) becomes the program's standard input.
Run invoke(const std::vector<std::string>& args, const std::string& stdin_path = "") {
  // Each test is its own process under ctest -j: the files carry the process id.
  std::string base = ::testing::TempDir() + "/invoke-" + std::to_string(::getpid());
  std::string out = base + ".out", err = base + ".err";
  const std::string& home = test_home();
  std::string command = "HOME=" + quote(home) + " XDG_CONFIG_HOME=" + quote(home + "/config") +
                        " XDG_DATA_HOME=" + quote(home + "/data") + " " + quote(SORVEL_PROGRAM) + " invoke";
  for (const auto& a : args) command += " " + quote(a);
  command += " >" + quote(out) + " 2>" + quote(err);
  if (!stdin_path.empty()) command += " <" + quote(stdin_path);
  Run run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

std::string write_input(const std::string& name, const std::string& text) {
  const std::string path = test_home() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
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
  auto run = invoke({"cloud_local_fingerprint", "{\"projectPath\":\"/nowhere\"}"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "`cloud_local_fingerprint` is not available in this build.\n");
}

TEST(Invoke, AnUnknownCommandIsRefused) {
  auto run = invoke({"export_PDF"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Command export_PDF not found\n");
}

TEST(Invoke, ABadCommandLineShowsUsage) {
  auto run = invoke({});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: sorvel invoke NAME [JSON | - | @FILE]"), std::string::npos);
  EXPECT_NE(run.err.find("sorvel invoke --lines"), std::string::npos);
}

TEST(Invoke, ArgumentsComeFromStandardInputOrAFile) {
  const std::string args = write_input("args.json", R"({"name":"x"})");
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string stdin_path;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"stdin", {"snapshot_policy", "-"}, args, 0, "", ""},
      {"a file", {"snapshot_policy", "@" + args}, "", 0, "", ""},
      {"a missing file",
       {"snapshot_policy", "@" + test_home() + "/none.json"},
       "",
       2,
       "",
       "The arguments file cannot be read: "},
      {"a folder", {"snapshot_policy", "@" + test_home()}, "", 2, "", "The arguments file cannot be read: "},
      // The arguments still go through the command's readers.
      {"bad JSON on stdin",
       {"hyphenation_word", "-"},
       write_input("bad.json", "{\"a\":"),
       1,
       "",
       "invalid args `language` for command `hyphenation_word`: EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = invoke(c.argv, c.stdin_path);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.out.rfind("{\"keepEverythingHours\":48", 0), 0u) << run.out;
    }
    if (!c.err.empty()) {
      EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
  }
}

TEST(Invoke, LinesRunSeveralCommandsInOneProcess) {
  const std::string input =
      write_input("lines.txt",
                  "{\"command\":\"project_delete_mode\"}\n"
                  "\n"
                  "{\"command\":\"spelling_suggestions\",\"args\":{\"window\":\"main\"}}\n"
                  "not JSON\n"
                  "[\"snapshot_policy\"]\n"
                  "{\"args\":{}}\n"
                  "{\"command\":\"export_PDF\",\"args\":{}}\n"
                  "{\"command\":\"snapshot_policy\",\"args\":{}}");  // no final newline
  auto run = invoke({"--lines"}, input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < run.out.size();) {
    std::size_t end = run.out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "every line ends";
    lines.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], R"({"ok":"trash"})");
  EXPECT_EQ(lines[1].rfind(R"({"error":"invalid args `)", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(R"({"error":"The line is not JSON: )", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], R"({"error":"Each line must be a JSON object with \"command\" and \"args\"."})");
  EXPECT_EQ(lines[4], R"({"error":"The line has no \"command\" text."})");
  EXPECT_EQ(lines[5], R"({"error":"Command export_PDF not found"})");
  EXPECT_EQ(
      lines[6],
      R"({"ok":{"keepEverythingHours":48,"oneADayForDays":30,"thenOneAWeek":true,"maxSnapshots":200}})");
  // Every line is one JSON value.
  for (const auto& line : lines) EXPECT_TRUE(sorvel::json::parse(line).ok()) << line;
}

// A book of more than 20 MB cannot travel as one command-line argument; it goes on stdin.
TEST(Invoke, SavesATwentyMegabyteBookFromStandardInput) {
  namespace json = sorvel::json;
  const std::string parent = test_home() + "/books";
  std::filesystem::create_directories(parent);
  auto created = invoke({"create_project", R"({"name":"Large","parentDir":")" + parent + R"("})"});
  ASSERT_EQ(created.status, 0) << created.err;
  json::Value answer = json::parse(created.out).value();
  json::Value book = answer["book"];
  const std::string folder = answer["path"].as_string();

  const json::Value fixture =
      json::parse(slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json")).value();
  const json::Array& more = fixture["sections"].as_array();
  json::Array& sections = book.as_object().find("sections")->as_array();
  const std::size_t one = json::write_compact(json::Value(more)).size();
  for (std::size_t bytes = 0; bytes < 21u * 1024 * 1024; bytes += one)
    sections.insert(sections.end(), more.begin(), more.end());
  const std::size_t count = sections.size();
  json::Object args;
  args.insert_or_assign("path", json::Value(folder));
  args.insert_or_assign("book", std::move(book));
  const std::string args_path = write_input("save.json", json::write_compact(json::Value(std::move(args))));
  ASSERT_GT(std::filesystem::file_size(args_path), 20u * 1024 * 1024);

  auto saved = invoke({"save_book", "-"}, args_path);
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "null\n");
  EXPECT_GT(std::filesystem::file_size(folder + "/book.json"), 20u * 1024 * 1024);

  auto opened = invoke({"open_project", R"({"path":")" + folder + R"("})"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(json::parse(opened.out).value()["book"]["sections"].as_array().size(), count);

  // The same arguments from a file.
  auto again = invoke({"save_book", "@" + args_path});
  EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
