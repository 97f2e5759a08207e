// The suggestion, comment, continuity, system-use and style-sheet commands as the front end calls
// them: their arguments, their answers and who may call them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "tests/editorial/editorial_fixture.hpp"

namespace sorvel::editorial_testing {
namespace {

namespace fs = std::filesystem;
namespace pt = persistence::testing;

// GoogleTest builds a new fixture for each test, so each starts with its own application and none
// sees the roles or records another has left.
class EditorialCommands : public EditorialTest {};

TEST_F(EditorialCommands, OnlyTheAuthorReachesTheSuggestedEdits) {
  // A reference to the application's own state, not a copy: the roles set below are what the
  // dispatched commands see.
  auto& collab = *app.states().find<app::CollabState>();
  const std::string guest =
      "Only the author can save or review suggested edits. Guests send suggestions through the editing "
      "session.";
  const std::string names[] = {"session_suggestions_load", "session_suggestions_snapshot"};
  for (app::CollabRole role :
       {app::CollabRole(app::CollabRole::Connecting{1}), app::CollabRole(app::CollabRole::Guest{})}) {
    collab.role = role;
    for (const auto& name : names) EXPECT_EQ(refused(name, with_project()), guest) << name;
    // Saving is tried apart from the loop because it takes more arguments. They are well formed,
    // so the refusal can only come from the role.
    EXPECT_EQ(refused("session_suggestions_save", with_project(R"("expectedRevision":0,"suggestions":[])")),
              guest);
  }
  collab.role = app::CollabRole::Host{};
  EXPECT_EQ(ok("session_suggestions_load", with_project())["revision"], json::Value(0));
  // The role is still Host here, so this refusal comes from the flag alone.
  collab.unusable = true;
  EXPECT_EQ(refused("session_suggestions_load", with_project()), "The editing session state is unavailable");
  collab.unusable = false;
  collab.role = app::CollabRole::Idle{};
}

// A store operation that ends by an exception may have left the review half-changed: the record
// is then unusable for every later call; an argument refused inside it is no such failure.
TEST(SuggestionGate, AnOperationThatEndedAbnormallyLeavesTheRecordUnusable) {
  app::CollabState state;
  int runs = 0;
  const std::function<Result<std::string>()> count = [&]() -> Result<std::string> {
    return std::to_string(++runs);
  };
  // The gate lets the exception through to its caller, but an ArgumentError must not mark the
  // state. The next call shows that: it still runs and answers "1".
  EXPECT_THROW(
      commands::suggestion_gate(state, []() -> Result<std::string> { throw app::ArgumentError("bad"); }),
      app::ArgumentError);
  EXPECT_EQ(commands::suggestion_gate(state, count).value(), "1");
  EXPECT_THROW(
      commands::suggestion_gate(state, []() -> Result<std::string> { throw std::runtime_error("fault"); }),
      std::runtime_error);
  // The refusal is an ordinary error result, not an exception, and it comes before the operation
  // is run: runs stays at 1.
  auto refused = commands::suggestion_gate(state, count);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The editing session state is unavailable");
  EXPECT_EQ(runs, 1);
}

TEST_F(EditorialCommands, SaveSnapshotAndDecide) {
  const std::string suggestion =
      json::write_compact(json::to_value(rewrite("s1", "The mill stood on the hill.")));
  auto saved = ok("session_suggestions_save",
                  with_project(R"("expectedRevision":0,"suggestions":[)" + suggestion + "]"));
  // Each save names the revision it builds on. The first one expects 0, as nothing is stored yet,
  // and the answer carries 1, which the decisions below must then expect.
  EXPECT_EQ(saved["revision"], json::Value(1));
  // The arguments the command layer refuses before any work starts.
  EXPECT_NE(refused("session_suggestions_save", with_project(R"("expectedRevision":-1,"suggestions":[])"))
                .find("expectedRevision"),
            std::string::npos);
  // The decision is pasted between quotes without escaping, so pass only plain words. The book
  // goes along as JSON, and a default json::Value is sent as null.
  auto decide = [&](const std::string& decision, const json::Value& book) {
    return call(
        "session_suggestions_decide",
        with_project(
            R"("expectedRevision":1,"suggestionId":"s1","expectedSuggestionRevision":1,"decision":")" +
            decision + R"(","expectedBook":)" + json::write_compact(book)));
  };
  // Both words are refused even though no usable book is sent. Neither attempt uses up the
  // revision or settles the suggestion, as the acceptance below still succeeds with the same
  // numbers.
  EXPECT_FALSE(decide("maybe", json::Value()));
  EXPECT_EQ(decide("pending", json::Value()).error(), "Choose Accept or Reject for a suggested edit.");

  auto snapshot = call("session_suggestions_snapshot", with_project());
  ASSERT_TRUE(snapshot) << snapshot.error();
  // Looked at as raw text because the order of the members is meant: rfind with position 0 matches
  // only at the start, so "book" has to come first.
  EXPECT_EQ(snapshot->rfind("{\"book\":", 0), 0u);
  // The book from the snapshot is handed back unchanged as the expected book, since a decision
  // holds only for the manuscript that was reviewed.
  auto accepted = decide("accepted", (*json::parse(*snapshot))["book"]);
  ASSERT_TRUE(accepted) << accepted.error();
  auto answer = *json::parse(*accepted);
  EXPECT_EQ(answer["document"]["suggestions"][0]["status"], json::Value("accepted"));
  EXPECT_EQ(answer["book"]["sections"][0]["nodes"][0]["runs"][0]["text"],
            json::Value("The mill stood on the hill."));
  // The answer must show the book as it now is on disk, not merely a copy with the edit applied.
  EXPECT_EQ(answer["book"], stored_book());
}

TEST_F(EditorialCommands, CommentThreadsFromStartToDelete) {
  // The range is half open: "by the river" has 12 characters, and 27 - 15 = 12.
  const std::string thread =
      R"({"id":"t1","sectionId":"c1","blockId":"p1","quote":"by the river","start":15,"end":27,)"
      R"("createdAt":"2026-01-02T10:00:00Z","messages":[{"id":"m1","authorKey":"me","authorName":"Ann",)"
      R"("text":"Which river?","at":"2026-01-02T10:00:00Z"}]})";
  EXPECT_EQ(ok("comments_get", with_project()), *json::parse(R"({"version":1,"threads":[]})"));
  // Reading the comments of a book that has none answers an empty list without creating the file.
  EXPECT_FALSE(fs::exists(folder_ / "comments.json"));
  ok("comment_thread_create", with_project(R"("thread":)" + thread));
  ok("comment_reply",
     with_project(
         R"("threadId":"t1","message":{"id":"m2","authorKey":"ed","authorName":"Ed","text":"The Avon.","at":"t"})"));
  // The answer is the whole comment document, not just the changed thread, so the reply added
  // before can be counted here too.
  auto resolved = ok("comment_set_resolved", with_project(R"("threadId":"t1","resolved":true)"));
  EXPECT_EQ(resolved["threads"][0]["resolved"], json::Value(true));
  EXPECT_EQ(resolved["threads"][0]["messages"].size(), 2u);
  // An unknown thread is refused by both commands, but the reply's text also says that the message
  // was not saved.
  EXPECT_EQ(
      refused(
          "comment_reply",
          with_project(
              R"("threadId":"t9","message":{"id":"m3","authorKey":"k","authorName":"n","text":"x","at":"t"})")),
      "That comment is no longer in this book, so the reply was not saved.");
  EXPECT_EQ(refused("comment_set_resolved", with_project(R"("threadId":"t9","resolved":true)")),
            "That comment is no longer in this book.");
  // The stored file is the pretty form, keys in their fixed order.
  const std::string stored = pt::read_text(folder_ / "comments.json");
  EXPECT_EQ(stored.rfind("{\n  \"version\": 1,\n  \"threads\": [\n    {\n      \"id\": \"t1\",", 0), 0u)
      << stored;
  EXPECT_EQ(ok("comment_thread_delete", with_project(R"("threadId":"t1")"))["threads"].size(), 0u);
  EXPECT_EQ(refused("comments_get", R"({"projectPath":"/no/such/folder"})"),
            "Project folder not found: /no/such/folder");
}

// The answers as the front end receives them, before any parsing: a whole amount carries its
// fraction and empty amounts and reasons are left out.
TEST_F(EditorialCommands, SystemUseAnswersWriteWholeAmountsAsFloatsAndLeaveEmptyMapsOut) {
  // The rows run in order on one project, and each expected answer includes what the rows before
  // it have stored.
  struct Row {
    const char* command;
    std::string arguments;
    std::string answer;
  };
  const std::string s1 = R"({"sectionId":"s1","systemId":"b","values":{"mana":3.0}})";
  const std::string s2 =
      R"({"sectionId":"s2","systemId":"a","values":{"heat":-0.5},"accepted":{"r1":"why"}})";
  // The second row gives the declaration as an array, its values in member order, and its two
  // empty maps vanish from the answer. The third is declared last yet listed between s1 and s3:
  // the list goes by section, not by time or by system, since system "a" would otherwise come
  // first.
  const Row rows[] = {
      {"system_use_declare", R"("use":{"sectionId":"s1","systemId":"b","values":{"mana":3},"accepted":{}})",
       "[" + s1 + "]"},
      {"system_use_declare", R"("use":["s3","c",{},{}])",
       "[" + s1 + R"(,{"sectionId":"s3","systemId":"c"}])"},
      {"system_use_declare",
       R"("use":{"sectionId":"s2","systemId":"a","values":{"heat":-0.5},"accepted":{"r1":"why"}})",
       "[" + s1 + "," + s2 + R"(,{"sectionId":"s3","systemId":"c"}])"},
      {"system_uses_get", "", "[" + s1 + "," + s2 + R"(,{"sectionId":"s3","systemId":"c"}])"},
      {"system_use_undeclare", R"("sectionId":"s3","systemId":"c")", "[" + s1 + "," + s2 + "]"},
  };
  for (const Row& row : rows) {
    auto answer = call(row.command, with_project(row.arguments));
    ASSERT_TRUE(answer) << row.command << ": " << answer.error();
    EXPECT_EQ(*answer, row.answer) << row.command << " " << row.arguments;
  }
}

TEST_F(EditorialCommands, ContinuitySystemUsesAndStyleSheet) {
  ok("continuity_dismiss", with_project(R"("key":"b")"));
  // The raw string leaves \n to the JSON parser, so the key arrives with a real line break. It is
  // trimmed to "a" and listed before "b", and dismissing "b" a second time adds nothing.
  ok("continuity_dismiss", with_project(R"("key":" a\n")"));
  EXPECT_EQ(ok("continuity_dismiss", with_project(R"("key":"b")")), *json::parse(R"(["a","b"])"));
  // U+3000, the ideographic space, counts as blank too, so nothing is left of this key after
  // trimming.
  EXPECT_EQ(refused("continuity_dismiss", with_project(R"("key":"\u3000 ")")),
            "Invalid manifest: A dismissal needs a key");
  // Keys are trimmed here as well, so a tab before "a" still finds the stored one.
  EXPECT_EQ(ok("continuity_undismiss", with_project(R"("key":"\ta")")), *json::parse(R"(["b"])"));

  ok("system_use_declare", with_project(R"("use":{"sectionId":"s2","systemId":"a"})"));
  ok("system_use_declare", with_project(R"("use":{"sectionId":"s1","systemId":"b","values":{"mana":3}})"));
  auto uses = ok("system_uses_get", with_project());
  EXPECT_EQ(json::write_compact(uses),
            R"([{"sectionId":"s1","systemId":"b","values":{"mana":3.0}},{"sectionId":"s2","systemId":"a"}])");
  // A section of blanks counts as missing.
  EXPECT_EQ(refused("system_use_declare", with_project(R"("use":{"sectionId":"  ","systemId":"a"})")),
            "Invalid manifest: A declaration needs both a section and a system");
  EXPECT_EQ(ok("system_use_undeclare", with_project(R"("sectionId":"s2","systemId":"a")")).size(), 1u);

  // The decision repeats the source, as in "author says", so that the checks below can tell which
  // entry survived.
  auto entry = [](const std::string& term, const std::string& source) {
    return R"({"term":")" + term + R"(","decision":")" + source + R"( says","source":")" + source +
           R"(","addedAt":"2026-01-01"})";
  };
  ok("style_sheet_set_entry", with_project(R"("entry":)" + entry("Grey", "author")));
  // Terms are matched without regard to case or outer blanks, so " grey " meets the author's
  // "Grey". The two entries for "zed" meet each other within the same merge, which leaves two
  // entries out of four.
  auto merged =
      ok("style_sheet_merge", with_project(R"("additions":[)" + entry(" grey ", "ai") + "," +
                                           entry("zed", "ai") + "," + entry("zed", "author") + "]"));
  EXPECT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0]["decision"], json::Value("author says"));  // the author's decision stands
  EXPECT_EQ(merged[1]["source"], json::Value("author"));         // an author entry replaces an assistant's
  EXPECT_EQ(refused("style_sheet_set_entry", with_project(R"("entry":)" + entry(" ", "author"))),
            "Invalid manifest: Style sheet term cannot be empty");
  // Removal matches without regard to case as well: "GREY" takes out "Grey" and leaves "zed".
  EXPECT_EQ(ok("style_sheet_remove", with_project(R"("term":"GREY")")).size(), 1u);
  EXPECT_EQ(refused("style_sheet_get", R"({"projectPath":"/no/such/folder"})"),
            "The project folder is missing.");
}

