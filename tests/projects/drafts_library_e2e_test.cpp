// Drafts and the library index through `sorvel invoke`, each run in a home of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "json/text.hpp"
#include "json/value.hpp"

namespace {

namespace fs = std::filesystem;
using sorvel::json::Value;

// A file that cannot be opened reads as an empty string, so missing output shows up later as a
// failed parse or comparison.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Inside single quotes the shell treats only the quote itself as special, so each one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The result carries its own double quotes, so callers paste it straight into an argument object.
std::string js(const std::string& text) {
  std::string out;
  sorvel::json::append_quoted(out, text);
  return out;
}

// Every invocation is a new process, so within a test state passes from one command to the next
// only through the files under root_.
class Invoked : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, which is why the pattern is a mutable string.
    std::string pattern = (fs::temp_directory_path() / "sorvel-drafts-e2e-XXXXXX").string();
    root_ = fs::canonical(::mkdtemp(pattern.data()));
    fs::create_directories(root_ / "home");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Exit status, standard output, standard error.
  std::tuple<int, std::string, std::string> invoke(const std::string& name, const std::string& args) {
    const std::string out = (root_ / "out").string(), err = (root_ / "err").string();
    // The XDG variables are unset so that the program's folders fall under the test's HOME. A hung
    // command gets a TERM after 60 seconds and a KILL 5 seconds later.
    const std::string command =
        "timeout -k 5 60 env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + quote((root_ / "home").string()) +
        " " + quote(SORVEL_PROGRAM) + " invoke " + quote(name) + " " + quote(args) + " >" + quote(out) +
        " 2>" + quote(err);
    const int raw = std::system(command.c_str());
    std::string o = slurp(out), e = slurp(err);
    // One trailing newline is dropped so that tests can compare whole error sentences.
    if (!e.empty() && e.back() == '\n') e.pop_back();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, o, e};
  }
  // A failure is recorded but does not stop the test: unparsable output comes back as a default
  // Value, which equals a null answer.
  Value ok(const std::string& name, const std::string& args) {
    auto [status, out, err] = invoke(name, args);
    EXPECT_EQ(status, 0) << name << ": " << err;
    auto parsed = sorvel::json::parse(out);
    EXPECT_TRUE(parsed) << out;
    return parsed ? *parsed : Value();
  }
  // The status must be exactly 1, so a timeout (124) does not pass as a refusal.
  std::string refused(const std::string& name, const std::string& args) {
    auto [status, out, err] = invoke(name, args);
    EXPECT_EQ(status, 1) << name << " answered " << out;
    return err;
  }
  std::string project(const std::string& name) {
    return ok("create_project",
              "{\"name\":" + js(name) + ",\"parentDir\":" + js((root_ / "shelf").string()) + "}")["path"]
        .as_string();
  }
  fs::path root_;
};

TEST_F(Invoked, DraftsCreateSwitchRenameReadDelete) {
  const std::string path = project("Drafted");
  // The object is left open on purpose; each call appends its own fields and the closing brace.
  const std::string at = "{\"projectPath\":" + js(path);
  Value list = ok("drafts_get", at + "}");
  EXPECT_EQ(list["activeDraftId"].as_string(), "draft-1");
  // Asking for the drafts of a new project answers with draft-1 but writes no file.
  EXPECT_FALSE(fs::exists(fs::path(path) / "drafts.json"));

  list = ok("draft_create", at + ",\"name\":\" Second \"}");
  ASSERT_EQ(list["drafts"].size(), 2u);
  const std::string second = list["activeDraftId"].as_string();
  EXPECT_EQ(list["drafts"][1]["name"].as_string(), "Second");

  // Change the open draft through the ordinary save, then open the first draft again.
  Value book = ok("open_project", "{\"path\":" + js(path) + "}")["book"];
  // The subtitle marks the second draft, which became the active one when it was created.
  book.as_object()["metadata"].as_object().insert_or_assign("subtitle", Value("Second take"));
  ok("save_book", "{\"path\":" + js(path) + ",\"book\":" + sorvel::json::write_compact(book) + "}");
  Value opened = ok("draft_switch", at + ",\"draftId\":\"draft-1\"}");
  EXPECT_EQ(opened["metadata"].find("subtitle"), nullptr);
  EXPECT_EQ(ok("open_project", "{\"path\":" + js(path) + "}")["book"]["metadata"].find("subtitle"), nullptr);

  // The answer is the draft's book as one JSON string, not an object, hence the text search.
  Value saved = ok("draft_read_book", at + ",\"draftId\":" + js(second) + "}");
  ASSERT_TRUE(saved.is_string());
  EXPECT_NE(saved.as_string().find("Second take"), std::string::npos);

  list = ok("draft_rename", at + ",\"draftId\":" + js(second) + ",\"name\":\"Alt\"}");
  EXPECT_EQ(list["drafts"][1]["name"].as_string(), "Alt");
  // The switch above left draft-1 open, so it cannot be deleted, while the second draft now can.
  EXPECT_EQ(refused("draft_delete", at + ",\"draftId\":\"draft-1\"}"),
            "That draft is open. Open another draft first, then delete this one.");
  list = ok("draft_delete", at + ",\"draftId\":" + js(second) + "}");
  EXPECT_EQ(list["drafts"].size(), 1u);
  EXPECT_EQ(refused("draft_switch", "{\"projectPath\":\"/no/such/book\",\"draftId\":\"a\"}"),
            "Project folder not found: /no/such/book");
  EXPECT_EQ(ok("recover_drafts_transaction", at + "}"), Value());
}

TEST_F(Invoked, LibraryPutThreeLoadForgetClear) {
  std::vector<std::string> books = {project("One"), project("Two"), project("Three")};
  for (const std::string& p : books) {
    const std::string entry =
        "{\"projectId\":" + js(p) + ",\"projectPath\":" + js(p) +
        ",\"bookTitle\":\"B\",\"kind\":\"section\",\"targetId\":\"s\",\"targetLabel\":\"S\","
        "\"text\":\"words\",\"language\":\"en\"}";
    // The same entry is sent twice and both copies are kept: 3 projects with 2 entries make 6.
    ok("library_index_put", "{\"projectId\":" + js(p) + ",\"entries\":[" + entry + "," + entry + "]}");
  }
  Value index = ok("library_index_load", "{}");
  EXPECT_EQ(index["entries"].size(), 6u);
  EXPECT_EQ(index.find("unavailableProjects"), nullptr);
  // The answer is the number of entries left: 6 - 2 = 4.
  EXPECT_EQ(ok("library_index_forget", "{\"projectId\":" + js(books[1]) + "}").as_uint(), 4u);

  fs::remove_all(books[2]);
  index = ok("library_index_load", "{}");
  // A project whose folder is gone is listed once, although it had two entries.
  ASSERT_EQ(index["unavailableProjects"].size(), 1u);
  EXPECT_EQ(index["unavailableProjects"][0].as_string(), books[2]);
  // Beside app_settings.json, in the application's data folder.
  EXPECT_TRUE(fs::exists(root_ / "home" / ".config" / "sorvel" / "library_index.json"));
  EXPECT_FALSE(fs::exists(root_ / "home" / ".local" / "share" / "sorvel" / "library_index.json"));

  EXPECT_EQ(ok("library_index_clear", "{}"), Value());
  EXPECT_EQ(ok("library_index_load", "{}")["entries"].size(), 0u);
  EXPECT_NE(refused("library_index_put", "{\"projectId\":\"p\",\"entries\":[{\"kind\":\"x\"}]}")
                .find("invalid args `entries`"),
            std::string::npos);
}

}  // namespace
