// Short texts fitted to a width with the export's fonts: greedy word wrapping (captions,
// labels), shortening with an ellipsis, and the spine text of the cover wrap.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/pdf/emission.hpp"

namespace sorvel::fonts {

// Millimetres: the slot's chosen face shaped with the table's fallbacks, or 0.45 em per
// character when the slot has no set.
float measure_text_width_in_table(const FontTable& table, const FontSlot& slot, FaceStyle face,
                                  std::string_view text, float size_pt);

std::vector<std::string> wrap_text_to_width(const FontTable& table, std::string_view text, float size_pt,
                                            FaceStyle face, const FontSlot& slot, float width_mm,
                                            bool apply_tracking, float tracking_em);

// The text wrapped at its white space to `width_mm`, each line measured whole by `measure` (the
// caller's size, slot, face, tracking and small capitals); a width of 0 or less gives the text as
// one line, an empty text none.
std::vector<std::string> wrap_styled_text_lines(std::string_view text, float width_mm,
                                                const std::function<float(std::string_view)>& measure);

// The text, or its longest prefix (trailing white space removed) followed by "…" that fits;
// empty when not even "…" fits.
std::string fit_text_with_ellipsis(const FontTable& table, const FontSlot& slot, FaceStyle face,
                                   std::string_view text, float size_pt, float max_mm);

struct SpineTextItem {
  std::string role;  // "title" or "author"
  std::string text;
  bool bold = false;
  float size_pt = 0;
  double center_x_in = 0, start_y_in = 0, length_in = 0;
};

// The title (Heading slot, bold) and author (Body slot, regular) fitted along the spine's text
// box (inches), running from top to bottom.
std::vector<SpineTextItem> layout_spine_text(const FontTable& table, double x_in, double y_in, double w_in,
                                             double h_in, std::string_view title, std::string_view author);

// Writes one item rotated by 270 degrees in the slot's font (`font_ref_for_face`), bold or regular.
void emit_spine_text(DocumentFonts& fonts, pdfwriter::PdfLayerRef layer, const FontTable& table,
                     const FontSlot& slot, bool bold, std::string_view text, float size_pt,
                     double center_x_in, double start_y_in);

}  // namespace sorvel::fonts
