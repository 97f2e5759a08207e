// Plain text wrapped in the body font: by length when the body slot has no font set, even where a
// font table is loaded.
#include <gtest/gtest.h>

#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::print {
namespace {

TEST(BodyTextWrap, WithoutABodyFontTheWordsArePackedByLengthWhateverTheWidth) {
  fonts::FontTable table;  // loaded, but nothing in the body slot
  PdfWriterContext context;
  context.font_table = &table;
  const std::vector<std::string> by_length = {"alpha beta", "gamma delta"};
  EXPECT_EQ(wrap_body_text(context, "alpha  beta gamma delta ", 11, 1000, 0, 10), by_length);
  EXPECT_EQ(wrap_body_text(context, "alpha beta gamma delta", 11, 0, 0, 10), by_length);
  context.font_table = nullptr;
  EXPECT_EQ(wrap_body_text(context, "alpha beta gamma delta", 11, 1000, 0, 10), by_length);
  EXPECT_TRUE(wrap_body_text(context, "", 11, 1000, 0, 10).empty());
}

// A block (a table cell, a caption) wraps at its width alone: without a body font the words are
// packed into the characters the width holds at 0.45 em each (20 mm at 10 pt: 12).
TEST(BodyTextWrap, ABlockWrapsAtItsWidthAlone) {
  PdfWriterContext context;
  EXPECT_EQ(layout_wrapped_block(context, "alpha beta gamma\u2003delta", 10, 0, 20),
            (std::vector<std::string>{"alpha beta", "gamma delta"}));
  EXPECT_EQ(layout_wrapped_block(context, "alpha beta gamma delta", 10, 1, 40),
            (std::vector<std::string>{"alpha beta gamma delta"}));
  EXPECT_TRUE(layout_wrapped_block(context, "", 10, 0, 20).empty());
}

}  // namespace
}  // namespace sorvel::print
