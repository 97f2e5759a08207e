// Lines the caller has broken itself go onto the page by the fit rule alone: each goes over when it
// does not fit where it stands, and no keep decision moves the paragraph whole.
#include <gtest/gtest.h>

#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "tests/print/note_lines.hpp"
#include "tests/support/layer_operations.hpp"

namespace sorvel::print {
namespace {

namespace d = sorvel::domain;

// Every character is size / 10 mm wide, in a font that counts as loaded.
class EvenMeasurer : public d::TextMeasurer {
 public:
  float text_width(const d::TextSlot&, std::string_view text, std::uint8_t, float size_pt) const override {
    return static_cast<float>(text.size()) * size_pt / 10;
  }
  bool has_loaded_font(const d::TextSlot&) const override { return true; }
};

d::SpanLine one_word(const char* text) {
  d::StyledSpan span;
  span.text = text;
  return {span};
}

TEST(ParagraphLines, LinesGivenGoOverByTheFitRuleAlone) {
  model::StyleProfile profile;
  profile.typography.base_font_size_pt = 10;
  fonts::FontTable fonts;
  EvenMeasurer measurer;
  d::Hyphenator hyphenator;
  d::LayoutContext layout{measurer, hyphenator};
  LineStatistics statistics;
  ParagraphServices services{layout, statistics};
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, profile, fonts);
  context->measurer = &measurer;
  ParagraphStyle style;
  style.size_pt = 10;
  // The rule that would move three lines whole with room for two.
  style.simple_breaks = true;
  const float advance = paragraph_line_advance(*context, style);
  const float bottom = context->margin_bottom_mm + context->note_reserve_mm;
  context->cursor_y_mm = bottom + 2.5f * advance;
  const std::uint32_t page = context->page_count;
  const std::vector<d::SpanLine> lines{one_word("one"), one_word("two"), one_word("three")};

  const float last = draw_paragraph_lines(*context, services, lines, style);

  ASSERT_EQ(context->line_log.size(), 3u);
  EXPECT_EQ(context->line_log[0].page, page);
  EXPECT_EQ(context->line_log[1].page, page);
  EXPECT_EQ(context->line_log[2].page, page + 1);
  // The last line's baseline, not the cursor below it.
  EXPECT_FLOAT_EQ(last, context->line_log[2].baseline_mm);
  EXPECT_FLOAT_EQ(context->cursor_y_mm, last - advance);

  // No line: the cursor at entry, and nothing moves, even with no room for a line left.
  context->cursor_y_mm = bottom + 0.5f * advance;
  const float cursor = context->cursor_y_mm;
  const std::uint32_t pages = context->page_count;
  EXPECT_FLOAT_EQ(draw_paragraph_lines(*context, services, {}, style), cursor);
  EXPECT_FLOAT_EQ(context->cursor_y_mm, cursor);
  EXPECT_EQ(context->page_count, pages);
  EXPECT_EQ(context->line_log.size(), 3u);
}

// A paragraph of running text outside the body, with no font loaded (each text drawn in the
// standard face, unshaped) and a layout that measures every character size / 10 mm wide.
struct PlainParagraph {
  model::StyleProfile profile;
  fonts::FontTable fonts;
  EvenMeasurer measurer;
  d::Hyphenator hyphenator;
  d::LayoutContext layout{measurer, hyphenator};
  LineStatistics statistics;
  ParagraphServices services{layout, statistics};
  std::unique_ptr<PdfWriterContext> context;
  ParagraphStyle style;

  PlainParagraph() {
    profile.typography.base_font_size_pt = 10;
    context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, profile, fonts);
    context->measurer = &measurer;
    style.size_pt = 10;
    style.plain_line_drawing = true;
  }

  void draw(const std::vector<model::TextRun>& runs) { draw_paragraph(*context, services, runs, style); }

