/*
 * Keeps one collector per thread and appends what the composition measures to the collector passed
 * in. Only record_paragraph_lines computes anything: it turns a paragraph's break list into one
 * fragment per page.
 */
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"

#include <utility>

namespace sorvel::domain {

namespace {
thread_local std::shared_ptr<PrintRiskCollector> risk_slot;
}

std::shared_ptr<PrintRiskCollector> begin_print_risk_measurement() {
  auto collector = std::make_shared<PrintRiskCollector>();
  // The pointer is copied, not moved, so the caller's collector stays alive after the slot is
  // emptied or refilled.
  install_print_risk_collector(collector);
  return collector;
}

void install_print_risk_collector(std::shared_ptr<PrintRiskCollector> collector) {
  risk_slot = std::move(collector);
}

std::shared_ptr<PrintRiskCollector> current_print_risk_collector() { return risk_slot; }

std::shared_ptr<PrintRiskCollector> take_print_risk_collector() { return std::exchange(risk_slot, nullptr); }

void record_image_placement(PrintRiskCollector& collector, ImagePlacementRecord record) {
  collector.images.push_back(std::move(record));
}

void record_hairline(PrintRiskCollector& collector, std::string subject, double width_pt,
                     std::uint32_t page) {
  collector.hairlines.push_back({std::move(subject), width_pt, page});
}

// Nine lines from page 10 with breaks {4, 7} give 4 lines on page 10 (first), 3 on page 11 and 2
// on page 12 (last).
void record_paragraph_lines(PrintRiskCollector& collector, std::uint32_t start_page,
                            std::uint32_t total_lines, const std::vector<std::uint32_t>& breaks) {
  if (total_lines == 0) return;
  std::uint32_t page = start_page, previous = 0;
  bool first = true;
  for (std::uint32_t at : breaks) {
    // A break at 0 adds no fragment but still advances the page, so the paragraph's first line is
    // then recorded on the next page.
    if (at > previous) {
      collector.fragments.push_back({at - previous, total_lines, page, first, false});
      first = false;
    }
    ++page;
    previous = at;
  }
  // The subtraction below is unsigned: a break past the end would wrap it, and one at the end
  // would add an empty fragment.
  if (!breaks.empty() && breaks.back() >= total_lines) return;
  const std::uint32_t before = breaks.empty() ? 0 : breaks.back();
  collector.fragments.push_back({total_lines - before, total_lines, page, first, true});
}

void record_bleed_page(PrintRiskCollector& collector, std::uint32_t page) {
  collector.bleed_pages.push_back(page);
}

void record_unreadable_picture(PrintRiskCollector& collector, std::string asset_id, std::uint32_t page,
                               std::string reason) {
  collector.unreadable_pictures.push_back({std::move(asset_id), page, std::move(reason)});
}

}  // namespace sorvel::domain
