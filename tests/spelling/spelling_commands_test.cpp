// The spelling commands and the proofing sweep through the dispatcher, with the window's label.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "tests/app/shell_fixture.hpp"

namespace sorvel::app::testing {
namespace {

using SpellingCommands = ShellTest;

// A dictionary set through one window is not shared with another. Here main gets en-US while
// reader-2 is still unconfigured, and later reader-2 gets ro-RO after main has gone back to
// automatic. The order of the calls matters, since each expectation relies on the state the
// earlier ones left behind.
TEST_F(SpellingCommands, SessionsBelongToTheCallingWindow) {
  ::setenv("DICPATH", "/usr/share/hunspell", 1);
  // The window objects are kept for the whole test, so repeated calls come from the same caller.
  auto main = std::make_shared<FakeWindow>("main");
  auto other = std::make_shared<FakeWindow>("reader-2");
  EXPECT_EQ(call("set_spelling_dictionary", R"({"language":"en-US","words":["Sorvel"]})", main).value(),
            R"({"kind":"local","language":"en-US"})");
  // One inner list comes back per text, in order. In "Sorvel teh" the letters of Sorvel take 0 to
  // 5 and the space 6, so the misspelling starts at 7. Sorvel itself passes because it was sent in
  // `words`.
  EXPECT_EQ(
      call("check_live_spelling", R"({"texts":["Sorvel teh","fine"],"language":"en-US"})", main).value(),
      R"([[{"start":7,"length":3}],[]])");
  // The list of texts is empty and the call still fails, so the missing dictionary is reported
  // even when there is nothing to check.
  EXPECT_EQ(call("check_live_spelling", R"({"texts":[],"language":"en-US"})", other).error(),
            "This book's system spelling dictionary is not configured");
  auto suggestions =
      call("spelling_suggestions", R"({"word":"teh","language":"en-US","automaticOnly":null})", main);
  ASSERT_TRUE(suggestions) << suggestions.error();
  // `rfind` with position 0 tests for a prefix. The suggestions after "the" depend on the
  // installed dictionary, so they are not compared.
  EXPECT_EQ(suggestions.value().rfind(R"(["the",)", 0), 0u) << suggestions.value();
  EXPECT_EQ(
      call("spelling_suggestions", R"({"word":"teh","language":"en-US","automaticOnly":true})", main).value(),
      "[]");
  EXPECT_EQ(call("set_spelling_dictionary", R"({"language":null})", main).value(), R"({"kind":"automatic"})");
  EXPECT_EQ(call("set_spelling_dictionary", R"({"language":"ro-RO","words":null})", other).value(),
            R"({"kind":"local","language":"ro-RO"})");
  // Offsets count characters, not bytes: "casă" fills 0 to 3 and the space is 4, so the finding
  // starts at 5. In UTF-8 bytes it would be 6, because ă takes two. The short code "ro" is
  // accepted for a session set up as "ro-RO".
  EXPECT_EQ(call("check_live_spelling", R"({"texts":["casă greseala"],"language":"ro"})", other).value(),
            R"([[{"start":5,"length":8}]])");
  EXPECT_EQ(call("check_live_spelling", R"({"texts":[],"language":"ro"})", other).value(), "[]");
  EXPECT_EQ(call("native_spelling_action", R"({"action":"learn"})", main).error(),
            "Use the system spelling menu on this platform.");
}

// No dictionary is set in this test, yet the errors name the argument, so a wrong type or a
// missing key is reported ahead of the missing dictionary.
TEST_F(SpellingCommands, ArgumentsAreCheckedByTheDispatcher) {
  auto main = std::make_shared<FakeWindow>("main");
  EXPECT_NE(call("check_live_spelling", R"({"texts":"x","language":"en-US"})", main)
                .error()
                .find("invalid args `texts`"),
            std::string::npos);
  EXPECT_NE(call("spelling_suggestions", R"({"word":"x"})", main).error().find("invalid args `language`"),
            std::string::npos);
}

TEST_F(SpellingCommands, ProofSweepAnswersFindingsAndRefusesBadSettings) {
  model::Book record;
  record.metadata.language = "en";
  model::Chapter chapter;
  chapter.id = "c1";
  model::Paragraph paragraph;
  paragraph.id = "n1";
  paragraph.runs.push_back(model::TextRun{});
  // The two spaces sit at offsets 1 and 2, which gives the charOffset 1 and length 2 expected
  // below.
  paragraph.runs.back().text = "a  b";
  chapter.nodes.push_back(model::ContentNode{paragraph});
  record.sections.push_back(model::Section{chapter});
  std::string book = json::write_compact(record);
  auto answer = call("proof_sweep", std::string(R"({"book":)") + book + R"(,"settings":null})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(
      answer.value(),
      R"([{"ruleId":"double_space","sectionId":"c1","nodeId":"n1","runIndex":0,"charOffset":1,"length":2,)"
      R"("found":"  ","replacement":" ","message":"2 consecutive spaces should be a single space"}])");
  // Settings may also come as an array. Its single element here is an empty list, and the same
  // book then yields no findings.
  EXPECT_EQ(call("proof_sweep", std::string(R"({"book":)") + book + R"(,"settings":[[]]})").value(), "[]");
  EXPECT_NE(
      call("proof_sweep", std::string(R"({"book":)") + book + R"(,"settings":{"spellingPreference":"ca"}})")
          .error()
          .find("invalid args `settings`"),
      std::string::npos);
  // A repeated key is a reading error, whichever value it repeats.
  EXPECT_EQ(call("proof_sweep", std::string(R"({"book":)") + book +
                                    R"(,"settings":{"enabledRules":[],"enabledRules":["double_space"]}})")
                .error(),
            "invalid args `settings` for command `proof_sweep`: duplicate field `enabledRules`");
}

}  // namespace
}  // namespace sorvel::app::testing