  // The texts drawn, each with the x (pt) it starts at, and the filled shapes as "bar". The
  // standard face's two-byte codes of ASCII text are its characters less 31.
  std::vector<std::pair<std::string, double>> shown() const {
    std::vector<std::pair<std::string, double>> out;
    double x = 0;
    for (const auto& op : test_support::layer_operations(context->current_layer())) {
      if (op.op == "Td" || op.op == "Tm") {
        x = std::get<double>(op.operands[op.operands.size() - 2].value);
      } else if (op.op == "Tj") {
        const std::string& codes = std::get<pdfwriter::PdfString>(op.operands.at(0).value).bytes;
        std::string text;
        for (std::size_t i = 0; i + 1 < codes.size(); i += 2)
          text += static_cast<char>(
              (static_cast<unsigned char>(codes[i]) << 8 | static_cast<unsigned char>(codes[i + 1])) + 31);
        out.emplace_back(text, x);
      } else if (op.op == "f") {
        out.emplace_back("bar", 0);
      }
    }
    return out;
  }
};

model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

TEST(PlainParagraphLines, EachLineIsOneTextAfterTheLeadFlushAtTheMargin) {
  PlainParagraph p;
  p.style.lead_text = "  ";
  // 10 characters a line: "alpha beta" and "gamma".
  p.style.right_indent_mm = p.context->content_width_mm() - 10;
  const float top = p.context->cursor_y_mm;
  p.draw({run("alpha beta gamma")});
  const double margin = p.context->margin_left_mm * pt_per_mm;
  const auto shown = p.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, "  alpha beta");
  EXPECT_EQ(shown[1].first, "  gamma");
  EXPECT_NEAR(shown[0].second, margin, 0.01);
  EXPECT_NEAR(shown[1].second, margin, 0.01);
  EXPECT_FLOAT_EQ(p.context->cursor_y_mm, top - 2 * p.context->line_height(10));
  EXPECT_EQ(p.context->line_log.size(), 2u);
  // A paragraph without text has no line and takes no room.
  const float after = p.context->cursor_y_mm;
  p.draw({run("")});
  EXPECT_FLOAT_EQ(p.context->cursor_y_mm, after);
}

TEST(PlainParagraphLines, CentredLinesStandInTheBandNeverLeftOfTheMargin) {
  // With no font each character is 0.45 em wide: "wide words here" is 15 × 1.5875 mm.
  const struct {
    float band_offset, band_width;
    float expected_offset;  // from the margin, mm
  } cases[] = {
      {10, 100, 10 + (100 - 15 * 1.5875f) / 2},  // centred in the band
      {10, 5, 10},                               // wider than the band: at its left edge
      {-8, 5, 0},                                // and never left of the margin
  };
  for (const auto& c : cases) {
    PlainParagraph p;
    const float margin = p.context->margin_left_mm;
    p.style.band = AlignmentBand{margin + c.band_offset, c.band_width};
    p.style.lead_text = "  ";  // not before a centred line
    p.draw({run("wide words here")});
    const auto shown = p.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "wide words here");
    EXPECT_NEAR(shown[0].second, (margin + c.expected_offset) * pt_per_mm, 0.01) << c.band_offset;
  }
}

TEST(PlainParagraphLines, ACentredLineOverAPageTurnStaysCentredInTheTextBlock) {
  PlainParagraph p;
  // Inner and outer margins differ: the next page's left margin is another.
  p.context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 25, 15, 0}, p.profile, p.fonts);
  p.context->measurer = &p.measurer;
  p.style.right_indent_mm = p.context->content_width_mm() - 10;  // "alpha beta" / "gamma"
  const float offset = 12;
  p.style.band = AlignmentBand{p.context->margin_left_mm + offset, 40};
  p.context->cursor_y_mm = p.context->margin_bottom_mm + 1.5f * p.context->line_height(10);
  const std::uint32_t page = p.context->page_count;
  p.draw({run("alpha beta gamma")});
  ASSERT_EQ(p.context->page_count, page + 1);
  const auto shown = p.shown();  // the new page's line
  ASSERT_EQ(shown.size(), 1u);
  const float width = 5 * 0.45f * 10 * mm_per_pt;
  EXPECT_NEAR(shown[0].second, (p.context->margin_left_mm + offset + (40 - width) / 2) * pt_per_mm, 0.01);
}

