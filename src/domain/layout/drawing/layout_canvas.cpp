/*
 * Puts text, small capitals, rules and filled boxes on a PDF layer, taking positions in
 * millimetres and font sizes in points. A styled span is resolved to a slot, size and baseline,
 * drawn through the shaped or the standard font path, and then given its underline and
 * strikethrough. Fill colour is state that stays on the layer, so code that changes it for one
 * item sets it back to the canvas's text colour. Without a layer record nothing is drawn and no
 * error is raised.
 */
#include "src/domain/layout/drawing/layout_canvas.hpp"

#include <cmath>

#include "pdfwriter/fonts/pdf_fonts.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::domain {

namespace pw = pdfwriter;

namespace {

pw::RgbColor rgb(SpanColour c) { return {c.r, c.g, c.b}; }

// Text in a standard font, unshaped: what a slot without a loaded set is set in.
void draw_in_standard_face(pw::PdfLayer& layer, pw::PdfDocument& document, const pw::PdfFontRef& font,
                           std::string_view text, float size_pt, float x, float y,
                           float character_spacing_pt) {
  pw::layer_add_operation(layer, "BT");
  pw::layer_add_operation(layer, "Tf", {pw::pdf_name(font.resource_name), static_cast<double>(size_pt)});
  // Character spacing is text state, which outlives the text object: it is set back at once.
  if (character_spacing_pt != 0)
    pw::layer_add_operation(layer, "Tc", {static_cast<double>(character_spacing_pt)});
  // Font, spacing and position all have to be set before Tj, which paints with the state it finds.
  pw::layer_set_text_matrix(layer, pw::mm_to_pt(x), pw::mm_to_pt(y));
  pw::layer_add_operation(layer, "Tj", {pw::encode_text_for_font(document, font, text)});
  if (character_spacing_pt != 0) pw::layer_add_operation(layer, "Tc", {0.0});
  pw::layer_add_operation(layer, "ET");
}

}  // namespace

float text_width_in_slot(const fonts::FontTable& table, const fonts::FontSlot& slot, std::uint8_t face,
                         std::string_view text, float size_pt) {
  const fonts::FontSet* set = font_set_for_slot(table, slot);
  // With no loaded set the width is an estimate: ten characters at 12 pt count as 54 pt, converted
  // to millimetres.
  if (set == nullptr) return size_pt * 0.45f * mm_per_point * static_cast<float>(count_characters(text));
  // Only the two low bits of face choose the style; higher bits are ignored.
  return fonts::measure_shaped_text(set->face_for(static_cast<fonts::FaceStyle>(face & 3)),
                                    table.fallback_faces, text, size_pt, false, table.figure_flags);
}

void draw_text_at(LayoutCanvas& canvas, const fonts::FontSlot& slot, std::uint8_t face, std::string_view text,
                  float size_pt, float x, float y, const fonts::EmitOptions& options) {
  pw::PdfLayer* layer = canvas.layer_record();
  if (layer == nullptr || text.empty()) return;
  const fonts::LoadedFace* shaped = nullptr;
  auto font = fonts::font_ref_for_face(canvas.fonts, &canvas.table, slot,
                                       static_cast<fonts::FaceStyle>(face & 3), &shaped);
  // A loaded face is shaped, with the fallback faces at hand; otherwise the standard font is used
  // if there is one. With neither, the text is left out.
  if (shaped) {
    fonts::EmitOptions with_figures = options;
    // The table's figure flags are added to the caller's because text_width_in_slot measures with
    // them; without this, drawn and measured widths could differ.
    with_figures.figure_flags |= canvas.table.figure_flags;
    fonts::emit_shaped_text(canvas.fonts, canvas.layer, *shaped, canvas.table.fallback_faces, text, size_pt,
                            x, y, with_figures);
  } else if (font) {
    draw_in_standard_face(*layer, canvas.fonts.document(), *font, text, size_pt, x, y,
                          options.character_spacing_pt);
  }
}

