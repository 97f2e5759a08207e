/*
 * Paints a module grid into the current layer as a white square with the dark modules filled over
 * it, converting millimetres to points on the way.
 */
#include "src/export/print/sections/verification_qr.hpp"

namespace sorvel::print {

namespace {

// (x, y) is the lower left corner, and the corners run in the same direction for every rectangle.
std::vector<pdfwriter::PdfPoint> rect_points(float x, float y, float w, float h) {
  return {{x * pt_per_mm, y * pt_per_mm},
          {(x + w) * pt_per_mm, y * pt_per_mm},
          {(x + w) * pt_per_mm, (y + h) * pt_per_mm},
          {x * pt_per_mm, (y + h) * pt_per_mm}};
}

}  // namespace

void draw_qr_grid(PdfWriterContext& context, const QrModuleGrid& grid, float left, float top, float side,
                  float run_overlap) {
  namespace pw = sorvel::pdfwriter;
  const std::uint32_t n = grid.width;
  // Four quiet modules on either side make n + 8: a grid of 25 on 19 mm gives modules of about
  // 0.58 mm.
  const float s = side / static_cast<float>(n + 8);
  auto& layer = context.current_layer();
  pw::layer_set_color(layer, pw::PaintTarget::fill, pw::RgbColor{1, 1, 1});
  pw::layer_add_polygon(layer, {rect_points(left, top - side, side, side)}, pw::PaintMode::fill,
                        pw::WindingRule::non_zero);
  pw::layer_set_color(layer, pw::PaintTarget::fill, pw::RgbColor{0, 0, 0});
  std::vector<std::vector<pw::PdfPoint>> dark;
  for (std::uint32_t r = 0; r < n; ++r) {
    std::uint32_t i = 0;
    while (i < n) {
      if (!grid.modules[r * n + i]) {
        ++i;
        continue;
      }
      std::uint32_t j = i;
      while (j < n && grid.modules[r * n + j]) ++j;
      // Five rather than four, because the rectangle starts at the row's lower edge; the overlap
      // then reaches up into the row above.
      dark.push_back(rect_points(left + s * static_cast<float>(i + 4), top - s * static_cast<float>(r + 5),
                                 s * static_cast<float>(j - i), s + run_overlap));
      i = j;
    }
  }
  // With equal directions and the non-zero rule, places where two rows overlap stay filled.
  pw::layer_add_polygon(layer, dark, pw::PaintMode::fill, pw::WindingRule::non_zero);
  pw::layer_set_color(layer, pw::PaintTarget::fill, context.default_color);
}

}  // namespace sorvel::print
