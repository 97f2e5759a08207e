// Redaction bars: in redacted story blocks every run of U+2588 (FULL BLOCK) prints as a solid
// bar as tall as the type and exactly as wide as the hidden characters, never as glyphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"
#include "src/domain/layout/drawing/redacted_span.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

using domain::split_redacted_runs;
using domain::TextSegment;

// A redacted block's runs as they print: one count of characters (Unicode scalar values) runs on
// across the runs, no separator counted between them, and every character whose position lies in
// one of the ranges (start inclusive, end exclusive) becomes U+2588. Every other field of a run is
// kept; without ranges the runs come back unchanged.
std::vector<model::TextRun> redact_lines(const std::vector<model::TextRun>& lines,
                                         const std::vector<model::RedactedRange>& ranges);

// A styled line whose spans may hold U+2588, from x on the baseline: each span keeps its own
// look, its blocked runs print as bars; spans are spaced as a ragged line spaces them.
void draw_redacted_span_line(PdfWriterContext& context, const domain::TextMeasurer& measurer,
                             const domain::SpanLine& spans, const domain::TextSlot& slot, float size_pt,
                             float x_mm, float baseline_mm);

}  // namespace sorvel::print
