// Which paragraph of a chapter opens with the drop capital in print, judged by the heights of
// pdftotext's word boxes: the first paragraph past ten UTF-16 units, and none when that one has
// no usable initial, as the e-book chooses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

using test_support::paragraph;

// The height in points of the tallest box holding the letter on the page that holds the words.
double tallest(const test_support::PrintedBlocks& printed, const std::string& words, const std::string& prefix) {
  const int page = printed.page_with(words);
  EXPECT_GT(page, 0) << words;
  double height = 0;
  for (const auto& [text, box] : test_support::every_word_box(printed.pdf.string(), page))
    if (text.rfind(prefix, 0) == 0) height = std::max(height, box.y_max - box.y_min);
  return height;
}

const std::string kLater = "Quietly the ferry crossed the grey water towards the island harbour.";

TEST(DropCapChoice, TheFirstParagraphPastTenUnitsTakesTheInitial) {
  struct Case {
    const char* name;
    std::string opening;
    bool later_takes_it;
  };
  for (const Case& c : {
           Case{"ten", "Hush, now.", true},  // ten characters: passed over
           Case{"eleven", "Wait, there", false},
           // Six emoji count twelve units: chosen, but with no initial, so no later paragraph is tried.
           Case{"emoji", "\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A", false},
       }) {
    SCOPED_TRACE(c.name);
    const test_support::PrintedBlocks printed(std::string("drop-cap-") + c.name,
                                              {paragraph("opening", c.opening), paragraph("later", kLater)});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const double q = tallest(printed, "ferry", "Q");
    const double body = tallest(printed, "ferry", "ferry");
    ASSERT_GT(body, 0);
    if (c.later_takes_it) {
      EXPECT_GT(q, 2 * body) << "the later paragraph opens with the drop capital";
    } else {
      EXPECT_LT(q, 1.5 * body) << "the later paragraph keeps a plain first letter";
    }
    if (c.opening[0] == 'W') {
      EXPECT_GT(tallest(printed, "ferry", "W"), 2 * body) << "the opening takes it";
    }
  }
}

// A paragraph's own depth only speaks for the paragraph the section chose: one line refuses it
// the capital, three give none to a later paragraph.
TEST(DropCapChoice, AParagraphsOwnDepthSpeaksOnlyForTheChosenParagraph) {
  auto with_depth = [](std::string id, std::string text, std::uint8_t lines) {
    auto node = paragraph(std::move(id), std::move(text));
    std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(node)).pro_layout.emplace().drop_cap_lines = lines;
    return node;
  };
  const test_support::PrintedBlocks printed(
      "drop-cap-own-depths", {with_depth("opening", "Wait, there is a boat coming in.", 1),
                              with_depth("later", kLater, 3)});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const double body = tallest(printed, "ferry", "ferry");
  ASSERT_GT(body, 0);
  EXPECT_LT(tallest(printed, "ferry", "W"), 1.5 * body) << "one line of its own: no capital";
  EXPECT_LT(tallest(printed, "ferry", "Q"), 1.5 * body) << "not the chosen paragraph: no capital";
}

// A paragraph's own depth never gives a capital where the style wants none (no drop capital, or
// one not enabled); where it wants one, three lines keep it and one line refuses it.
TEST(DropCapChoice, AParagraphsOwnDepthGivesNoCapitalWhereTheStyleWantsNone) {
  enum class Style { absent, off, on };
  for (const int lines : {3, 1}) {
    auto own = paragraph("own", "Harbour lights shone over the quay all night long.");
    std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(own)).pro_layout.emplace().drop_cap_lines =
        static_cast<std::uint8_t>(lines);
    for (const Style wanted : {Style::absent, Style::off, Style::on}) {
      SCOPED_TRACE(std::to_string(lines) + " lines, style " + std::to_string(static_cast<int>(wanted)));
      test_support::PrintedBlocks printed("own-cap-depth", {own}, [&](model::Book& book) {
        for (auto& style : book.style_profiles) {
          style.drop_cap.reset();
          if (wanted == Style::absent) continue;
          style.drop_cap = model::DropCapSettings{};
          style.drop_cap->enabled = wanted == Style::on;
          style.drop_cap->lines = 3;
        }
      });
      ASSERT_TRUE(printed.exported) << printed.exported.error();
      const double height = tallest(printed, "lights", "H");
      if (lines >= 2 && wanted == Style::on)
        EXPECT_GT(height, 25);
      else
        EXPECT_LT(height, 20);
    }
  }
}

