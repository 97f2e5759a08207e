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
// long word, and the two are scaled down together to the room, the first below that word.
TEST(TableWidths, AColumnRaisedToItsLongestWordIsScaledDownWithTheOthers) {
  PdfWriterContext context;
  context.page_width_mm = 60;
  model::TableBlock table;
  table.rows = {{std::string(30, 'w'), "a remark of some length that will have to wrap in its column"}};
  const auto widths = table_column_widths(context, table, 10);
  ASSERT_EQ(widths.size(), 2u);
  const float em = 10 * 0.35277778f, character = 0.45f * em;
  const float room = 60 - em;
  const float natural0 = 30 * character + 0.01f, natural1 = 60 * character + 0.01f;
  const float raised0 = 30 * character, shared1 = natural1 * room / (natural0 + natural1);
  EXPECT_NEAR(widths[0] + widths[1], room, 0.01);
  EXPECT_NEAR(widths[0], raised0 * room / (raised0 + shared1), 0.01);
  EXPECT_LT(widths[0], raised0);
}

}  // namespace
}  // namespace sorvel::print