// Returns the x where the text ends, so a caller can go on from there. Either the font's own small
// capitals are used in one piece, or they are imitated by drawing the lower-case runs smaller.
float draw_small_caps_text(LayoutCanvas& canvas, const fonts::FontSlot& slot, std::uint8_t face,
                           std::string_view text, float size_pt, float x, float y, float tracking_em,
                           bool native) {
  fonts::EmitOptions options;
  options.character_spacing_pt = tracking_em * size_pt;
  // The tracking in millimetres, for moving x; the options above carry the same amount in points.
  // Both follow the full size, so reduced runs are spaced as widely as the capitals.
  const float letter_space = tracking_em * size_pt * mm_per_point;
  const fonts::FontSet* set = font_set_for_slot(canvas.table, slot);
  // The font's own small capitals need a loaded set to measure with, so a slot without one is
  // imitated even when native is true.
  if (native && set != nullptr) {
    options.small_caps = true;
    draw_text_at(canvas, slot, face, text, size_pt, x, y, options);
    return x +
           fonts::measure_shaped_text(set->face_for(static_cast<fonts::FaceStyle>(face & 3)),
                                      canvas.table.fallback_faces, text, size_pt, true, canvas.table.figure_flags) +
           letter_space * static_cast<float>(count_characters(text));
  }
  for (const SmallCapsRun& run : split_small_caps_runs(text)) {
    // At 10 pt a lower-case run is set at 8 pt, on the same baseline as the capitals.
    const float size = run.lower ? size_pt * 0.8f : size_pt;
    draw_text_at(canvas, slot, face, run.text, size, x, y, options);
    // The next run starts past this one's tracking too, as the emitter spaces it: once per
    // spacing unit (an emoji or a Bengali cluster is one).
    x += text_width_in_slot(canvas.table, slot, face, run.text, size) +
         letter_space * static_cast<float>(fonts::count_spacing_units(run.text));
  }
  return x;
}

namespace {

// The point given is the lower-left corner, as y grows upwards.
void fill_rect_polygon(pw::PdfLayer& layer, float x, float y, float width, float height) {
  pw::layer_add_polygon(layer,
                        {{{pw::mm_to_pt(x), pw::mm_to_pt(y)},
                          {pw::mm_to_pt(x + width), pw::mm_to_pt(y)},
                          {pw::mm_to_pt(x + width), pw::mm_to_pt(y + height)},
                          {pw::mm_to_pt(x), pw::mm_to_pt(y + height)}}},
                        pw::PaintMode::fill, pw::WindingRule::non_zero);
}

}  // namespace

void draw_filled_rect(LayoutCanvas& canvas, float x, float y, float width, float height, SpanColour colour) {
  // Written as a negation so that a NaN size is turned away along with zero and negative ones.
  if (!(width > 0) || !(height > 0)) return;
  pw::PdfLayer* layer = canvas.layer_record();
  if (layer == nullptr) return;
  pw::layer_set_color(*layer, pw::PaintTarget::fill, rgb(colour));
  fill_rect_polygon(*layer, x, y, width, height);
  // Text is painted with the fill colour too, so leaving the box's colour set would tint whatever
  // is drawn next.
  pw::layer_set_color(*layer, pw::PaintTarget::fill, rgb(canvas.text_colour));
}

// Paints in whatever fill colour the layer has at that moment; a caller that needs a certain
// colour must set it first or use the other overload.
void draw_filled_rect(LayoutCanvas& canvas, float x, float y, float width, float height) {
  if (!(width > 0) || !(height > 0)) return;
  pw::PdfLayer* layer = canvas.layer_record();
  if (layer == nullptr) return;
  fill_rect_polygon(*layer, x, y, width, height);
}

void draw_horizontal_rule(LayoutCanvas& canvas, float x0, float x1, float y, float width_pt,
                          SpanColour colour) {
  pw::PdfLayer* layer = canvas.layer_record();
  if (layer == nullptr) return;
  // Sets the outline colour and line width and leaves them set. The fill colour is untouched, so
  // following text is not affected.
  pw::layer_set_color(*layer, pw::PaintTarget::outline, rgb(colour));
  pw::layer_add_operation(*layer, "w", {static_cast<double>(width_pt)});
  pw::layer_add_line(*layer, {{pw::mm_to_pt(x0), pw::mm_to_pt(y)}, {pw::mm_to_pt(x1), pw::mm_to_pt(y)}});
}

UnderlineMetrics span_underline_metrics(const fonts::FontTable& table, const StyledSpan& span,
                                        const TextSlot& line_slot, float size_pt) {
  // The size the span is really drawn at: a superscript at 10 pt with scale 1 is 6.5 pt. It has to
  // agree with the size draw_text_span works out, or the rules would not suit the letters.
  const float l = ((span.superscript || span.subscript) ? size_pt * 0.65f : size_pt) * span.scale;
  const fonts::FontSlot font_slot = font_slot_for(effective_slot(span, line_slot));
  const float em = l * mm_per_point;
  // Defaults for when there is no loaded set or its face gives no thickness: at 10 pt about 0.42
  // mm below the baseline and 0.19 mm thick.
  UnderlineMetrics metrics{0.12f * em, 0.055f * em};
  if (const fonts::FontSet* set = font_set_for_slot(table, font_slot)) {
    const auto& face = set->face_for(static_cast<fonts::FaceStyle>(span.face & 3));
    const auto& m = fonts::resolve_face_metrics(face);
    if (m.underline_thickness > 0) {
      // A face that reports zero units per em is read as having 1000, which avoids a division by
      // zero.
      const float unit = em / static_cast<float>(m.units_per_em ? m.units_per_em : 1000);
      // Fonts give the position as negative below the baseline; here it is a distance downwards,
      // so the sign is turned. A value of -100 in 1000 units becomes 0.1 em.
      metrics.position = -static_cast<float>(m.underline_position) * unit;
      metrics.thickness = static_cast<float>(m.underline_thickness) * unit;
    }
  }
  return metrics;
}