// Without a body font the capital is drawn plainly: upper-cased, bold, as deep as its lines (three
// by default, the paragraph's own count brought into two to four), in the standard face at the
// left margin, dropping from the first line; the lines beside it start past it (its width and
// 1.5 mm) on the room it leaves them, those below it at the margin on the full measure. The lines are
// set in the standard face too; their measures are judged by the line samples the page score keeps.
TEST(DropCapChoice, WithoutABodyFontTheCapitalIsDrawnPlainlyBesideItsLines) {
  const std::string text =
      "   harbour lights burned along the quay while the ferry waited for the last of the "
      "passengers, and the keeper's daughter counted the lamps one by one until the tide turned and "
      "the boats came home across the grey water towards the island.";
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::uint8_t> own_lines;
    int depth;
  };
  for (const Case& c : {Case{"the default depth", text, std::nullopt, 3}, Case{"five asked: four", text, 5, 4},
                        Case{"two asked", text, 2, 2}, Case{"shorter than its capital", "hush.", std::nullopt, 3}}) {
    SCOPED_TRACE(c.name);
    model::StyleProfile style;
    style.typography.base_font_size_pt = 10;
    style.typography.line_height_multiplier = 1;
    fonts::FontTable fonts;  // nothing loaded: the standard face, widths by estimate
    auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 22, 15, 0}, style, fonts);
    domain::PageScoreCollector samples;
    context->score_recorder = &samples;
    domain::FontTableMeasurer measurer(fonts, std::nullopt);
    const auto hyphenator = domain::hyphenator_for_language("en");
    const domain::LayoutContext layout{measurer, hyphenator};
    LineStatistics statistics;
    const ParagraphServices services{layout, statistics};
    ParagraphStyle paragraph;
    paragraph.size_pt = 10;
    paragraph.simple_breaks = true;
    std::optional<model::ParagraphLayout> own;
    if (c.own_lines) {
      own.emplace();
      own->drop_cap_lines = c.own_lines;
    }
    model::TextRun run;
    run.text = c.text;
    const float top = context->cursor_y_mm;
    ASSERT_TRUE(place_plain_drop_cap_paragraph(*context, services, {run}, paragraph, own));
    const float line = context->line_height(10);
    // The paragraph stands at least as deep as its capital.
    EXPECT_LE(context->cursor_y_mm, top - c.depth * line + 0.01f);
    finish_last_page(*context);
    auto bytes = pdfwriter::save_pdf_document(*context->document);
    ASSERT_TRUE(bytes);
    const auto pdf =
        std::filesystem::temp_directory_path() / ("sorvel-plain-cap-" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << *bytes;
    const auto words = test_support::every_word_box(pdf.string(), 1);
    std::filesystem::remove(pdf);
    // The initial first: "H" at the margin, as tall as its lines, its foot on the baseline of the
    // last line beside it; the lines follow in the standard face, the initial left out of the first.
    const auto word = [&](const std::string& wanted) {
      return std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == wanted; });
    };
    const auto initial = word("H"), after = word(c.text == text ? "arbour" : "ush.");
    ASSERT_NE(initial, words.end());
    ASSERT_NE(after, words.end()) << "the first line, the initial left out";
    const auto& cap = initial->second;
    EXPECT_GT(after->second.x_min, cap.x_max) << "the first line starts past the capital";
    const double pt = 2.834646;
    EXPECT_NEAR(cap.x_min, context->margin_left_mm * pt, 1.0);
    EXPECT_GT(cap.y_max - cap.y_min, 10.0 * (c.depth - 0.5)) << "set at ten points times its depth";
    const double cap_baseline = (context->page_height_mm - (top - (c.depth - 1) * line)) * pt;
    EXPECT_GT(cap.y_max, cap_baseline) << "not raised above the paragraph";
    EXPECT_LT(cap.y_max - cap_baseline, 0.35 * 10 * c.depth) << "its descent below that baseline, no more";
    // The lines: beside the capital on the narrower measure (from where the first line starts, past
    // the capital and 1.5 mm), below it on the full one.
    ASSERT_FALSE(samples.lines.empty());
    const float full = context->content_width_mm();
    const float beside = full - (static_cast<float>(after->second.x_min / pt) - context->margin_left_mm);
    for (std::size_t i = 0; i < samples.lines.size(); ++i) {
      const auto& sample = samples.lines[i];
      EXPECT_NEAR(sample.y, top - static_cast<float>(i) * line, 0.01f) << "line " << i;
      EXPECT_NEAR(sample.measure, static_cast<int>(i) < c.depth ? beside : full, 1.0f) << "line " << i;
    }
    if (c.text == text) {
      EXPECT_GE(samples.lines.size(), static_cast<std::size_t>(c.depth));
    }
  }
}

}  // namespace
}  // namespace sorvel::print
