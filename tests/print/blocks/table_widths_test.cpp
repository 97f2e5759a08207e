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

}  // namespace
}  // namespace sorvel::print
