// A paragraph's own layout in print, judged by pdftotext's word boxes: its first-line indent
// (kept to 0..8 em, and kept even after a heading) and its drop capital (asked for with two lines
// or more, refused with fewer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::PrintedBlocks;
using test_support::WordBox;

const std::string kLongText =
    " words run on across the measure so that the lines of this paragraph fill the column from one margin to "
    "the other, and the justified lines show where the text block begins and ends on the page.";

model::Paragraph paragraph(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back().text = text;
  return p;
}

model::ContentNode heading(const std::string& text) {
  model::Heading h;
  h.id = "heading";
  h.level = 2;
  h.text = text;
  return h;
}

double column_left(const std::vector<std::pair<std::string, WordBox>>& words) {
  double left = 1e9;
  for (const auto& [text, box] : words)
    if (box.y_min > 60 && box.y_max < 560) left = std::min(left, box.x_min);
  return left;
}

TEST(ParagraphComposition, AParagraphsOwnIndentHoldsAfterAHeadingWithinZeroToEightEm) {
  // The body is 11 pt: an em is 11 pt.
  struct Case {
    float em;
    double expected_pt;
  };
  for (const auto& c : {Case{3, 33}, Case{10, 88}, Case{-1, 0}}) {
    auto own = paragraph("own", "Quillown" + kLongText);
    own.pro_layout.emplace();
    own.pro_layout->first_line_indent_em = c.em;
    const std::string tag = "own-indent-" + std::to_string(static_cast<int>(c.em * 10));
    PrintedBlocks printed(tag, {paragraph("opening", "Opening" + kLongText), heading("Quillhead"), own,
                                paragraph("next", "Quillnext" + kLongText)},
                          [](model::Book& book) { book.style_profiles.front().typography.base_font_size_pt = 11; });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillown");
    ASSERT_GT(page, 0);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    const auto found = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.first == "Quillown"; });
    ASSERT_NE(found, words.end());
    EXPECT_NEAR(found->second.x_min - column_left(words), c.expected_pt, 1.0) << c.em << " em";
  }
}

TEST(ParagraphComposition, AParagraphsOwnDropCapLinesKeepOrRefuseTheChosenInitial) {
  struct Case {
    std::uint8_t lines;
    bool initial;
  };
  for (const auto& c : {Case{3, true}, Case{1, false}}) {
    // The first paragraph takes the chapter's drop capital unless its own layout refuses it; the
    // later one never, whatever its own layout asks.
    auto first = paragraph("first", "Quillfirst" + kLongText);
    first.pro_layout.emplace();
    first.pro_layout->drop_cap_lines = c.lines;
    auto later = paragraph("later", "Quilllater" + kLongText);
    later.pro_layout.emplace();
    later.pro_layout->drop_cap_lines = c.lines;
    PrintedBlocks printed("own-drop-cap-" + std::to_string(c.lines), {first, later});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const std::string text =
        test_support::run("pdftotext -f 1 -l " + std::to_string(printed.exported->pages.size()) + " '" +
                          printed.pdf.string() + "' -");
    // A drop capital stands apart from the rest of its word.
    for (const char* rest : {"uillfirst", "uilllater"}) {
      const bool split = text.find(std::string(rest)) != std::string::npos &&
                         text.find(std::string("Q") + rest) == std::string::npos;
      EXPECT_EQ(split, c.initial && rest == std::string("uillfirst")) << int(c.lines) << " lines, " << rest;
    }
  }
}

// The right ends of the paragraph's lines between the capital's lines and its last line: equal
// when the paragraph is justified, ragged otherwise.
std::vector<double> line_ends_below_cap(const std::vector<std::pair<std::string, WordBox>>& words,
                                        double cap_bottom, double last_line_top) {
  std::map<long, double> ends;
  for (const auto& [text, box] : words)
    if (box.y_min > cap_bottom && box.y_max < last_line_top) {
      auto& end = ends[std::lround(box.y_max)];
      end = std::max(end, box.x_max);
    }
  std::vector<double> out;
  for (const auto& [y, end] : ends) out.push_back(end);
  return out;
}

TEST(ParagraphComposition, ADropCapParagraphKeepsItsOwnAlignmentOverTheBooks) {
  struct Case {
    std::optional<model::TextAlignment> own;
    model::TextAlignment body;
    bool justified;
  };
  for (const auto& c : {Case{model::TextAlignment::justify, model::TextAlignment::left, true},
                        Case{model::TextAlignment::left, model::TextAlignment::justify, false}}) {
    auto capped = paragraph("capped", "Quillcap" + kLongText + kLongText + kLongText + " Quillend");
    capped.alignment = c.own;
    capped.pro_layout.emplace();
    capped.pro_layout->drop_cap_lines = 2;
    PrintedBlocks printed(
        std::string("cap-alignment-") + (c.justified ? "justified" : "ragged"), {capped},
        [&](model::Book& book) { book.style_profiles.front().typography.body_alignment = c.body; });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("uillcap");
    ASSERT_GT(page, 0);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    const auto first =
        std::find_if(words.begin(), words.end(), [](const auto& w) { return w.first == "uillcap"; });
    const auto last =
        std::find_if(words.begin(), words.end(), [](const auto& w) { return w.first == "Quillend"; });
    ASSERT_NE(first, words.end());
    ASSERT_NE(last, words.end());
    // Two lines beside the capital, then the full measure.
    const double line = first->second.y_max - first->second.y_min;
    const auto ends = line_ends_below_cap(words, first->second.y_max + 1.5 * line, last->second.y_min);
    ASSERT_GE(ends.size(), 3u);
    const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
    EXPECT_EQ(*high - *low < 0.5, c.justified) << *low << " .. " << *high;
  }
}

}  // namespace
}  // namespace sorvel::print
