/*
 * Redaction takes two steps that share only the U+2588 character: redact_lines puts it in place of
 * hidden characters in a copy of the runs, and draw_redacted_span_line sets spans holding it from
 * left to right.
 */
#include "src/export/print/blocks/redaction.hpp"

#include <algorithm>

#include "model/story/utf.hpp"

namespace sorvel::print {

namespace {

constexpr std::string_view kFullBlock = "\xE2\x96\x88";

}  // namespace

std::vector<model::TextRun> redact_lines(const std::vector<model::TextRun>& lines,
                                         const std::vector<model::RedactedRange>& ranges) {
  if (ranges.empty()) return lines;
  const auto hidden = [&](std::uint64_t i) {
    // Ranges may overlap or come in any order; one whose start equals its end hides nothing.
    return std::any_of(ranges.begin(), ranges.end(),
                       [i](const model::RedactedRange& r) { return r.start <= i && i < r.end; });
  };
  std::vector<model::TextRun> out = lines;
  // Declared outside the loop so that positions run on: "ab" and "cd" with the range 1 to 3 keep
  // only "a" and "d".
  std::uint64_t counter = 0;
  for (auto& line : out) {
    std::string text;
    // Only a first guess, as a hidden one-byte letter grows to three bytes.
    text.reserve(line.text.size());
    for (std::size_t at = 0; at < line.text.size(); ++counter) {
      const std::size_t start = at;
      model::utf::next(line.text, at);
      if (hidden(counter))
        text += kFullBlock;
      else
        text.append(line.text, start, at - start);
    }
    line.text = std::move(text);
  }
  return out;
}

void draw_redacted_span_line(PdfWriterContext& context, const domain::TextMeasurer& measurer,
                             const domain::SpanLine& spans, const domain::TextSlot& slot, float size_pt,
                             float x_mm, float baseline_mm) {
  domain::LayoutCanvas canvas = layout_canvas_of(context);
  // Small capitals must be drawn with the tracking they are measured with, or the next span would
  // start at the wrong x.
  canvas.small_caps_tracking_em = measurer.small_caps_tracking_em();
  float x = x_mm;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // The last span's blank would print nothing; the line ends with its text.
    domain::StyledSpan span = spans[i];
    if (i + 1 == spans.size()) span.space_after = false;
    domain::draw_span_with_redaction(canvas, measurer, span, slot, size_pt, x, baseline_mm, true);
    x += domain::measure_span_width(measurer, span, slot, size_pt);
    if (span.space_after) x += domain::measure_span_text(measurer, span, " ", slot, size_pt);
  }
}

}  // namespace sorvel::print
