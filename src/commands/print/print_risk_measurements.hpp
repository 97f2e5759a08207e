// The measuring stage of the print-risk report: the book composed once as for PDF export, with
// the print-risk collector installed on this thread.
#pragma once

#include <cstdint>
#include <string>

#include "json/result.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::commands {

struct PrintRiskMeasurements {
  std::uint32_t page_count = 0;          // pages of the composed interior
  model::PageSettings page_settings;     // as the composition set them
  bool bleed = false;                    // the composition printed with bleed
  domain::PrintRiskCollector collected;  // copies of the collector's four lists
};

// The measurements, or the composition's error text unchanged.
Result<PrintRiskMeasurements> collect_print_risk_measurements(const persistence::LoadedProject& project,
                                                              const std::string& project_path);

}  // namespace sorvel::commands