// Here y is the baseline the letters were set on, already raised or lowered, so an underline stays
// with a superscript.
void draw_span_rules(LayoutCanvas& canvas, const TextMeasurer& measurer, const StyledSpan& span,
                     const TextSlot& line_slot, float size_pt, float x, float y) {
  if (!span.underline && !span.strikethrough) return;
  const float em = ((span.superscript || span.subscript) ? size_pt * 0.65f : size_pt) * span.scale * mm_per_point;
  const float w = measure_span_width(measurer, span, line_slot, size_pt);
  const UnderlineMetrics metrics = span_underline_metrics(canvas.table, span, line_slot, size_pt);
  const SpanColour band = span.colour.value_or(canvas.text_colour);
  // Each box puts the fill back to the text colour, so the span's colour is passed to both.
  if (span.underline) draw_filled_rect(canvas, x, y - metrics.position, w, metrics.thickness, band);
  // Drawn 0.26 em above the baseline with the underline's thickness, so the two match when a span
  // has both.
  if (span.strikethrough) draw_filled_rect(canvas, x, y + 0.26f * em, w, metrics.thickness, band);
}

// Plain spans take the short path and go straight to draw_text_at; a font override or a style flag
// leads through the steps for size, baseline, small capitals and rules.
void draw_text_span(LayoutCanvas& canvas, const TextMeasurer& measurer, const StyledSpan& span,
                    const TextSlot& line_slot, float size_pt, float x, float baseline) {
  std::string text = span.text;
  if (span.space_after) text += ' ';
  if (span.colour) {
    pw::PdfLayer* layer = canvas.layer_record();
    if (layer == nullptr) return;
    // Set before any text operation, as glyphs take the fill colour in force when they are
    // painted.
    pw::layer_set_color(*layer, pw::PaintTarget::fill, rgb(*span.colour));
  }

  const TextSlot slot = effective_slot(span, line_slot);
  const fonts::FontSlot font_slot = font_slot_for(slot);
  if (!span.font_override && !span.any_style_flag()) {
    draw_text_at(canvas, font_slot, span.face, text, size_pt * span.scale, x, baseline);
  } else {
    const float s = (span.superscript || span.subscript) ? size_pt * 0.65f : size_pt;
    const float l = s * span.scale;
    float y = baseline;
    if (span.superscript) {
      // The shift follows the reduced size: at 10 pt the text is 6.5 pt and rises 0.33 of that,
      // about 0.76 mm. If both flags are set, superscript wins.
      y = baseline + 0.33f * l * mm_per_point;
    } else if (span.subscript) {
      y = baseline - 0.18f * l * mm_per_point;
    }
    if (span.small_caps) {
      float tracking = 0;
      // Tracking that is infinite or NaN is ignored and stays 0; other values are clamped before
      // use.
      if (auto t = canvas.small_caps_tracking_em; t && std::isfinite(*t)) tracking = clamp_tracking_em(*t);
      const bool native =
          fonts::face_has_small_caps(canvas.table, font_slot, static_cast<fonts::FaceStyle>(span.face & 3));
      draw_small_caps_text(canvas, font_slot, span.face, text, l, x, y, tracking, native);
    } else {
      draw_text_at(canvas, font_slot, span.face, text, l, x, y);
    }
    // Comes after the text, so a strikethrough lies over the letters.
    draw_span_rules(canvas, measurer, span, line_slot, size_pt, x, y);
  }
  // Spans without a colour of their own rely on finding the text colour in force, so it is
  // restored here.
  if (span.colour) {
    if (pw::PdfLayer* after = canvas.layer_record())
      pw::layer_set_color(*after, pw::PaintTarget::fill, rgb(canvas.text_colour));
  }
}

void draw_placed_spans(LayoutCanvas& canvas, const TextMeasurer& measurer, const SpanLine& spans,
                       const std::vector<float>& x, const TextSlot& line_slot, float size_pt,
                       float baseline) {
  // Stops at the shorter list: five spans with three positions draw three.
  for (std::size_t i = 0; i < spans.size() && i < x.size(); ++i)
    draw_text_span(canvas, measurer, spans[i], line_slot, size_pt, x[i], baseline);
}

}  // namespace sorvel::domain
