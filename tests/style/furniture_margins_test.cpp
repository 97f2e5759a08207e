// The margins a book printed with bleed needs for its running head and folio to stay inside the
// printer's safe area, 3/8 inch inside the trim.
#include <gtest/gtest.h>

#include <functional>

#include "src/domain/style/page_design.hpp"

namespace sorvel::domain {
namespace {

TEST(FurnitureSafeMargins, TheFurnitureWidensTooSmallMarginsUnderBleed) {
  // Lengths are in millimetres: s is 11 points (about 3.88), o is 0.8 of that (about 3.10), and
  // the inset is 3.175 of bleed plus 9.525 of safe area, 12.7 in total. The margin set by the book
  // is 6.35 plus bleed, 9.525.
  const float s = 11 * 0.35277778f, o = 0.8f * s, bleed = 3.175f, inset = bleed + 9.525f;
  const float own = 0.25f * 25.4f + bleed;  // a quarter inch: too little for any furniture
  struct Case {
    const char* name;
    std::function<void(model::PrintExportSettings&, model::StyleProfile&)> adjust;
    float bleed;
    float top, bottom;
  };
  // With head and folio under bleed the top needs 3.88 + 12.7 + 2 + 3.10 + 2, about 23.69, and the
  // foot about 20.44. Switching off the rules takes 2 from the top and 0.85 of o from the foot. A
  // side without furniture keeps the book's own margin, as the foot does once the folio moves up.
  const std::vector<Case> cases = {
      {"no bleed leaves the margins", [](auto& p, auto&) { p.include_running_headers = true; }, 0,
       own - bleed, own - bleed},
      {"head and folio at the foot", [](auto& p, auto&) { p.include_running_headers = true; }, bleed,
       s + inset + 2 + o + 2, inset + o + 0.85f * o + 2},
      {"no furniture at all",
       [](auto& p, auto&) {
         p.include_running_headers = false;
         p.include_page_numbers = false;
       },
       bleed, own, own},
      {"the style's rules off",
       [](auto& p, auto& style) {
         p.include_running_headers = true;
         style.page_furniture = model::PageFurnitureStyle{};
         style.page_furniture->header_rule = false;
         style.page_furniture->footer_rule = false;
       },
       bleed, s + inset + o + 2, inset + o + 2},
      {"folio at the top with the head",
       [](auto& p, auto&) {
         p.include_running_headers = true;
         p.page_number_position = "top_outside";
       },
       bleed, s + inset + (2 + o) + (2 + 4 + o) + 2, own},
      {"the style moves the folio to the top, without heads",
       [](auto& p, auto& style) {
         style.page_furniture = model::PageFurnitureStyle{};
         style.page_furniture->page_number_position = "top_outside";
         p.include_running_headers = false;
       },
       bleed, s + inset + (4 + o) + 2, own},
  };
  for (const auto& c : cases) {
    model::PrintExportSettings print = model::default_print_export_settings();
    // A quarter inch on both sides, matching the value that `own` was worked out from.
    print.page_settings.margin_top_in = print.page_settings.margin_bottom_in = 0.25f;
    model::StyleProfile style;
    style.typography.base_font_size_pt = 11;
    // Runs after the shared setup, so a case changes just what it names.
    c.adjust(print, style);
    const auto margins = furniture_safe_margins(style, print, c.bleed);
    // The tolerance is a thousandth of a millimetre, enough for float sums taken in a different
    // order.
    EXPECT_NEAR(margins.top_mm, c.top, 1e-3) << c.name;
    EXPECT_NEAR(margins.bottom_mm, c.bottom, 1e-3) << c.name;
  }
}

TEST(FurnitureSafeMargins, RoomyMarginsStayAsTheyAre) {
  model::PrintExportSettings print = model::default_print_export_settings();  // 7/8 inch
  print.include_running_headers = true;
  model::StyleProfile style;
  style.typography.base_font_size_pt = 11;
  const auto margins = furniture_safe_margins(style, print, 3.175f);
  // 22.225 plus 3.175 of bleed makes 25.4, more than the roughly 23.69 and 20.44 the same
  // furniture needs at this type size, so neither margin grows.
  EXPECT_FLOAT_EQ(margins.top_mm, 0.875f * 25.4f + 3.175f);
  EXPECT_FLOAT_EQ(margins.bottom_mm, 0.875f * 25.4f + 3.175f);
}

}  // namespace
}  // namespace sorvel::domain
