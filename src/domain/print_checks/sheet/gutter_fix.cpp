/*
 * Compares the inside and outside margins of two page settings with the printer's minimums for a
 * page count and bleed, and raises those that fall short.
 */
#include "src/domain/print_checks/sheet/gutter_fix.hpp"

#include "src/domain/print_checks/rates/print_rates.hpp"

namespace sorvel::domain {

namespace {

bool raise_to(float& margin, double minimum) {
  if (margin_meets(margin, minimum)) return false;
  margin = static_cast<float>(minimum);
  return true;
}

}  // namespace

// A book without a bleed setting counts as printed without bleed.
bool print_bleed_on(const model::Book& book) {
  const auto& bleed = book.export_settings.print.bleed;
  return bleed && bleed->enabled;
}

Result<bool> raise_margins_for_print(model::Book& book, std::uint32_t page_count) {
  model::StyleProfile* active = nullptr;
  for (auto& profile : book.style_profiles) {
    if (profile.id == book.active_style_profile_id) {
      active = &profile;
      break;
    }
  }
  // Fails before any margin is touched, so an error leaves the book as it was.
  if (!active) return make_error("No style profiles defined in this book");
  auto minimums = gutter_minimums(page_count, print_bleed_on(book));
  bool changed = false;
  for (model::PageSettings* page : {&active->page_settings, &book.export_settings.print.page_settings}) {
    // The compound assignment does not short-circuit, so the remaining margins are still raised
    // after a first change.
    changed |= raise_to(page->margin_inside_in, minimums.inside_in);
    changed |= raise_to(page->margin_outside_in, minimums.outside_in);
  }
  return changed;
}

}  // namespace sorvel::domain
