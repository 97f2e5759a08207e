// The synchronous arms of features not built yet: argument contract, own limits, guard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "shell_fixture.hpp"
#include "src/app/managed_states.hpp"

namespace sorvel::app::testing {
namespace {

TEST_F(ShellTest, HyphenationWordAnswersThePiecesOfOneWord) {
  auto hyphenate = [&](const std::string& word, const std::string& language = "en-US") {
    return call("hyphenation_word", R"({"language":")" + language + R"(","word":")" + word + "\"}");
  };
  for (const std::string& word : {std::string("two words"), std::string("tab\\tbed"),
                                  std::string("no\xc2\xa0"
                                              "break"),
                                  std::string(129, 'a'), std::string("em\xe2\x80\x83space")}) {
    EXPECT_EQ(hyphenate(word).error(), "Choose one word.") << word;
  }
  EXPECT_EQ(hyphenate("word", std::string(65, 'x')).error(), "Choose one word.");
  // The limits count characters, not bytes: 128 two-byte characters are one word.
  EXPECT_TRUE(hyphenate(std::string(128, 'a')).ok());
  std::string accented;
  for (int i = 0; i < 128; ++i) accented += "\xc3\xa9";
  EXPECT_TRUE(hyphenate(accented).ok());
  EXPECT_EQ(hyphenate("hyphenation").value(), R"(["hy","phen","ation"])");
  EXPECT_EQ(hyphenate("cat").value(), R"(["cat"])");
  EXPECT_EQ(hyphenate("").value(), "[]");
  EXPECT_EQ(hyphenate("Silbentrennung", "de-AT").value(), R"(["Sil","ben","tren","nung"])");
  EXPECT_EQ(hyphenate("hyphenation", "ja").value(), R"(["hyphenation"])");
}

TEST_F(ShellTest, SpellingCommandsApplyTheirLimitsBeforeAnySession) {
  auto window = std::make_shared<FakeWindow>("main");
  EXPECT_EQ(
      call("spelling_suggestions", R"({"word":"teh","language":"en","automaticOnly":true})", window).value(),
      "[]");
  EXPECT_EQ(
      call("spelling_suggestions",
           R"({"word":")" + std::string(401, 'a') + R"(","language":"en","automaticOnly":false})", window)
          .error(),
      "Word is too long");
  // `automaticOnly` and `words` may be left out or null: false and no words.
  EXPECT_EQ(
      call("spelling_suggestions", R"({"word":"teh","language":"en","automaticOnly":null})", window).error(),
      "This book's system spelling dictionary is not configured");
  EXPECT_EQ(call("spelling_suggestions", R"({"word":"teh","language":"en"})", window).error(),
            "This book's system spelling dictionary is not configured");
  std::string many = R"({"language":"en","texts":[)";
  for (int i = 0; i < 101; ++i) many += (i ? ",\"a\"" : "\"a\"");
  EXPECT_EQ(call("check_live_spelling", many + "]}", window).error(), "Spelling batch is too large");
  EXPECT_EQ(call("check_live_spelling", R"({"language":"en","texts":[")" + std::string(200001, 'a') + "\"]}",
                 window)
                .error(),
            "Spelling batch is too large");
  EXPECT_EQ(call("set_spelling_dictionary", R"({"language":null})", window).value(),
            R"({"kind":"automatic"})");
  EXPECT_EQ(call("set_spelling_dictionary", R"({"language":null,"words":[]})", window).value(),
            R"({"kind":"automatic"})");
}

TEST_F(ShellTest, NothingRunningToCancelOrRelease) {
  EXPECT_EQ(call("cancel_writing_page", R"({"requestId":"unknown"})").value(), "null");
  EXPECT_EQ(call("ambient_source_release", R"({"request":"k"})").value(), "null");
  EXPECT_EQ(call("world_speech_job_state", R"({"id":"job-1"})").error(),
            "This speech task is no longer active.");
  EXPECT_EQ(call("world_speech_job_cancel", R"({"id":"job-1"})").error(),
            "This speech task is no longer active.");
  EXPECT_EQ(
      call("world_speech_job_cancel", "{}").error(),
      "invalid args `id` for command `world_speech_job_cancel`: command world_speech_job_cancel missing "
      "required key id");
}

