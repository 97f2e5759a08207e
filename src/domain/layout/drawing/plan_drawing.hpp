// Drawing what the layouts plan: lines of spans (justified or at natural spacing), drop-cap
// paragraphs, headings set from styled runs and text frames of the page design. The plans keep
// their geometry; these routines put them on the page through the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/domain/layout/drawing/page_flow.hpp"
#include "src/domain/layout/dropcap/drop_cap.hpp"
#include "src/domain/layout/frames/text_frame.hpp"
#include "src/domain/layout/headings/styled_heading.hpp"

namespace sorvel::domain {

// One line from x: justified to the measure when asked and its spacing stays within the
// breaker's limits, else at natural spacing (each span, then its blank).
void draw_span_line(LayoutCanvas& canvas, const TextMeasurer& measurer, const SpanLine& line,
                    const TextSlot& slot, float size_pt, float x, float measure, float baseline,
                    bool justify);

// A heading of styled runs set from the flow's baseline, half a base size below it, line by
// line: a line that does not fit above the bottom margin and the notes' reserve goes to a new
// page, its index references are recorded where it stands, and it is aligned on that page's
// margins. The baseline is left a quarter of a base size below the last line.
void draw_heading_runs(PageFlow& flow, const TextMeasurer& measurer, const model::StyleProfile& profile,
                       std::uint8_t level, const std::vector<model::TextRun>& runs,
                       const std::string& alignment);

// A text frame drawn inside its clip rectangle; a frame whose text did not fit is recorded
// under the page number.
void draw_page_text_frame(LayoutCanvas& canvas, const TextMeasurer& measurer, const PageTextFrame& frame,
                          float page_width, float page_height, std::uint32_t page_number,
                          FrameOverflows& overflows);

}  // namespace sorvel::domain
