// A heading whose text carries formatting marks, set bold in the heading's slot and size,
// broken at the full text width and aligned line by line. Planned here as geometry; the
// composition stage draws the spans where the plan puts them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/story/parts.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::domain {

// The heading's slot and size from the profile's first rule for its level.
struct HeadingFace {
  TextSlot slot;
  float size = 0;  // points
};
HeadingFace heading_face(const model::StyleProfile& profile, std::uint8_t level);

// The current page as the heading sees it, in mm with y growing upwards.
struct HeadingPage {
  float width = 0;
  float left = 0;          // left edge of the text area
  float right_margin = 0;
  float baseline = 0;          // the current baseline
  float bottom_margin = 0;
  float footnote_reserve = 0;  // kept above the bottom margin for the current page's notes
  float top_baseline = 0;      // the first baseline of a fresh page
};

struct HeadingLine {
  SpanLine spans;  // in visual order, every face bold
  std::vector<float> x;  // where each span starts
  float width = 0;
  float baseline = 0;
  bool new_page_before = false;
};

struct HeadingLayout {
  HeadingFace face;
  std::vector<HeadingLine> lines;
  float baseline_after = 0;
  float line_advance = 0;  // mm from one baseline to the next
};

// Where a line of the width starts on a page: at the text area's left edge for "left", ending at
// the right margin for "right", else centred on the whole page width (not on the text area).
float heading_line_start(const std::string& alignment, float page_width, float left, float right_margin,
                         float width);

// `alignment` is "left", "right" or anything else, which centres each line on the page.
// `line_spacing` is the writer's line-spacing factor.
HeadingLayout layout_styled_heading(const TextMeasurer& measurer, const model::StyleProfile& profile,
                                    std::uint8_t level, const std::vector<model::TextRun>& runs,
                                    const std::string& alignment, const HeadingPage& page,
                                    float line_spacing = 1);

}  // namespace sorvel::domain
