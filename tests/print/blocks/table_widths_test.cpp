// Column widths of printed tables without a loaded font (0.45 em a character).
#include <gtest/gtest.h>

#include "src/export/print/blocks/tables.hpp"

namespace sorvel::print {
namespace {

model::TableBlock table_with_cell(const std::string& cell) {
  model::TableBlock table;
  table.headers = {"x", "Remark"};
  table.rows = {{cell, "a long remark of many short words that cannot fit beside the first column"}};
  return table;
}

TEST(TableWidths, EveryUnicodeSpaceSplitsTheWidestWordAsASpaceDoes) {
  PdfWriterContext context;
  context.page_width_mm = 60;
  const auto with_space = table_column_widths(context, table_with_cell("abcdefghij klmnopqrst"), 10);
  ASSERT_EQ(with_space.size(), 2u);
  for (const char* space : {"\u00a0", "\u2003", "\u202f", "\u3000", "\t"}) {
    const auto widths =
        table_column_widths(context, table_with_cell(std::string("abcdefghij") + space + "klmnopqrst"), 10);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_FLOAT_EQ(widths[0], with_space[0]) << space;
    EXPECT_FLOAT_EQ(widths[1], with_space[1]) << space;
  }
}

// Without a font a character is 0.45 em wide: at 10 pt, 1.5875 mm. Both columns are wider than
// half the room, so they share it by their natural widths; the first is then raised to its one
// long word, and the excess comes out of the second column's slack, never below a word.
TEST(TableWidths, AColumnRaisedToItsLongestWordKeepsItAndTheOthersGiveWay) {
  PdfWriterContext context;
  context.page_width_mm = 60;
  model::TableBlock table;
  table.rows = {{std::string(20, 'w'), "a remark of some length that will have to wrap in its column"}};
  const auto widths = table_column_widths(context, table, 10);
  ASSERT_EQ(widths.size(), 2u);
  const float em = 10 * 0.35277778f, character = 0.45f * em;
  const float room = 60 - em;
  EXPECT_NEAR(widths[0] + widths[1], room, 0.01);
  EXPECT_NEAR(widths[0], 20 * character, 0.01);
  EXPECT_GE(widths[1], 6 * character);
}

// Ten columns whose widest words do not fit side by side at one em apart: the gap narrows to half
// an em, the size drops, and no column is left narrower than the widest word at the size it gets.
TEST(TableWidths, ATableTooWideForItsWordsIsSetSmallerWithNarrowerGaps) {
  PdfWriterContext context;
  context.page_width_mm = 110;
  model::TableBlock table;
  for (int c = 0; c < 10; ++c) table.headers.push_back("Column" + std::to_string(c));
  table.rows = {std::vector<std::string>(10, "1600")};
  const auto fit = fit_table(context, table, 11);
  ASSERT_EQ(fit.widths.size(), 10u);
  EXPECT_LT(fit.size_pt, 11.0f);
  EXPECT_GE(fit.size_pt, 0.7f * 11);
  EXPECT_NEAR(fit.gap_mm, 0.5f * fit.size_pt * 0.35277778f, 1e-4);
  float total = 9 * fit.gap_mm;
  for (float width : fit.widths) {
    EXPECT_GE(width + 1e-3f, 7 * 0.45f * fit.size_pt * 0.35277778f);
    total += width;
  }
  EXPECT_LE(total, 110.01f);
  // A table that fits keeps its size and its one-em gaps.
  table.headers.resize(2);
  for (auto& row : table.rows) row.resize(2);
  const auto small = fit_table(context, table, 11);
  EXPECT_EQ(small.size_pt, 11.0f);
  EXPECT_NEAR(small.gap_mm, 11 * 0.35277778f, 1e-4);
}

}  // namespace
}  // namespace sorvel::print