// The undo resolves the series registry before it reads the World: without a home folder that
// is the answer, even for a World file that is no World's. The user id is changed in a child.
TEST_F(ShellTest, WorldMarkdownUndoFindsTheRegistryFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking a user id without a home needs the superuser";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string undo =
      R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"batchId":"b"})";
  EXPECT_EXIT(
      {
        ::unsetenv("HOME");
        if (::setuid(54321) != 0) std::_Exit(3);
        auto& collab = *app.states().find<CollabState>();
        collab.role = CollabRole::Host{};
        const bool guarded = call("world_markdown_undo", undo).error() ==
                             "Finish the editing session before reviewing or replacing saved project data";
        collab.role = CollabRole::Idle{};
        const bool homeless =
            call("world_markdown_undo", undo).error() == "Could not determine your home folder.";
        std::_Exit(guarded && homeless ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The compare reads the branch before it looks for the series registry: without a home folder
// an unreadable branch still answers with the branch's own error.
TEST_F(ShellTest, BranchCompareReadsTheBranchBeforeTheRegistry) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking a user id without a home needs the superuser";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string args = R"({"projectPath":"/no/such/branch.bookproj"})";
  const std::string branch_error = call("branch_compare", args).error();
  ASSERT_NE(branch_error, "Could not determine your home folder.");
  EXPECT_EXIT(
      {
        ::unsetenv("HOME");
        if (::setuid(54321) != 0) std::_Exit(3);
        std::_Exit(call("branch_compare", args).error() == branch_error ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ShellTest, WorldMarkdownWaitsForTheEditingSessionToEnd) {
  const std::string apply =
      R"({"worldFile":"/w/world.json","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"sources":["/a.md"],"choices":[],"revision":"r1"})";
  auto& collab = *app.states().find<CollabState>();
  collab.role = CollabRole::Host{};
  EXPECT_EQ(call("world_markdown_apply", apply).error(),
            "Finish the editing session before reviewing or replacing saved project data");
  EXPECT_EQ(
      call(
          "world_markdown_undo",
          R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"batchId":"b"})")
          .error(),
      "Finish the editing session before reviewing or replacing saved project data");
  collab.unusable = true;
  EXPECT_EQ(
      call(
          "world_markdown_undo",
          R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"batchId":"b"})")
          .error(),
      "The editing session state is unavailable");
  collab.unusable = false;
  collab.role = CollabRole::Idle{};
  // Past the guard the import itself answers: here, that the World file is not a World's. A
  // session still connecting is not open yet, and a hosted one that ended by itself is over.
  const CollabRole open_or_over[] = {CollabRole::Idle{}, CollabRole::Connecting{1},
                                     CollabRole::Host{nullptr, nullptr, [] { return true; }}};
  for (int role : {0, 1, 2}) {
    collab.role = open_or_over[role];
    EXPECT_EQ(
        call(
            "world_markdown_undo",
            R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"batchId":"b"})")
            .error(),
        "Choose the current World's world.json.")
        << role;
  }
  collab.role = CollabRole::Idle{};
  // Arguments are read before the guard: the first missing one is named.
  EXPECT_EQ(call("world_markdown_export",
                 R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"}})")
                .error(),
            "invalid args `path` for command `world_markdown_export`: command world_markdown_export missing "
            "required "
            "key path");
  // The import takes only its listed arguments: a `format` is not read, so the missing
  // `revision` is what apply names.
  EXPECT_EQ(
      call(
          "world_markdown_apply",
          R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"sources":[],"choices":[],"format":5})")
          .error(),
      "invalid args `revision` for command `world_markdown_apply`: command world_markdown_apply missing "
      "required key revision");
  // Each choice is read as the record before the command runs: an array may stop after the
  // action, and anything else than an array or an object is refused, naming the record.
  EXPECT_EQ(
      call(
          "world_markdown_apply",
          R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"sources":[],"choices":[["a.md","add"],{"path":"b.md","action":"skip"}],"revision":"r"})")
          .error(),
      "Choose the current World's world.json.");
  EXPECT_EQ(
      call(
          "world_markdown_apply",
          R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"sources":[],"choices":[["a.md","add"],1],"revision":"r"})")
          .error(),
      "invalid args `choices` for command `world_markdown_apply`: invalid type: integer `1`, "
      "expected struct "
      "Choice");
  EXPECT_EQ(
      call(
          "world_markdown_apply",
          R"({"worldFile":"/w","expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"},"sources":[],"choices":[["a.md"]],"revision":"r"})")
          .error(),
      "invalid args `choices` for command `world_markdown_apply`: invalid length 1, expected struct "
      "Choice with 4 "
      "elements");
  EXPECT_EQ(
      call("world_markdown_templates", R"({"path":"/t","fields":{"character":{"name":"Name"}}})").error(),
      "Choose the seven standard entry templates.");
}

// A path holding a NUL byte reads as text like any other: the arguments after it are still read
// and the session guard still answers first; only then is the path refused.
TEST_F(ShellTest, WorldMarkdownPathsHoldingNulAreRefusedAfterTheArgumentsAndTheGuard) {
  const std::string world = R"("expected":{"id":"w","name":"W","createdAt":"c","updatedAt":"u"})";
  const std::string nul = R"("/w\u0000x/world.json")";
  const std::string nul_text = "The path \u201c/w\\0x/world.json\u201d holds a NUL byte, which no file or folder name may contain.";
  const std::string guard = "Finish the editing session before reviewing or replacing saved project data";
  struct Case {
    const char* command;
    std::string args;
  } cases[] = {
      {"world_markdown_prepare", "{\"worldFile\":" + nul + "," + world + R"(,"sources":[],"choices":[]})"},
      {"world_markdown_apply",
       "{\"worldFile\":" + nul + "," + world + R"(,"sources":[],"choices":[],"revision":"r"})"},
      {"world_markdown_undo", "{\"worldFile\":" + nul + "," + world + R"(,"batchId":"b"})"},
      {"world_markdown_history", "{\"worldFile\":" + nul + "," + world + "}"},
      {"world_markdown_export", R"({"worldFile":"/w/world.json",)" + world + ",\"path\":" + nul + "}"},
  };
  auto& collab = *app.states().find<CollabState>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    collab.role = CollabRole::Host{};
    EXPECT_EQ(call(c.command, c.args).error(), guard);
    collab.role = CollabRole::Idle{};
    EXPECT_EQ(call(c.command, c.args).error(), nul_text);
  }
  // The World after the path is still read first.
  EXPECT_EQ(call("world_markdown_history", "{\"worldFile\":" + nul + R"(,"expected":1})").error(),
            "invalid args `expected` for command `world_markdown_history`: invalid type: integer `1`, expected "
            "struct World");
  EXPECT_EQ(call("world_markdown_templates", "{\"path\":" + nul + R"(,"fields":1})").error().rfind(
                "invalid args `fields` for command `world_markdown_templates`", 0),
            0u);
}

}  // namespace
}  // namespace sorvel::app::testing
