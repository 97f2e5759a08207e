/*
 * Turns planned lines into drawing calls, either straight onto a canvas or through a page flow
 * that can turn the page. Single lines are justified or set naturally, headings are planned once
 * and then positioned line by line against the page in force, and frames are drawn between a saved
 * and a restored graphics state. Horizontal positions are worked out here or taken from the plan
 * before each span is drawn.
 */
#include "src/domain/layout/drawing/plan_drawing.hpp"

#include "src/domain/layout/breaking/total_fit.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"

namespace sorvel::domain {

namespace pw = pdfwriter;

namespace {

float blank_width(const TextMeasurer& measurer, const StyledSpan& span, const TextSlot& slot, float size) {
  return measure_span_text(measurer, span, " ", slot, size);
}

}  // namespace

void draw_span_line(LayoutCanvas& canvas, const TextMeasurer& measurer, const SpanLine& line,
                    const TextSlot& slot, float size_pt, float x, float measure, float baseline,
                    bool justify) {
  std::optional<std::vector<float>> gaps;
  // A line of one span has no gap to stretch, so it goes straight to natural spacing.
  if (justify && line.size() > 1) {
    std::vector<float> widths;
    std::vector<bool> word_gaps;
    for (std::size_t i = 0; i < line.size(); ++i) {
      widths.push_back(measure_span_width(measurer, line[i], slot, size_pt));
      // One entry per join, so this list is one shorter than the widths; a join without a space is
      // marked false.
      if (i + 1 < line.size()) word_gaps.push_back(line[i].space_after);
    }
    // The reference blank is measured with a default span in the line's slot, so no single span's
    // scale or raised size sets the limits for the line.
    gaps =
        justified_word_space(measure, widths, word_gaps, blank_width(measurer, StyledSpan{}, slot, size_pt));
    if (gaps) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        StyledSpan span = line[i];
        span.space_after = false;  // the gap is placed, not drawn
        draw_text_span(canvas, measurer, span, slot, size_pt, x, baseline);
        // With widths 10 and 12 and a gap of 3, the second span starts 13 after the first. The
        // last span has no gap, hence the bounds test.
        x += widths[i] + (i < gaps->size() ? (*gaps)[i] : 0.0f);
      }
      return;
    }
  }
  for (std::size_t j = 0; j < line.size(); ++j) {
    draw_text_span(canvas, measurer, line[j], slot, size_pt, x, baseline);
    x += span_advance(measurer, line, j, slot, size_pt);
  }
}

void draw_heading_runs(PageFlow& flow, const TextMeasurer& measurer, const model::StyleProfile& profile,
                       std::uint8_t level, const std::vector<model::TextRun>& runs,
                       const std::string& alignment) {
  const FinishingPage& page = flow.page();
  const HeadingPage heading_page{page.width,
                                 page.left_edge,
                                 page.right_margin,
                                 flow.baseline(),
                                 page.bottom_margin,
                                 flow.footnote_reserve(),
                                 page.height - page.top_margin};
  // The plan gives the lines, their visual order and widths; where each stands is decided on
  // the page it goes to, as the flow stands then.
  const HeadingLayout plan =
      layout_styled_heading(measurer, profile, level, runs, alignment, heading_page, flow.line_spacing());
  const float base_mm = profile.typography.base_font_size_pt * mm_per_point;
  flow.set_baseline(flow.baseline() - 0.5f * base_mm);
  for (const HeadingLine& line : plan.lines) {
    // Margin and reserve are read again for each line because a page step can change both. With a
    // margin of 20, a reserve of 5 and an advance of 6, a baseline of 30 would leave 24, below 25,
    // so the page turns first.
    if (flow.page().bottom_margin + flow.footnote_reserve() > flow.baseline() - plan.line_advance)
      flow.start_new_page();
    const float baseline = flow.baseline();
    flow.record_line(line.spans, baseline);
    // A page turned on the way may have swapped the margins.
    const FinishingPage& now = flow.page();
    const float start = heading_line_start(alignment, now.width, now.left_edge, now.right_margin, line.width);
    std::vector<float> x = line.x;
    // The whole line moves by one offset, keeping the planned distances: positions 20 and 35 with
    // a start of 25 become 25 and 40.
    const float shift = x.empty() ? 0.0f : start - x.front();
    for (float& at : x) at += shift;
    // Fetched inside the loop, after any page step, because a canvas taken earlier would belong to
    // the page just finished.
    LayoutCanvas& canvas = flow.canvas();
    // Small capitals are drawn with the tracking they were measured with.
    canvas.small_caps_tracking_em = measurer.small_caps_tracking_em();
    draw_placed_spans(canvas, measurer, line.spans, x, plan.face.slot, plan.face.size, baseline);
    flow.set_baseline(baseline - plan.line_advance);
  }
  flow.set_baseline(flow.baseline() - 0.25f * base_mm);
}

void draw_page_text_frame(LayoutCanvas& canvas, const TextMeasurer& measurer, const PageTextFrame& frame,
                          float page_width, float page_height, std::uint32_t page_number,
                          FrameOverflows& overflows) {
  TextFrameLayout plan = layout_text_frame(measurer, frame, page_width, page_height);
  pw::PdfLayer* layer = canvas.layer_record();
  if (layer == nullptr) return;
  // A clip can only be narrowed within a graphics state, so q saves the state here and the closing
  // Q lifts the clip for whatever is drawn next.
  pw::layer_add_operation(*layer, "q");
  pw::layer_add_operation(*layer, "re",
                          {static_cast<double>(plan.clip.x), static_cast<double>(plan.clip.y),
                           static_cast<double>(plan.clip.width), static_cast<double>(plan.clip.height)});
  pw::layer_add_operation(*layer, "W");
  // Ends the path without painting it; the clip set by W takes effect only after this operator, so
  // the order re, W, n matters.
  pw::layer_add_operation(*layer, "n");
  const TextSlot body{};
  for (const FrameLine& line : plan.lines)
    draw_placed_spans(canvas, measurer, line.spans, line.x, body, frame.size, line.baseline);
  // The record is looked up again, so the closing Q does not depend on a pointer taken before the
  // lines were drawn.
  if ((layer = canvas.layer_record())) pw::layer_add_operation(*layer, "Q");
  if (plan.overflowed) record_frame_overflow(overflows, page_number, frame.id);
}

}  // namespace sorvel::domain
