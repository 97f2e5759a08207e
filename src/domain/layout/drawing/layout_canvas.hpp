// Drawing laid-out text on the current PDF layer. The composition stage owns the document and
// the page; it hands the layout a canvas: the export's faces registered in the document, the
// font table, the layer drawn on and the default text colour. Lengths are millimetres from the
// page's lower-left corner, sizes points.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pdfwriter/layer_drawing.hpp"
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/pdf/emission.hpp"

namespace sorvel::domain {

struct LayoutCanvas {
  fonts::DocumentFonts& fonts;
  const fonts::FontTable& table;
  pdfwriter::PdfLayerRef layer;
  SpanColour text_colour{0, 0, 0};
  // Multiplies small-capital widths per character, as the profile's tracking (em) says.
  std::optional<float> small_caps_tracking_em = std::nullopt;

  pdfwriter::PdfLayer* layer_record() const { return pdfwriter::layer_record(fonts.document(), layer); }
};

// Sets text in the slot's face at (x, y): the loaded set's face shaped with the table's
// fallbacks, or the standard Times face of the same style when the slot has no set.
void draw_text_at(LayoutCanvas& canvas, const fonts::FontSlot& slot, std::uint8_t face, std::string_view text,
                  float size_pt, float x, float y, const fonts::EmitOptions& options = {});

// Text in small capitals at (x, y) in the slot's face: with `native`, the face's own small
// capitals (the feature on); else lower-case letters set as capitals at 0.8 of the size.
// `tracking_em` (already clamped) spaces the letters. Returns the x where the text ends.
float draw_small_caps_text(LayoutCanvas& canvas, const fonts::FontSlot& slot, std::uint8_t face,
                           std::string_view text, float size_pt, float x, float y, float tracking_em,
                           bool native);

// Width as draw_text_at sets it: 0.45 em per character when the slot has no set.
float text_width_in_slot(const fonts::FontTable& table, const fonts::FontSlot& slot, std::uint8_t face,
                         std::string_view text, float size_pt);

// One span with its left edge at x on the baseline: its own slot, scale, raised or lowered
// smaller size for superscript and subscript, small capitals, colour, underline and
// strike-through. A span with its space after draws the blank too.
void draw_text_span(LayoutCanvas& canvas, const TextMeasurer& measurer, const StyledSpan& span,
                    const TextSlot& line_slot, float size_pt, float x, float baseline);

// Where a span's underline lies below its baseline and how thick it is (mm): the face's own
// underline metrics when it has them (thickness above 0), else 0.12 em and 0.055 em, the em
// that of the span's size (0.65 of it for superscript and subscript, times its own scale).
struct UnderlineMetrics {
  float position = 0;
  float thickness = 0;
};
UnderlineMetrics span_underline_metrics(const fonts::FontTable& table, const StyledSpan& span,
                                        const TextSlot& line_slot, float size_pt);

// The span's underline and strike-through across its own text (no following space), `y` the
// span's raised or lowered baseline; the face's underline metrics where it has them.
void draw_span_rules(LayoutCanvas& canvas, const TextMeasurer& measurer, const StyledSpan& span,
                     const TextSlot& line_slot, float size_pt, float x, float y);

// Spans of one line, each at its own x (as the layouts place them).
void draw_placed_spans(LayoutCanvas& canvas, const TextMeasurer& measurer, const SpanLine& spans,
                       const std::vector<float>& x, const TextSlot& line_slot, float size_pt, float baseline);

// A filled rectangle in the colour; nothing when its width or height is not above zero.
void draw_filled_rect(LayoutCanvas& canvas, float x, float y, float width, float height, SpanColour colour);
// The same in the fill colour in force, which is left as it stands (a colour set for the running
// text stays on for what follows).
void draw_filled_rect(LayoutCanvas& canvas, float x, float y, float width, float height);

// A stroked horizontal line from x0 to x1 at y, `width_pt` thick.
void draw_horizontal_rule(LayoutCanvas& canvas, float x0, float x1, float y, float width_pt,
                          SpanColour colour);

}  // namespace sorvel::domain