TEST(PlainParagraphLines, RedactedLineBarsItsBlocksBetweenTheTextOfTheWholeLine) {
  PlainParagraph p;
  p.style.lead_text = "  ";
  p.style.redaction = true;
  p.draw({run("one \u2588\u2588\u2588\u2588\u2588 two")});
  const auto shown = p.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].first, "  one ");
  EXPECT_EQ(shown[1].first, "bar");
  EXPECT_EQ(shown[2].first, " two");
  // The text after the bar starts where the five blocks would have ended.
  const float em = 0.45f * 10 * mm_per_pt;
  EXPECT_NEAR(shown[2].second, (p.context->margin_left_mm + 11 * em) * pt_per_mm, 0.01);

  // Without the flag the blocks are text like any other.
  PlainParagraph off;
  off.draw({run("one \u2588 two")});
  ASSERT_EQ(off.shown().size(), 1u);
}

TEST(PlainParagraphLines, BarsWithoutAColourOfTheirOwnTakeTheColourTheTextIsSetIn) {
  // A plain line and a styled one (a bold run), each with a bar, under a colour in force.
  auto bold = run("bold \u2588\u2588 words");
  bold.bold = true;
  for (const auto& runs : {std::vector<model::TextRun>{run("one \u2588\u2588 two")}, std::vector{bold}}) {
    PlainParagraph p;
    p.style.redaction = true;
    set_fill_color(*p.context, {0.8f, 0.1f, 0.1f});
    p.draw(runs);
    std::size_t colours = 0, bars = 0;
    for (const auto& op : test_support::layer_operations(p.context->current_layer())) {
      colours += op.op == "rg";
      bars += op.op == "f";
    }
    EXPECT_EQ(bars, 1u);
    EXPECT_EQ(colours, 1u) << "the colour set before is the only one: the bar and the words after it keep it";
  }
}

TEST(PlainParagraphLines, CarriedNotesArePlacedByALineWithoutNoteReferences) {
  PlainParagraph p;
  p.context->carried_note_lines = sorvel::testing::note_lines({"the rest of a long note"});
  p.draw({run("no calls here")});
  EXPECT_TRUE(p.context->carried_note_lines.empty());
  ASSERT_EQ(p.context->page_notes.size(), 1u);
  EXPECT_EQ(sorvel::testing::note_texts(p.context->page_notes[0].lines),
            std::vector<std::string>{"the rest of a long note"});
}

TEST(PlainParagraphLines, EachLineRecordsTheAnchorsAndQueuesTheNotesOfItsOwnWords) {
  PlainParagraph p;
  p.style.right_indent_mm = p.context->content_width_mm() - 10;  // "alpha beta" / "gamma"
  auto marked = run("gamma");
  marked.index_ref = "mark-1";
  marked.footnote_ref = "n1";
  p.context->note_table["n1"] = NoteEntry{"1", {run("A note.")}};
  // Room for one line: the second, which carries the mark and calls the note, turns the page.
  p.context->cursor_y_mm = p.context->margin_bottom_mm + 1.5f * p.context->line_height(10);
  const std::uint32_t page = p.context->page_count;
  p.draw({run("alpha beta "), marked});
  ASSERT_EQ(p.context->line_log.size(), 2u);
  EXPECT_EQ(p.context->line_log[0].page, page);
  const std::uint32_t second = p.context->line_log[1].page;
  EXPECT_EQ(second, page + 1);
  EXPECT_EQ(p.context->anchor_pages.at(index_mark_anchor("mark-1")), second);
  EXPECT_EQ(p.context->placed_note_ids.count("n1"), 1u);
  ASSERT_EQ(p.context->page_notes.size(), 1u);
  EXPECT_EQ(p.context->page_notes[0].marker, "n1");
}

}  // namespace
}  // namespace sorvel::print
