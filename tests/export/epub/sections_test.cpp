// Which blocks an export target takes from the outline: volumes entered, parts empty, platform
// lists honoured at every depth.
#include "src/export/common/sections/sections.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.hpp"

namespace sorvel::exporting {
namespace {

std::vector<model::Section> outline(std::string_view text) {
  auto read = json::read_text<std::vector<model::Section>>(text);
  EXPECT_TRUE(read.ok()) << (read ? "" : read.error());
  return read ? std::move(read).value() : std::vector<model::Section>{};
}

std::string block_ids(const std::vector<model::Section>& sections, std::string_view target) {
  std::vector<const model::ContentNode*> blocks;
  blocks_included_for_target(sections, target, blocks);
  std::string ids;
  for (const model::ContentNode* node : blocks) {
    const std::string json = json::write_compact(*node);
    const std::size_t at = json.find("\"id\":\"") + 6;
    ids += json.substr(at, json.find('"', at) - at);
  }
  return ids;
}

TEST(BlocksIncludedForTarget, EntersVolumesSkipsPartsAndHonoursPlatforms) {
  const auto p = [](const char* id) { return std::string(R"({"kind":"paragraph","id":")") + id + R"(","runs":[]})"; };
  const std::vector<model::Section> sections = outline(
      R"([{"kind":"front_matter","id":"f","role":"dedication","includedInPlatforms":["print"],"nodes":[)" + p("a") +
      R"(]},{"kind":"chapter","id":"c1","title":"One","nodes":[)" + p("b") + "," + p("c") +
      R"(]},{"kind":"Part","id":"p1","title":"Part"},)"
      R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":"chapter","id":"c2","title":"Two","nodes":[)" +
      p("d") + R"(]},{"kind":"chapter","id":"c3","title":"Three","includedInPlatforms":["epub"],"nodes":[)" + p("e") +
      R"(]}]},{"kind":"back_matter","id":"k","role":"notes","nodes":[)" + p("f") + "]}]");
  ASSERT_EQ(sections.size(), 5u);
  EXPECT_EQ(block_ids(sections, "print"), "abcdf");
  EXPECT_EQ(block_ids(sections, "kobo"), "bcdef");  // "epub" covers the retailers
  EXPECT_EQ(block_ids(outline(R"([{"kind":"Part","id":"p","title":"P"}])"), "print"), "");

  // The list is extended, not replaced.
  std::vector<const model::ContentNode*> blocks(1, nullptr);
  blocks_included_for_target(sections, "print", blocks);
  EXPECT_EQ(blocks.size(), 6u);
  EXPECT_EQ(blocks[0], nullptr);
}

// The opening page takes the listed leading blocks only while some block is left for the rest.
TEST(SplitChapterPageBlocks, TakesTheListedLeadUnlessItIsEveryBlock) {
  const auto p = [](const char* id) { return std::string(R"({"kind":"paragraph","id":")") + id + R"(","runs":[]})"; };
  const auto chapter = [&](const char* listed) {
    return outline(std::string(R"([{"kind":"chapter","id":"c","title":"One","chapterPageNodeIds":)") + listed +
                   R"(,"nodes":[)" + p("a") + "," + p("b") + "," + p("c") + "]}]")
        .at(0);
  };
  struct Case {
    const char* listed;
    bool opening;
    std::size_t on_opening;
  };
  const Case cases[] = {{R"(["a","b"])", true, 2}, {R"(["a","b"])", false, 0}, {R"(["b"])", true, 0},
                        {R"(["a","b","c"])", true, 0}, {"[]", true, 0}};
  for (const auto& c : cases) {
    const model::Section section = chapter(c.listed);
    const auto& blocks = std::get<model::Chapter>(section).nodes;
    const auto split = split_chapter_page_blocks(section, c.opening, blocks);
    EXPECT_EQ(split.opening_page.size(), c.on_opening) << c.listed;
    EXPECT_EQ(split.rest.size(), 3 - c.on_opening) << c.listed;
    const auto own = split_chapter_page_blocks(std::get<model::Chapter>(section), c.opening, blocks);
    EXPECT_EQ(own.opening_page.size(), c.on_opening) << c.listed;
  }
}

TEST(TitleCaseWords, CapitalisesFirstCharactersAndSparesSmallWordsPastTheStart) {
  using Words = std::vector<std::string>;
  const struct {
    Words words;
    std::size_t first;
    Words expected;
  } cases[] = {
      {{"the", "end"}, 0, {"The", "End"}},
      {{"about", "the", "author"}, 0, {"About", "the", "Author"}},
      {{"about", "THE", "author"}, 0, {"About", "THE", "Author"}},
      {{"with", "love"}, 0, {"With", "Love"}},
      {{"with", "love"}, 1, {"with", "Love"}},
      {{"iPhone", "notes"}, 0, {"IPhone", "Notes"}},
      {{"\u00dfe", ""}, 0, {"SSe", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(title_case_words(c.words, c.first), c.expected) << c.words[0];
}

TEST(RoleTitle, UnknownRoleIsMadeFromItsKeyInTitleCase) {
  EXPECT_EQ(role_title("about_the_author"), "About the Author");
  EXPECT_EQ(role_title("list_of_maps"), "List of Maps");
  EXPECT_EQ(role_title("_notes__for the_reader_"), "Notes for the Reader");
  EXPECT_EQ(role_title("__"), "__");  // no word: shown unchanged
}

}  // namespace
}  // namespace sorvel::exporting

namespace sorvel::exporting {
namespace {

// Runs are trusted only while they spell their record's text byte for byte; otherwise the text
// is written plain, its formatting dropped.
TEST(EffectiveTextRuns, RunsAreTrustedOnlyWhileTheySpellTheText) {
  model::TextRun bold;
  bold.text = "Dark";
  bold.bold = true;
  model::TextRun rest;
  rest.text = " Water";
  using Runs = std::optional<std::vector<model::TextRun>>;
  const struct {
    const char* what;
    std::string text;
    Runs runs;
    bool kept;
  } cases[] = {
      {"runs absent", "Dark Water", std::nullopt, false},
      {"runs empty", "Dark Water", std::vector<model::TextRun>{}, false},
      {"a trailing blank differs", "Dark Water ", std::vector{bold, rest}, false},
      {"a changed word", "Dark Wafer", std::vector{bold, rest}, false},
      {"the same text", "Dark Water", std::vector{bold, rest}, true},
      {"empty text, no runs", "", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto runs = effective_text_runs(c.text, c.runs);
    if (c.kept) {
      ASSERT_EQ(runs.size(), 2u) << c.what;
      EXPECT_TRUE(runs[0].bold.value_or(false)) << c.what;
      continue;
    }
    ASSERT_EQ(runs.size(), 1u) << c.what;
    EXPECT_EQ(runs[0].text, c.text) << c.what;
    EXPECT_FALSE(runs[0].bold.has_value()) << c.what;
  }
}

}  // namespace
}  // namespace sorvel::exporting
