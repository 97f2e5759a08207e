/*
 * Checks three lookups over the book model: how a chapter number is worded, which ornament a
 * chapter gets, and which content nodes yield text runs. The last two return an empty result when
 * there is nothing to use. The ornament test builds up one profile and one chapter step by step,
 * so its expectations depend on their order.
 */
#include "src/domain/layout/headings/chapter_number.hpp"

#include <gtest/gtest.h>

#include "src/domain/layout/helpers/node_text_runs.hpp"

namespace sorvel::domain {
namespace {

TEST(ChapterNumber, TextByFormat) {
  struct Case {
    std::uint32_t number;
    std::string format, label, language, text;
  };
  // The label is used by 'label_written', by 'numeric' and by an unknown format such as
  // 'anything'; a blank label leaves just the number. 'en-US' is worded like 'en', and an empty
  // language gives English words.
  const Case cases[] = {
      {4, "none", "Chapter", "en", ""},
      {14, "roman", "Chapter", "en", "XIV"},
      {7, "number", "Chapter", "en", "7"},
      {21, "written", "Chapter", "en", "Twenty-one"},
      {3, "label_written", "Chapter", "en-US", "Chapter Three"},
      {3, "label_written", "Kapitel", "de", "Kapitel Drei"},
      {12, "numeric", "Chapter", "en", "Chapter 12"},
      {12, "anything", "Part", "en", "Part 12"},
      {12, "numeric", " ", "en", "12"},
      {5, "written", "", "", "Five"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chapter_number_text(c.number, c.format, c.label, c.language), c.text)
        << c.format << " " << c.number;
  EXPECT_EQ(to_roman_lower(1988), "mcmlxxxviii");
  // The two functions differ on zero: this one falls back to the digit, while roman_numeral gives
  // an empty text.
  EXPECT_EQ(to_roman_lower(0), "0");
  EXPECT_EQ(roman_numeral(1994), "MCMXCIV");
  EXPECT_EQ(roman_numeral(0), "");
}

TEST(ChapterOrnament, ChapterOverridesBeforeTheProfileAssetsBeforeBuiltIns) {
  using Kind = ChapterOrnament::Kind;
  model::StyleProfile profile;
  model::Chapter chapter;
  EXPECT_FALSE(resolve_chapter_ornament(chapter, profile));

  profile.chapter_ornament_id = "fleuron";
  profile.chapter_ornament_color = "#336699";
  EXPECT_EQ(resolve_chapter_ornament(chapter, profile),
            (ChapterOrnament{Kind::built_in, "fleuron", "#336699"}));
  profile.chapter_ornament_asset_id = "a1";
  // With both profile ids set the asset wins, and the profile's colour is not passed on with it.
  EXPECT_EQ(resolve_chapter_ornament(chapter, profile), (ChapterOrnament{Kind::asset, "a1", {}}));
  chapter.ornament_override_id = "star";
  // The chapter's built-in id beats the profile's asset id, so the level is settled before the
  // kind. The colour still comes from the profile.
  EXPECT_EQ(resolve_chapter_ornament(chapter, profile), (ChapterOrnament{Kind::built_in, "star", "#336699"}));
  chapter.ornament_override_asset_id = "a2";
  EXPECT_EQ(resolve_chapter_ornament(chapter, profile), (ChapterOrnament{Kind::asset, "a2", {}}));
  chapter.ornament_disabled = true;
  EXPECT_FALSE(resolve_chapter_ornament(chapter, profile));
}

}  // namespace
}  // namespace sorvel::domain

namespace sorvel::domain {
namespace {

model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

TEST(NodeTextRuns, RunningTextKindsOnly) {
  model::ListBlock list;
  list.id = "l";
  list.items = {model::ListItem{{run("a"), run("b")}, {}}, model::ListItem{{run("c")}, {}}};
  auto from_list = content_node_text_runs(model::ContentNode{list});
  ASSERT_TRUE(from_list);
  EXPECT_EQ(from_list->id, "l");
  EXPECT_EQ(from_list->runs, (std::vector<model::TextRun>{run("a"), run("b"), run("c")}));

  model::FootnoteNode note;
  note.content = {run("n")};
  EXPECT_EQ(content_node_text_runs(model::ContentNode{note})->runs.size(), 1u);

  model::StoryDocumentBlock document;
  document.runs = {run("d")};
  EXPECT_TRUE(content_node_text_runs(model::ContentNode{document}));
  document.redacted_ranges.emplace_back();
  // One redacted range, even a default one, withholds all the document's runs.
  EXPECT_FALSE(content_node_text_runs(model::ContentNode{document}));

  model::Heading heading;
  EXPECT_FALSE(content_node_text_runs(model::ContentNode{heading}));  // headings carry no running text
  // An empty paragraph still gives a result, with no runs in it, unlike the heading, which gives
  // no result.
  model::Paragraph empty;
  auto none = content_node_text_runs(model::ContentNode{empty});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->runs.empty());
}

}  // namespace
}  // namespace sorvel::domain
