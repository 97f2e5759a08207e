/*
 * Turns a block's runs into a left-aligned paragraph at the cursor. block_paragraph_request fills
 * in the defaults, the caller adjusts them, and draw_paragraph_request translates the result into
 * the style that draw_paragraph reads.
 */
#include "src/export/print/blocks/paragraphs/paragraph_request.hpp"

#include <algorithm>

#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"

namespace sorvel::print {

ParagraphRequest block_paragraph_request(const PdfWriterContext& context, std::vector<model::TextRun> runs,
                                         float size_pt) {
  ParagraphRequest request;
  request.runs = std::move(runs);
  request.size_pt = size_pt;
  request.measure_mm = context.content_width_mm();
  request.line_length_estimate = characters_per_line(request.measure_mm, size_pt);
  return request;
}

void draw_paragraph_request(Composition& composition, const ParagraphRequest& request, bool centered) {
  auto& context = *composition.context;
  ParagraphStyle style;
  style.size_pt = request.size_pt;
  style.slot = request.slot;
  style.base_face = request.face;
  // The indent moves the lines over; the measure is their width all the same.
  if (!request.indent_text.empty())
    style.left_indent_mm =
        measure_text_width(context, request.slot, request.indent_text, request.face, request.size_pt);
  // In a 100 mm column a measure of 85 with an indent of 5 leaves 10 on the right. At full measure
  // the sum is -5, and the floor makes it 0.
  style.right_indent_mm = std::max(0.0f, context.content_width_mm() - request.measure_mm - style.left_indent_mm);
  style.first_line_marker = request.first_line_marker;
  style.lead_text = request.indent_text;
  style.plain_line_drawing = true;
  // A caller that scales the estimate can truncate it to zero: 0.85 of 1 becomes 0, which is
  // raised to 1 here.
  style.line_length_estimate = std::max<std::uint64_t>(1, request.line_length_estimate);
  style.redaction = request.redaction;
  style.keep_rule_off = centered;
  style.advance_factor = runs_advance_factor(request.runs, request.size_pt);
  auto services = composition.paragraph_services();
  draw_paragraph(context, services, request.runs, style);
}

}  // namespace sorvel::print
