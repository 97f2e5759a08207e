// A text frame of the page design: a box of styled text at a fixed place on the page, filled
// line by line and cut at its bottom. Planned here as geometry; the drawing follows the plan.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/story/parts.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::domain {

// A text frame set in a box of its own on a page (a page design's frame, or a block placed where
// the flow reaches it): its id, runs and layer name, the box as fractions of the page, the text
// size and the inset from the box edges in points.
struct PageTextFrame {
  std::string id;
  std::vector<model::TextRun> runs;
  std::string layer;
  float x = 0;  // fractions of the page, y from the top
  float y = 0;
  float width = 0;
  float height = 0;
  float size = 10;    // points
  float padding = 0;  // points
};

// The clip rectangle in points, as the "re" operator takes it (y grows upwards).
struct FrameClip {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct FrameLine {
  SpanLine spans;
  std::vector<float> x;  // where each span starts, mm
  float baseline = 0;    // mm
  float size = 0;        // the line's tallest size, points
};

struct TextFrameLayout {
  FrameClip clip;
  std::vector<FrameLine> lines;
  bool overflowed = false;
};

// Frames whose text did not fit, by page number; a frame is listed once per page.
using FrameOverflows = std::map<std::uint32_t, std::vector<std::string>>;
void record_frame_overflow(FrameOverflows& overflows, std::uint32_t page, const std::string& id);

// The runs cut at line feeds (k line feeds give k + 1 lines); a line between two line feeds in a
// row, like the one line of no runs at all, has no runs.
std::vector<std::vector<model::TextRun>> split_text_lines(const std::vector<model::TextRun>& runs);

// Width of a span's text as frames measure it: small capitals as plain text.
float frame_text_width(const TextMeasurer& measurer, const StyledSpan& span, std::string_view text, float size);

TextFrameLayout layout_text_frame(const TextMeasurer& measurer, const PageTextFrame& frame, float page_width,
                                  float page_height);

}  // namespace sorvel::domain
