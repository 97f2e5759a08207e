// Redacted story blocks in print: the blacked-out characters become one solid bar as wide as
// they are, the words around it stay text (pdftotext), and the bar is black ink (pdftoppm).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/redaction.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

TEST(Redaction, TextIsCutIntoBlockRunsAndOtherRuns) {
  const std::string block = "\xE2\x96\x88";
  EXPECT_EQ(split_redacted_runs("plain"), (std::vector<TextSegment>{{false, "plain"}}));
  EXPECT_EQ(split_redacted_runs("a " + block + block + " b"),
            (std::vector<TextSegment>{{false, "a "}, {true, block + block}, {false, " b"}}));
  EXPECT_EQ(split_redacted_runs(block), (std::vector<TextSegment>{{true, block}}));
  EXPECT_TRUE(split_redacted_runs("").empty());
}

// Positions count characters, on across the runs; what else a run carries stays.
TEST(Redaction, RangesCountCharactersAcrossRunsAndKeepEveryOtherField) {
  const std::string bar = "\xE2\x96\x88";
  const auto runs_of = [](std::vector<std::string> texts) {
    std::vector<model::TextRun> runs;
    for (auto& text : texts) {
      runs.emplace_back();
      runs.back().text = std::move(text);
    }
    return runs;
  };
  struct Case {
    std::vector<std::string> lines;
    std::vector<model::RedactedRange> ranges;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {{"abc", "def"}, {{2, 4}}, {"ab" + bar, bar + "ef"}},
      {{"abc"}, {}, {"abc"}},
      // One character each, however many bytes or UTF-16 units: é is two bytes, 😀 two units.
      {{"\u00E9t\U0001F600x"}, {{2, 3}}, {"\u00E9t" + bar + "x"}},
      {{"\U0001F600ab"}, {{1, 2}}, {"\U0001F600" + bar + "b"}},
      // Ranges may overlap or reach past the end.
      {{"abcd"}, {{0, 2}, {1, 3}, {3, 99}}, {bar + bar + bar + bar}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> printed;
    for (const auto& run : redact_lines(runs_of(c.lines), c.ranges)) printed.push_back(run.text);
    EXPECT_EQ(printed, c.printed) << c.lines.front();
  }
  std::vector<model::TextRun> linked = runs_of({"see the note"});
  linked[0].bold = true;
  linked[0].href = "https://example.org/";
  linked[0].footnote_ref = "n1";
  const auto redacted = redact_lines(linked, {{0, 3}});
  model::TextRun expected = linked[0];
  expected.text = bar + bar + bar + " the note";
  EXPECT_EQ(redacted[0], expected);
}

// Without a font to measure with, words are packed into lines by their length in characters.
TEST(Redaction, WordsWrapByTheirLengthWhereNoFontMeasuresThem) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the quick brown fox", 10, {"the quick", "brown fox"}},
      {"extraordinary", 3, {"extraordinary"}},
      {"  many \t\n spaces\u00A0here  ", 40, {"many spaces here"}},
      {"caf\u00E9 ol\u00E9", 8, {"caf\u00E9 ol\u00E9"}},  // 4 + 1 + 3 characters, though 10 bytes
      {"caf\u00E9 ol\u00E9", 7, {"caf\u00E9", "ol\u00E9"}},
      {"  kept as it is ", 0, {"  kept as it is "}},
      {"", 0, {}},
      {"   ", 5, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrap_words_by_length(c.text, c.limit), c.lines) << c.text << " " << c.limit;
  EXPECT_EQ(characters_per_line(100, 10), 62u);  // 100 mm / (0.45 × 10 pt = 1.5875 mm)
  EXPECT_EQ(characters_per_line(0.5f, 10), 1u);
  EXPECT_EQ(characters_per_line(100, 0), 60u);
}

