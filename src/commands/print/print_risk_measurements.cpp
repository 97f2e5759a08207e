/*
 * Composes the book between installing and taking back the print-risk collector, then joins the
 * run's page facts and the collected samples in one result.
 */
#include "src/commands/print/print_risk_measurements.hpp"

#include "src/commands/print/compose_recording.hpp"

namespace sorvel::commands {

namespace d = sorvel::domain;

Result<PrintRiskMeasurements> collect_print_risk_measurements(const persistence::LoadedProject& project,
                                                              const std::string& project_path) {
  const model::Book& book = project.book;
  auto [run, collector] = compose_recording(
      book, project_path, [] { d::begin_print_risk_measurement(); }, [] { return d::take_print_risk_collector(); });
  if (!run) return std::move(run).take_error();
  PrintRiskMeasurements measured;
  measured.page_count = run->page_count;
  measured.page_settings = run->page_settings;
  measured.bleed = run->bleed;
  // With no collector the lists stay empty, and the caller still gets the page facts.
  if (collector) measured.collected = *collector;
  return measured;
}

}  // namespace sorvel::commands
