// The one-line placements of the page frame, drawn in the standard face (no font loaded) and read
// back by pdftotext and pdftoppm: a line centred in a band, the room beside a band, text at a
// point in a colour of its own, and a grid of text columns with its rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/export/print/blocks/text_table.hpp"
#include "src/export/print/context/line_placements.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

constexpr double kPt = 2.834646;

struct Frame {
  model::StyleProfile style;
  fonts::FontTable fonts;  // nothing loaded: widths by the 0.45 em estimate
  std::unique_ptr<PdfWriterContext> context;
  Frame() {
    style.typography.base_font_size_pt = 10;
    style.typography.line_height_multiplier = 1;
    context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 22, 15, 0}, style, fonts);
  }
  // The document saved to a file of its own, removed with the returned guard's path.
  std::filesystem::path saved(const std::string& tag) {
    finish_last_page(*context);
    auto bytes = pdfwriter::save_pdf_document(*context->document);
    EXPECT_TRUE(bytes);
    const auto pdf = std::filesystem::temp_directory_path() / ("sorvel-" + tag + "-" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << *bytes;
    return pdf;
  }
};

TEST(LinePlacements, ALineCentredInABandNeverStartsLeftOfTheBandOrTheMargin) {
  Frame f;
  auto& c = *f.context;
  const float margin = c.margin_left_mm;
  const float estimate = 0.45f * 10 * 0.35277778f * 7;  // "Harbour", seven characters
  struct Case {
    const char* word;
    float left, width, x;
  } cases[] = {
      {"Harbour", margin + 20, 60, margin + 20 + (60 - estimate) * 0.5f},  // in the middle of the band
      {"Lighten", margin + 30, 5, margin + 30},                           // wider: at the band's left
      {"Seaward", margin - 10, 5, margin},                                // never left of the margin
  };
  const float top = c.cursor_y_mm;
  for (const auto& k : cases) draw_centered_line_in_band(c, k.word, 10, domain::face_regular, k.left, k.width);
  EXPECT_NEAR(c.cursor_y_mm, top - 3 * c.line_height(10), 0.001f) << "one line each";
  // The fit rule: a line that would pass the bottom margin goes to a new page.
  c.cursor_y_mm = c.margin_bottom_mm + 1;
  draw_centered_line_in_band(c, "Overleaf", 10, domain::face_regular, margin, 50);
  EXPECT_EQ(c.page_count, 2u);
  const auto pdf = f.saved("band-line");
  const auto boxes = test_support::word_boxes(pdf.string(), 1);
  for (const auto& k : cases) {
    ASSERT_TRUE(boxes.count(k.word)) << k.word;
    EXPECT_NEAR(boxes.at(k.word).x_min, k.x * kPt, 1.0) << k.word;
  }
  EXPECT_TRUE(test_support::word_boxes(pdf.string(), 2).count("Overleaf"));
  std::filesystem::remove(pdf);
}

TEST(LinePlacements, TheRoomBesideABand) {
  Frame f;
  const auto& c = *f.context;
  const float m = c.margin_left_mm, w = c.content_width_mm();
  EXPECT_FLOAT_EQ(free_width_beside_band(c, m + 20, m + 50, false), w - 30);
  EXPECT_FLOAT_EQ(free_width_beside_band(c, m + 20, m + 50, true), w - 50);  // the right side is wider
  EXPECT_FLOAT_EQ(free_width_beside_band(c, m + w - 20, m + w, true), w - 20);
  EXPECT_FLOAT_EQ(free_width_beside_band(c, m - 5, m + w + 5, true), 0);  // a band over the whole measure
}

TEST(LinePlacements, TextAtAPointTakesItsColourAndTheBookColourComesBack) {
  Frame f;
  auto& c = *f.context;
  const float y = c.cursor_y_mm - 40;
  draw_text_at_position(c, "M", 72, domain::face_bold, {}, c.margin_left_mm, y, pdfwriter::RgbColor{1, 0, 0});
  draw_text_at_position(c, "M", 72, domain::face_bold, {}, c.margin_left_mm + 40, y);
  const auto pdf = f.saved("coloured-text");
  const auto page = test_support::rendered_page(pdf.string(), 1, 72);
  std::filesystem::remove(pdf);
  ASSERT_GT(page.width, 0u);
  std::size_t red = 0, black_left = 0, red_right = 0, black_right = 0;
  const std::size_t split = static_cast<std::size_t>((c.margin_left_mm + 35) * kPt);
  for (std::size_t yy = 0; yy < page.height; ++yy)
    for (std::size_t xx = 0; xx < page.width; ++xx) {
      const unsigned char* p = page.at(xx, yy);
      const bool is_red = p[0] > 200 && p[1] < 60 && p[2] < 60;
      const bool is_black = p[0] < 60 && p[1] < 60 && p[2] < 60;
      if (xx < split) {
        red += is_red;
        black_left += is_black;
      } else {
        red_right += is_red;
        black_right += is_black;
      }
    }
  EXPECT_GT(red, 200u) << "the first mark in its own colour";
  EXPECT_EQ(black_left, 0u);
  EXPECT_GT(black_right, 200u) << "the next text in the book colour again";
  EXPECT_EQ(red_right, 0u);
}

// Widths 40, 30 and 50 mm with a 4 mm gap: column rules 42 and 76 mm from the margin, the frame at
// the margin and at 128 mm; each cell line at its column's left.
TEST(LinePlacements, ATextTableSetsItsColumnsAndRulesFromTheMargin) {
  Frame f;
  auto& c = *f.context;
  const float top = c.cursor_y_mm;
  draw_text_table(c, {{"Alder", "Aspen"}, {"Birch"}, {"Cedar", "Cypress", "Chestnut"}}, {40, 30, 50}, 4, 10,
                  0, true, true);
  const float line = c.line_height(10);
  EXPECT_NEAR(c.cursor_y_mm, top - 3 * line, 0.001f) << "as many rows as the longest column";
  const float margin = c.margin_left_mm;
  const float row_y = top - 2 * line;  // the third row: only the last column has a line
  const auto pdf = f.saved("text-table");
  const auto boxes = test_support::word_boxes(pdf.string(), 1);
  const struct {
    const char* word;
    float x;
  } cells[] = {{"Alder", 0}, {"Aspen", 0}, {"Birch", 44}, {"Cedar", 78}, {"Chestnut", 78}};
  for (const auto& cell : cells) {
    ASSERT_TRUE(boxes.count(cell.word)) << cell.word;
    EXPECT_NEAR(boxes.at(cell.word).x_min, (margin + cell.x) * kPt, 1.0) << cell.word;
  }
  const int dpi = 254;  // ten pixels a millimetre
  const auto page = test_support::rendered_page(pdf.string(), 1, dpi);
  std::filesystem::remove(pdf);
  ASSERT_GT(page.width, 0u);
  // Just below the baseline, where no letter of the row reaches.
  const auto y = static_cast<std::size_t>((c.page_height_mm - (row_y - 0.1f * line)) * 10);
  std::vector<float> rules;
  for (std::size_t x = 0; x < page.width; ++x) {
    const bool dark = page.at(x, y)[0] < 160;
    if (dark && (x == 0 || page.at(x - 1, y)[0] >= 160)) rules.push_back(static_cast<float>(x) / 10 - margin);
  }
  const std::vector<float> expected{0, 42, 76, 128};
  ASSERT_EQ(rules.size(), expected.size()) << "the rules cross every row, the text does not reach there";
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(rules[i], expected[i], 0.3f) << i;
}

}  // namespace
}  // namespace sorvel::print
