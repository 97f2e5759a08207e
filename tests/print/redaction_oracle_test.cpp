// Redacted story blocks in print: the blacked-out characters become one solid bar as wide as
// they are, the words around it stay text (pdftotext), and the bar is black ink (pdftoppm).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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

}  // namespace
}  // namespace sorvel::print
