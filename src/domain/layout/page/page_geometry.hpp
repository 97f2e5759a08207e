// The page the typesetter sets on, in millimetres, from the book's print page settings: a trim,
// margins or a bleed that is zero where it must not be, negative or not a number is refused
// with a sentence before any page is made.
#pragma once

#include <optional>

#include "json/result.hpp"
#include "model/style/export_settings.hpp"

namespace sorvel::domain {

struct PageGeometry {
  // The trim in double, from the exact inches, so that a named size's page box is exact.
  double trim_width_mm = 0;
  double trim_height_mm = 0;
  float margin_top_mm = 0;
  float margin_bottom_mm = 0;
  float margin_inside_mm = 0;
  float margin_outside_mm = 0;
  float bleed_mm = 0;

  float text_width_mm() const {
    return static_cast<float>(trim_width_mm) - margin_inside_mm - margin_outside_mm;
  }
  float text_height_mm() const {
    return static_cast<float>(trim_height_mm) - margin_top_mm - margin_bottom_mm;
  }
};

Result<PageGeometry> page_geometry_from_settings(const model::PageSettings& page,
                                                 const std::optional<model::BleedSettings>& bleed);

}  // namespace sorvel::domain
