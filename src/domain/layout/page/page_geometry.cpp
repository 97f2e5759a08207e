#include "src/domain/layout/page/page_geometry.hpp"

#include <cmath>

namespace sorvel::domain {

namespace {

constexpr float mm_per_inch = 25.4f;

}  // namespace

Result<PageGeometry> page_geometry_from_settings(const model::PageSettings& page,
                                                 const std::optional<model::BleedSettings>& bleed) {
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  auto not_negative = [](float v) { return std::isfinite(v) && v >= 0; };
  if (!positive(page.trim_width_in) || !positive(page.trim_height_in)) {
    return make_error(
        "The trim size must be a positive number of inches in both directions to set the pages.");
  }
  if (!not_negative(page.margin_top_in) || !not_negative(page.margin_bottom_in) ||
      !not_negative(page.margin_inside_in) || !not_negative(page.margin_outside_in)) {
    return make_error("The page margins must be zero or a positive number of inches to set the pages.");
  }
  PageGeometry g;
  g.trim_width_mm = static_cast<double>(page.trim_width_in) * 25.4;
  g.trim_height_mm = static_cast<double>(page.trim_height_in) * 25.4;
  g.margin_top_mm = page.margin_top_in * mm_per_inch;
  g.margin_bottom_mm = page.margin_bottom_in * mm_per_inch;
  g.margin_inside_mm = page.margin_inside_in * mm_per_inch;
  g.margin_outside_mm = page.margin_outside_in * mm_per_inch;
  if (!(g.text_width_mm() > 0) || !(g.text_height_mm() > 0)) {
    return make_error("The page margins leave no room for text: make them smaller than the trim size.");
  }
  if (bleed && bleed->enabled) {
    if (!not_negative(bleed->size_mm)) {
      return make_error("The bleed must be zero or a positive number of millimetres to set the pages.");
    }
    g.bleed_mm = bleed->size_mm;
  }
  return g;
}

}  // namespace sorvel::domain
