// Redaction bars: a run of U+2588 (FULL BLOCK) in a redacted story block prints as a solid bar
// as tall as the type and exactly as wide as the hidden characters, never as glyphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/domain/layout/drawing/layout_canvas.hpp"

namespace sorvel::domain {

struct TextSegment {
  bool redacted = false;
  std::string text;
  bool operator==(const TextSegment&) const = default;
};

// The text cut into runs of U+2588 and runs of other characters, in order.
std::vector<TextSegment> split_redacted_runs(std::string_view text);

// Where a bar of type at `size_pt` stands, in millimetres: its height and its bottom relative
// to the baseline. The face's ascender to its descender; 1 em from 0.2 em below the baseline
// when the face gives no usable metrics (or there is none).
struct RedactionBar {
  float height = 0;
  float bottom = 0;
};
RedactionBar redaction_bar(const fonts::LoadedFace* face, float size_pt);

// One span with its left edge at x on the baseline. With redaction on and a U+2588 in its text,
// the blocked runs print as bars in the span's colour and the rest in the span's own look
// (slot, size, rise, small capitals, colour); underline and strike-through cover the whole
// span, bars included. Otherwise the span goes to draw_text_span unchanged.
void draw_span_with_redaction(LayoutCanvas& canvas, const TextMeasurer& measurer, const StyledSpan& span,
                              const TextSlot& line_slot, float size_pt, float x, float baseline,
                              bool redaction);

}  // namespace sorvel::domain
