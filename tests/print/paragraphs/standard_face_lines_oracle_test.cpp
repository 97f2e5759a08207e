// A paragraph with no font set for the body slot is still printed: its lines in the standard
// face, where the width estimate broke them, as pdftotext reads them back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <fstream>

#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

model::StyleProfile ten_point_style() {
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  return style;
}

// A page of 10 pt body text with no font loaded for any slot, and the services a paragraph needs.
struct NoBodyFontPage {
  model::StyleProfile style = ten_point_style();
  fonts::FontTable fonts;  // nothing loaded
  std::unique_ptr<PdfWriterContext> context =
      make_writer_context("t", {152.4f, 228.6f, 20, 20, 22, 15, 0}, style, fonts);
  domain::FontTableMeasurer measurer{fonts, std::nullopt};
  domain::Hyphenator hyphenator = domain::hyphenator_for_language("en");
  domain::LayoutContext layout{measurer, hyphenator};
  LineStatistics statistics;
  ParagraphServices services{layout, statistics};
};

TEST(StandardFaceLines, WithoutABodyFontEveryWordOfAParagraphIsPrinted) {
  const std::string text =
      "Harbour lights burned along the quay while the ferry waited for the last of the passengers, "
      "and the keeper's daughter counted the lamps one by one until the tide turned.";
  struct Case {
    const char* name;
    Alignment alignment;
    bool justify;
  };
  for (const Case& c : {Case{"flush left", Alignment::left, false}, Case{"asked to justify", Alignment::left, true},
                        Case{"centred", Alignment::centre, false}}) {
    SCOPED_TRACE(c.name);
    NoBodyFontPage blank;
    auto& context = blank.context;
    const ParagraphServices& services = blank.services;
    ParagraphStyle paragraph;
    paragraph.size_pt = 10;
    paragraph.alignment = c.alignment;
    paragraph.justify = c.justify;
    paragraph.simple_breaks = true;
    model::TextRun run;
    run.text = text;
    const float top = context->cursor_y_mm;
    draw_paragraph(*context, services, {run}, paragraph);
    EXPECT_LT(context->cursor_y_mm, top - 2 * context->line_height(10)) << "more than two lines set";
    finish_last_page(*context);
    auto bytes = pdfwriter::save_pdf_document(*context->document);
    ASSERT_TRUE(bytes);
    const auto pdf = std::filesystem::temp_directory_path() /
                     ("sorvel-standard-face-" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << *bytes;
    const std::string printed = test_support::run("pdftotext '" + pdf.string() + "' -");
    const auto words = test_support::every_word_box(pdf.string(), 1);
    std::filesystem::remove(pdf);
    // The text as read, a word broken at a line's end joined again, white space as one space.
    std::string read;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const char ch = printed[i];
      if (ch == '-' && i + 1 < printed.size() && printed[i + 1] == '\n') {
        ++i;
      } else if (std::isspace(static_cast<unsigned char>(ch))) {
        if (!read.empty() && read.back() != ' ') read += ' ';
      } else {
        read += ch;
      }
    }
    while (!read.empty() && read.back() == ' ') read.pop_back();
    EXPECT_EQ(read, text) << printed;
    // Every line within the text block.
    const double pt = 2.834646;
    for (const auto& [word, box] : words) {
      EXPECT_GE(box.x_min, context->margin_left_mm * pt - 1.0) << word;
      EXPECT_LE(box.x_max, (context->page_width_mm - context->margin_right_mm) * pt + 1.0) << word;
    }
  }
}

// Without a body font a paragraph still moves whole to a new page when fewer than two of its
// lines fit where it stands, or when it would leave one line alone on the next page; with room
// for all but two of them it starts here, and the fit rule turns the page for the rest.
TEST(StandardFaceLines, WithoutABodyFontAParagraphMovesWholeByTheSimpleRule) {
  struct Case {
    const char* name;
    int words;           // "harbour lights " pairs: 2 words to a line of the estimate
    float room_lines;    // lines of room above the bottom limit
    bool moves_whole;
  };
  for (const Case& c : {Case{"one and a half lines of room", 40, 1.5f, true},
                        Case{"three lines, room for two", 0, 2.5f, true},
                        Case{"many lines, room for three", 40, 3.5f, false}}) {
    SCOPED_TRACE(c.name);
    NoBodyFontPage blank;
    auto& context = blank.context;
    ParagraphStyle paragraph;
    paragraph.size_pt = 10;
    paragraph.simple_breaks = true;  // as the section loop sets it without a body font
    model::TextRun run;
    if (c.words > 0) {
      for (int i = 0; i < c.words; ++i) run.text += "harbour lights ";
    } else {
      // Exactly three lines of the estimate.
      paragraph.line_length_estimate = 14;
      run.text = "harbour lights harbour lights harbour lights";
    }
    context->cursor_y_mm = context->margin_bottom_mm + c.room_lines * context->line_height(10);
    const auto page = context->page_count;
    draw_paragraph(*context, blank.services, {run}, paragraph);
    ASSERT_GE(context->line_log.size(), 3u);
    if (c.words == 0) {
      ASSERT_EQ(context->line_log.size(), 3u);
    }
    EXPECT_EQ(context->line_log.front().page, c.moves_whole ? page + 1 : page);
    if (c.moves_whole) {
      EXPECT_EQ(context->line_log.back().page, page + 1);
    }
  }
}

}  // namespace
}  // namespace sorvel::print
