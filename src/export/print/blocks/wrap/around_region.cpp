/*
 * Breaks a paragraph into lines greedily, word by word, and sets it with the lines beside the
 * region divided into a left and a right stretch. All lines are filled before the first is drawn,
 * from the cursor's height at that moment, so the cursor must not move between filling and
 * drawing. Drawing then walks down the lines, starting pages and placing footnotes as it goes.
 * Lines that land on a later page keep their words but lose the division.
 */
#include "src/export/print/blocks/wrap/around_region.hpp"

#include <algorithm>

#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/export/print/blocks/wrap/wrap_region.hpp"
#include "src/export/print/checks/check_recording.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// A stretch of one line: its spans, and where it starts (mm from the left margin) and how wide.
struct Segment {
  d::SpanLine spans;
  float offset = 0, width = 0;
};

struct AroundLine {
  std::vector<Segment> segments;
  bool full = false;  // above or below the region: one segment of the whole measure
};

// The stretches of line `i`: the room left and right of the region where at least four ems wide,
// else the wider of the two alone.
AroundLine line_frame(const PdfWriterContext& context, const TextWrapRegion& region,
                      const LinesBesideRegion& counted, const ParagraphStyle& style, std::size_t i) {
  const float measure = context.content_width_mm();
  const float indent = i == 0 ? style.first_line_indent_mm : 0.0f;
  AroundLine line;
  if (i < counted.above || i >= counted.above + counted.beside) {
    line.full = true;
    line.segments.push_back({{}, indent, std::max(measure - indent, 0.0f)});
    return line;
  }
  const float region_left = region.left - context.margin_left_mm;
  const float region_right = region.right - context.margin_left_mm;
  // At 10 pt four ems are about 14.1 mm: sides of 40 and 12 mm leave only the left one, while
  // sides of 12 and 10 mm both fail and the wider is taken below.
  const float four_ems = 4 * style.size_pt * mm_per_pt;
  const Segment left{{}, indent, std::max(region_left - indent, 0.0f)};
  const float right_start = std::max(0.0f, region_right);
  const Segment right{{}, right_start, std::max(measure - right_start, 0.0f)};
  if (left.width >= four_ems) line.segments.push_back(left);
  if (right.width >= four_ems) line.segments.push_back(right);
  if (line.segments.empty()) {
    const float right_room = std::max(measure - region_right, 0.0f);
    line.segments.push_back(left.width >= right_room ? left : Segment{{}, region_right, right_room});
  }
  return line;
}

std::vector<AroundLine> fill_lines(const PdfWriterContext& context, const ParagraphServices& services,
                                   std::vector<d::StyledSpan> spans, const ParagraphStyle& style,
                                   const TextWrapRegion& region) {
  const auto& measurer = services.layout.measurer;
  // Counted with the same line advance the drawing steps by; another height here would divide the
  // wrong lines.
  const auto counted =
      lines_beside_region(region, context.cursor_y_mm, paragraph_line_advance(context, style));
  std::vector<AroundLine> lines;
  std::size_t next = 0;
  while (next < spans.size()) {
    AroundLine line = line_frame(context, region, counted, style, lines.size());
    for (auto& segment : line.segments) {
      float used = 0;
      while (next < spans.size()) {
        const auto& span = spans[next];
        // The word is tested without its following space, so it may end flush with the edge of the
        // stretch; the small tolerance absorbs rounding.
        const float candidate = used + d::measure_span_width(measurer, span, style.slot, style.size_pt);
        // An over-long word stands alone on a full line; beside the region it waits for room.
        if (candidate > segment.width + 0.001f && !(line.full && segment.spans.empty())) break;
        // The word with the space after it, shaped together as the line will set them.
        used += measure_span_with_space(measurer, spans, next, style.size_pt, style.slot);
        segment.spans.push_back(span);
        ++next;
      }
    }
    // A line beside the region whose stretches took no word stays as a blank line. It still moves
    // the line index on, so a long word finally reaches a full line, which accepts a first word of
    // any width; dropping it would repeat the same line forever.
    std::erase_if(line.segments, [](const Segment& segment) { return segment.spans.empty(); });
    lines.push_back(std::move(line));
  }
  if (style.capitals_first_line && !lines.empty()) {
    for (auto& segment : lines.front().segments)
      for (auto& span : segment.spans) span.text = d::full_uppercase(span.text);
  }
  return lines;
}

}  // namespace

void draw_paragraph_around_region(PdfWriterContext& context, const ParagraphServices& services,
                                  const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                                  const TextWrapRegion& region) {
  d::StyledParagraph paragraph;
  paragraph.runs = runs;
  paragraph.font_size = style.size_pt;
  paragraph.base_face = style.base_face;
  auto spans = d::build_paragraph_spans(paragraph);
  // Without text the cursor goes down to the clear line, or stays where it is when already lower,
  // since heights are measured up from the page's bottom.
  if (spans.empty()) {
    context.cursor_y_mm = std::min(context.cursor_y_mm, region.clear_line);
    return;
  }
  const auto lines = fill_lines(context, services, std::move(spans), style, region);
  const float height = paragraph_line_advance(context, style);
  const std::uint32_t first_page = context.page_count;
  std::vector<std::uint32_t> line_pages;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!line_fits(context, height)) start_new_page(context);
    for (const auto& segment : lines[k].segments)
      place_line_footnotes(context, segment.spans, height, style.size_pt);
    if (records_risks(context)) line_pages.push_back(context.page_count);
    const bool justify = style.justify && k + 1 < lines.size();
    // Compared after the page break and the footnotes, so it goes by the page the line is really
    // set on.
    if (context.page_count == first_page) {
      for (const auto& segment : lines[k].segments) {
        const LineDrawRequest request{
            k,       lines.size(),  segment.width, context.margin_left_mm + segment.offset, style.size_pt,
            justify, !style.justify};
        set_span_line(context, services.layout.measurer, segment.spans, request, style.slot,
                      context.cursor_y_mm, &services.statistics, true);
      }
    } else {
      // Past the page the region stands on: the line whole, at the full measure.
      d::SpanLine whole;
      // The breaks chosen for the divided lines stay; the stretches are only joined in reading
      // order, and the indent is worked out anew because their offsets no longer apply.
      for (const auto& segment : lines[k].segments)
        whole.insert(whole.end(), segment.spans.begin(), segment.spans.end());
      const float indent = k == 0 ? style.first_line_indent_mm : 0.0f;
      const LineDrawRequest request{k,
                                    lines.size(),
                                    context.content_width_mm() - indent,
                                    context.margin_left_mm + indent,
                                    style.size_pt,
                                    justify,
                                    !style.justify};
      set_span_line(context, services.layout.measurer, whole, request, style.slot, context.cursor_y_mm,
                    &services.statistics, true);
    }
    context.cursor_y_mm -= height;
  }
  record_paragraph_pages(context, line_pages);
  // A cursor exactly on the clear line counts as past the region, which is then not put back.
  if (context.page_count == first_page && context.cursor_y_mm > region.clear_line)
    context.text_wrap_region = region;
}

}  // namespace sorvel::print
