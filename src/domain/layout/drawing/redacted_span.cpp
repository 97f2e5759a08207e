/*
 * Draws a span whose text may hold blocked-out characters by cutting it into runs, painting a
 * rectangle for each blocked run and sending the others to the ordinary span drawing. Both kinds
 * advance by the width measured for their text, so bars take the room the characters would have
 * had.
 */
#include "src/domain/layout/drawing/redacted_span.hpp"

#include "src/domain/layout/measuring/font_table_measurer.hpp"

namespace sorvel::domain {

namespace {

constexpr std::string_view kFullBlock = "\xE2\x96\x88";

}  // namespace

// Joined in order, the segments give back the input: two letters, two blocks and a letter make
// three segments. Matching bytes cannot cut a character in valid UTF-8, and empty text gives no
// segments.
std::vector<TextSegment> split_redacted_runs(std::string_view text) {
  std::vector<TextSegment> segments;
  std::size_t at = 0;
  while (at < text.size()) {
    const bool redacted = text.substr(at, kFullBlock.size()) == kFullBlock;
    std::size_t end = at;
    if (redacted) {
      while (text.substr(end, kFullBlock.size()) == kFullBlock) end += kFullBlock.size();
    } else {
      end = text.find(kFullBlock, at);
      if (end == std::string_view::npos) end = text.size();
    }
    segments.push_back({redacted, std::string(text.substr(at, end - at))});
    at = end;
  }
  return segments;
}

RedactionBar redaction_bar(const fonts::LoadedFace* face, float size_pt) {
  RedactionBar bar{size_pt * mm_per_point, -0.2f * size_pt * mm_per_point};
  if (face == nullptr) return bar;
  const auto& metrics = fonts::resolve_face_metrics(*face);
  if (metrics.ascender > metrics.descender && metrics.units_per_em > 0) {
    // Font units to millimetres. With 1000 units per em, ascender 800 and descender -200, 10 pt
    // type gets a bar 10 pt high starting 2 pt below the baseline, both converted to mm.
    const float scale = mm_per_point * size_pt / static_cast<float>(metrics.units_per_em);
    bar.height = static_cast<float>(metrics.ascender - metrics.descender) * scale;
    bar.bottom = static_cast<float>(metrics.descender) * scale;
  }
  return bar;
}

void draw_span_with_redaction(LayoutCanvas& canvas, const TextMeasurer& measurer, const StyledSpan& span,
                              const TextSlot& line_slot, float size_pt, float x, float baseline,
                              bool redaction) {
  if (!redaction || span.text.find(kFullBlock) == std::string::npos) {
    draw_text_span(canvas, measurer, span, line_slot, size_pt, x, baseline);
    return;
  }
  // Bars and rules need the reduced size and shifted baseline worked out here: a 10 pt superscript
  // at scale 1 has h 6.5 and rises 2.145 pt. Text pieces are passed the original size and
  // baseline, since draw_text_span applies the shift itself.
  const float h = ((span.superscript || span.subscript) ? size_pt * 0.65f : size_pt) * span.scale;
  const float y = span.superscript ? baseline + 0.33f * h * mm_per_point
                  : span.subscript ? baseline - 0.18f * h * mm_per_point
                                   : baseline;
  const fonts::FontSet* set = font_set_for_slot(canvas.table, font_slot_for(effective_slot(span, line_slot)));
  const RedactionBar bar =
      redaction_bar(set ? &set->face_for(static_cast<fonts::FaceStyle>(span.face & 3)) : nullptr, h);

  // Each piece keeps the span's look; the rules are drawn once, across the whole span.
  StyledSpan piece = span;
  // The following blank is already part of the text being split, so leaving this on would draw
  // further blanks.
  piece.space_after = false;
  piece.underline = piece.strikethrough = false;
  float at = x;
  for (auto& segment : split_redacted_runs(span.space_after ? span.text + ' ' : span.text)) {
    const float width = measure_span_text(measurer, span, segment.text, line_slot, size_pt);
    if (segment.redacted) {
      // Without a colour of its own, the bar uses the fill colour already in force.
      if (span.colour)
        draw_filled_rect(canvas, at, y + bar.bottom, width, bar.height, *span.colour);
      else
        draw_filled_rect(canvas, at, y + bar.bottom, width, bar.height);
    } else {
      piece.text = std::move(segment.text);
      draw_text_span(canvas, measurer, piece, line_slot, size_pt, at, baseline);
    }
    at += width;
  }
  draw_span_rules(canvas, measurer, span, line_slot, size_pt, x, y);
}

}  // namespace sorvel::domain
