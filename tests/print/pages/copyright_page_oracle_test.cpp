// The ISBN line of the printed copyright page, read back by pdftotext: which edition's number it
// names, and when it is left out.
#include <gtest/gtest.h>

#include "src/export/print/sections/copyright_page.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::PrintedBlocks;
using test_support::run;

// An address too long for any QR symbol: nothing is drawn and the space before the code is not
// taken either.
TEST(CopyrightPage, ACodeThatCannotBeBuiltLeavesTheCursorWhereItWas) {
  PdfWriterContext context;
  context.cursor_y_mm = 120;
  EXPECT_FALSE(draw_verification_qr(context, "https://v.example/" + std::string(5000, 'x'), 2.0f));
  EXPECT_FLOAT_EQ(context.cursor_y_mm, 120);
}

// In a Large Print edition the ISBN line is set at 16 pt, and the line left above it is one
// line of the style's base size.
TEST(CopyrightPage, TheSpaceAboveTheIsbnIsALineOfTheStylesBaseSize) {
  model::Book book;
  book.metadata.edition_isbns.emplace();
  book.metadata.edition_isbns->paperback = "978-0-00-000000-2";
  PictureSource pictures("/nonexistent", {});
  model::StyleProfile style;
  style.typography.base_font_size_pt = 11;
  style.typography.line_height_multiplier = 1.2f;
  fonts::FontTable fonts;
  Composition composition(book, style, pictures);
  composition.context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 15, 0}, style, fonts);
  PdfWriterContext& context = *composition.context;
  context.large_print = true;
  context.cursor_y_mm = 150;
  draw_copyright_additions(composition, true);
  EXPECT_FLOAT_EQ(context.cursor_y_mm, 150 - 11 * mm_per_pt - context.line_height(16));
}

TEST(CopyrightPage, TheIsbnLineNamesTheEditionsNumber) {
  struct Case {
    const char* name;
    bool large_print;
    std::function<void(model::BookMetadata&)> adjust;
    std::string expected;  // empty: no ISBN line
  };
  const std::string paperback = "978-0-00-000000-2";  // the fixture's
  const std::vector<Case> cases = {
      {"paperback", false, [](auto&) {}, paperback},
      {"large print", true, [](auto& m) { m.edition_isbns->large_print = "978-1-11-111111-1"; },
       "978-1-11-111111-1"},
      {"large print without its own number", true, [](auto&) {}, paperback},
      {"the large-print number only in a Large Print edition", false,
       [](auto& m) { m.edition_isbns->large_print = "978-1-11-111111-1"; }, paperback},
      {"no paperback number", false,
       [](auto& m) {
         m.edition_isbns->paperback.reset();
         m.isbn = "978-2-22-222222-2";
       },
       "978-2-22-222222-2"},
      {"turned off", false, [](auto& m) { m.print_isbn_on_copyright_page = false; }, ""},
      {"no edition numbers", false, [](auto& m) { m.edition_isbns.reset(); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrintedBlocks printed("copyright-isbn", {}, [&](model::Book& book) {
      if (c.large_print) book.export_settings.print.trim_size_name = "Large Print 6 x 9 in";
      c.adjust(book.metadata);
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    int page = 0;
    for (const auto& record : printed.exported->pages)
      if (record.section_id == "fm-copyright") page = static_cast<int>(record.number);
    ASSERT_GT(page, 0);
    const std::string p = std::to_string(page);
    const std::string text = run("pdftotext -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -");
    if (c.expected.empty()) {
      EXPECT_EQ(text.find("ISBN"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("ISBN: " + c.expected), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace sorvel::print