TEST(Redaction, ARedactedBlockPrintsItsWordsAndABarInsteadOfTheHiddenOnes) {
  model::RedactedBlock redacted;
  redacted.id = "r1";
  redacted.runs.emplace_back();
  redacted.runs.back().text = "Agent Harrow met SECRETNAME at dawn";
  redacted.redacted_ranges.push_back({17, 27});
  const test_support::PrintedBlocks printed("redaction", {model::ContentNode{redacted}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const fs::path& pdf = printed.pdf;
  std::string text = run("pdftotext '" + pdf.string() + "' -");
  EXPECT_NE(text.find("Agent Harrow met"), std::string::npos) << text;
  EXPECT_NE(text.find("at dawn"), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRETNAME"), std::string::npos);
  EXPECT_EQ(text.find("\xE2\x96\x88"), std::string::npos) << "the hidden characters are no glyphs";

  // The card's page rendered in grey: some row holds a long run of black pixels, the bar.
  const int page_number = printed.page_with("Agent Harrow");
  ASSERT_GT(page_number, 0);
  std::string pgm = run("pdftoppm -gray -r 72 -f " + std::to_string(page_number) + " -l " +
                        std::to_string(page_number) + " '" + pdf.string() + "'");
  ASSERT_EQ(pgm.rfind("P5", 0), 0u);
  std::size_t width = 0, height = 0, max = 0, header = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %zu %zu %zu%zn", &width, &height, &max, &header), 3);
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(pgm.data()) + header + 1;
  // Rows crossed by a black run longer than any letter: the bar is several rows tall, where a
  // rule would be one.
  std::size_t bar_rows = 0;
  for (std::size_t y = 0; y < height; ++y) {
    std::size_t streak = 0, longest = 0;
    for (std::size_t x = 0; x < width; ++x) {
      streak = pixels[y * width + x] < 40 ? streak + 1 : 0;
      longest = std::max(longest, streak);
    }
    bar_rows += longest > 30;
  }
  EXPECT_GE(bar_rows, 5u);
}

// A styled card's line that holds a bar still gives the index the page it stands on, also when
// the card runs on over the next page.
TEST(Redaction, ABarredLineOfAStyledCardKeepsItsIndexMarkOnItsPage) {
  model::StoryDocumentBlock memo;
  memo.id = "memo";
  memo.variant = "document";
  memo.runs.resize(3);
  memo.runs[0].text = "Agent Harrow met ";
  memo.runs[1].text = "Vesper";
  memo.runs[1].index_ref = "m1";
  for (int line = 0; line < 120; ++line) memo.runs[2].text += "\nThe report goes on, line after line.";
  memo.redacted_ranges.push_back({6, 12});
  const test_support::PrintedBlocks printed("redacted-index", {model::ContentNode{memo}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Vesper");
  ASSERT_GT(page, 0);
  ASSERT_GT(printed.exported->pages.size(), static_cast<std::size_t>(page)) << "the card runs on";
  const auto& pages = printed.exported->facts.anchor_pages;
  const auto found = pages.find(index_mark_anchor("m1"));
  ASSERT_NE(found, pages.end());
  EXPECT_EQ(found->second, static_cast<std::uint32_t>(page)) << "the mark's page is the page of its line";
}

// Rows of the page crossed by a long run of red (a bar in red), and all red pixels.
std::pair<std::size_t, std::size_t> red_bar_rows_and_pixels(const std::string& pdf, int page) {
  const std::string ppm =
      run("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "'");
  if (ppm.rfind("P6", 0) != 0) return {0, 0};
  std::size_t width = 0, height = 0, max = 0, header = 0;
  if (std::sscanf(ppm.c_str(), "P6 %zu %zu %zu%zn", &width, &height, &max, &header) != 3) return {0, 0};
  const auto* pixels = reinterpret_cast<const unsigned char*>(ppm.data()) + header + 1;
  std::size_t red_bar_rows = 0, red_pixels = 0;
  for (std::size_t y = 0; y < height; ++y) {
    std::size_t streak = 0, longest = 0;
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned char* p = pixels + 3 * (y * width + x);
      const bool red = p[0] > 150 && p[1] < 90 && p[2] < 90;
      red_pixels += red;
      streak = red ? streak + 1 : 0;
      longest = std::max(longest, streak);
    }
    red_bar_rows += longest > 30;
  }
  return {red_bar_rows, red_pixels};
}

// A line with a bar keeps the look of each of its spans: coloured words stay coloured around the
// bar, and the bar takes the colour of the span it hides; in a styled card and in the plain
// redacted block of the flow alike.
TEST(Redaction, ABarredLineKeepsEachSpansColourInACardAndInThePlainBlock) {
  model::StoryDocumentBlock memo;
  memo.id = "memo";
  memo.variant = "document";
  memo.runs.resize(2);
  memo.runs[0].text = "Agent ";
  memo.runs[1].text = "Harrow met SECRETNAME at dawn";
  memo.runs[1].color = "#d00000";
  memo.redacted_ranges.push_back({17, 27});
  model::RedactedBlock plain;
  plain.id = "plain";
  plain.runs = memo.runs;
  plain.redacted_ranges = memo.redacted_ranges;
  for (const auto& [name, node] : {std::pair{"card", model::ContentNode{memo}},
                                   std::pair{"plain", model::ContentNode{plain}}}) {
    const test_support::PrintedBlocks printed(std::string("redacted-colour-") + name, {node});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Harrow");
    ASSERT_GT(page, 0) << name;
    const auto [red_bar_rows, red_pixels] = red_bar_rows_and_pixels(printed.pdf.string(), page);
    EXPECT_GE(red_bar_rows, 5u) << name << ": the bar is drawn in the hidden span's colour";
    EXPECT_GT(red_pixels, 30 * 5 + 40) << name << ": the words around the bar keep their colour";
    const std::string text = run("pdftotext '" + printed.pdf.string() + "' -");
    EXPECT_EQ(text.find("SECRETNAME"), std::string::npos) << name;
    EXPECT_EQ(text.find("\xE2\x96\x88"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace sorvel::print
