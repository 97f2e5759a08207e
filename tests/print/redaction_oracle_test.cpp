// Redacted story blocks in print: the blacked-out characters become one solid bar as wide as
// they are, the words around it stay text (pdftotext), and the bar is black ink (pdftoppm).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/domain/print/blocks/redaction.hpp"
#include "src/domain/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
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
  const fs::path root = fs::temp_directory_path() / ("sorvel-redaction-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  test_support::NovelShape shape;
  shape.chapters = 1;
  shape.words = 200;
  shape.pictures = false;
  auto book = test_support::generated_novel(shape);
  model::RedactedBlock redacted;
  redacted.id = "r1";
  redacted.runs.emplace_back();
  redacted.runs.back().text = "Agent Harrow met SECRETNAME at dawn";
  redacted.redacted_ranges.push_back({17, 27});
  for (auto& section : book.sections) {
    if (auto* chapter = std::get_if<model::Chapter>(&section)) {
      chapter->nodes.insert(chapter->nodes.begin(), model::ContentNode{redacted});
      break;
    }
  }
  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "redacted.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  std::string text = run("pdftotext '" + pdf.string() + "' -");
  EXPECT_NE(text.find("Agent Harrow met"), std::string::npos) << text;
  EXPECT_NE(text.find("at dawn"), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRETNAME"), std::string::npos);
  EXPECT_EQ(text.find("\xE2\x96\x88"), std::string::npos) << "the hidden characters are no glyphs";

  // The card's page rendered in grey: some row holds a long run of black pixels, the bar.
  std::string page;
  int page_number = 0;
  for (int p = 1; p <= static_cast<int>(exported->pages.size()) && page_number == 0; ++p) {
    if (run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf.string() + "' -")
            .find("Agent Harrow") != std::string::npos)
      page_number = p;
  }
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
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