TEST(PrintWebAddress, TheAddressChecks) {
  const std::string accented = "\xC3\xA9";  // one character, two bytes
  std::string long_ok = "https://";
  // The scheme has 8 characters, so 292 more make exactly 300, in 592 bytes. This address passes
  // and one more character is refused, which shows that the limit counts characters and not bytes.
  for (int i = 0; i < 292; ++i) long_ok += accented;
  struct Case {
    std::string address;
    std::string answer;  // the trimmed address, or the refusal
  } cases[] = {
      {"  https://example.org/b  ", "https://example.org/b"},
      {"http://", "http://"},
      {" \t\u3000", "Give the page a web address first."},
      {"HTTPS://example.org", "The address needs to start with http:// or https://."},
      {long_ok, long_ok},
      {long_ok + accented,
       "That address is too long to print as a scannable code. A shorter link will read better."},
  };
  for (const auto& c : cases) {
    auto checked = commands::check_print_web_address(c.address);
    EXPECT_EQ(checked ? std::string(*checked) : checked.error(), c.answer) << c.address;
  }
  // The path names a file and still passes, so this check asks only whether something exists
  // there. The test needs a system that has /etc/hostname.
  EXPECT_TRUE(commands::check_project_folder_present("/etc/hostname"));
  EXPECT_EQ(commands::check_project_folder_present("/no/such").error(), "The project folder is missing.");
  // The folder before a NUL is not the folder named.
  EXPECT_EQ(commands::check_project_folder_present(std::string("/etc/hostname") + '\0' + "x").error(),
            "The project folder is missing.");
}

}  // namespace
}  // namespace sorvel::editorial_testing
