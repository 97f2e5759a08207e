#include "src/fonts/shaping/drop_cap_initial.hpp"

#include <gtest/gtest.h>

#include "src/fonts/shaping/emoji.hpp"

namespace sorvel::fonts {
namespace {

std::vector<model::TextRun> runs_of(std::vector<std::string> texts) {
  std::vector<model::TextRun> runs;
  for (auto& text : texts) {
    model::TextRun run;
    run.text = std::move(text);
    run.italic = true;
    runs.push_back(std::move(run));
  }
  return runs;
}

// One chooser serves the print edition and the ebook: these are the initials both show.
TEST(DropCapInitial, TheFirstCharacterAfterInvisiblesAndAnOpeningQuote) {
  const std::pair<std::string, std::string> cases[] = {
      {"   \u201CHello", "\u201CH"},
      {"\u00ABBonjour", "\u00ABB"},
      {"\u200BAlpha", "A"},
      {"\uFEFF\u00A0\u3000Zed", "Z"},
      {"\"A", "\"A"},
      {"\u201AOpen", "\u201A"},  // a low single quote is not an opening mark
      {"\u201C", "\u201C"},
      {"\u00C9t\u00E9", "\u00C9"},
      // Only the first character of the cluster: its combining mark stays in the text.
      {"e\u0301tude", "e"},
      {"\u201Ce\u0301tude", "\u201Ce"},
      // A Bengali cluster is taken whole.
      {"\u0995\u09BF\u099B\u09C1", "\u0995\u09BF"},
      {"", ""},
      {" \t\u2028 ", ""},
  };
  for (const auto& [text, initial] : cases) EXPECT_EQ(drop_cap_initial(text), initial) << text;
  EXPECT_EQ(first_letter("a\u0301b"), "a");
  EXPECT_EQ(trim_leading_invisibles("\u200B\u2009 x y"), "x y");
}

TEST(DropCapInitial, AnEmojiLetterGivesNoInitialAndNoQuote) {
  ASSERT_TRUE(pinned_emoji_font().face);
  for (const char* text :
       {"\U0001F600 is how it began", "\u201C\U0001F600 she said", "  \U0001F44D\U0001F3FD yes"})
    EXPECT_EQ(drop_cap_initial(text), "") << text;
}

TEST(DropCapInitial, RunsLoseCharactersNotBytes) {
  // Two spaces, a quote and H go: the first run is used up and the second comes back whole.
  auto rest = runs_after_initial(runs_of({"  \u201CH", "ello"}));
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].text, "ello");
  EXPECT_TRUE(rest[0].italic.value_or(false));

  // Multi-byte characters count once each; the rest of a cut run keeps the run's marks.
  rest = runs_after_initial(runs_of({"\u200B\u00C9t\u00E9 ", "long"}));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].text, "t\u00E9 ");
  EXPECT_EQ(rest[1].text, "long");

  // A low quote is an initial of its own; a blank paragraph loses only its invisible characters.
  rest = runs_after_initial(runs_of({"\u00A0 ", "\u201A", "x"}));
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].text, "x");
  EXPECT_TRUE(runs_after_initial(runs_of({" ", "\u3000"})).empty());
  EXPECT_EQ(drop_leading_chars(runs_of({"", "ab"}), 0).size(), 2u);
  EXPECT_EQ(drop_leading_chars(runs_of({"", "ab"}), 1).at(0).text, "b");
}

// The print drop capital and the ebook both start a paragraph after its leading white space,
// the zero-width space and the byte-order mark included.
TEST(TrimLeadingSpaceRuns, DropsUsedUpRunsAndCutsTheFirstKept) {
  auto rest = runs_trimmed_start(runs_of({"  ", "\u200BTide", " out"}));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].text, "Tide");
  EXPECT_TRUE(rest[0].italic.value_or(false));
  EXPECT_EQ(rest[1].text, " out");
  rest = runs_trimmed_start(runs_of({"\uFEFF\u00A0a", " b"}));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].text, "a");
  const auto unchanged = runs_of({"Tide", "  out"});
  EXPECT_EQ(runs_trimmed_start(unchanged), unchanged);
}

}  // namespace
}  // namespace sorvel::fonts
