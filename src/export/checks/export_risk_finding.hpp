// The findings the export checks collect before an edition is written (a playlist entry without
// a title, a QR code that leads nowhere): what is wrong, the block it is about and how much it
// matters. Kept apart from the typeset-page findings of the print-risk report, which measure a
// page against a printer's figure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel::exporting::export_risk {

// One byte, as the checks store it: only an error stops an export.
enum class RiskLevel : std::uint8_t { warning = 1, error = 2 };

struct PrintRiskFinding {
  std::string code;       // a stable lower-case rule id joined by hyphens
  std::string message;    // the sentence for the author
  std::string target_id;  // the block the finding is about
  std::uint8_t level = static_cast<std::uint8_t>(RiskLevel::error);
  bool operator==(const PrintRiskFinding&) const = default;
};

// Appends one finding; the caller chooses the code, the sentence and the level.
void push_print_risk_finding(std::vector<PrintRiskFinding>& findings, std::string target_id, std::string code,
                             std::string message, std::uint8_t level);

inline bool is_error(const PrintRiskFinding& finding) {
  return finding.level == static_cast<std::uint8_t>(RiskLevel::error);
}

}  // namespace sorvel::exporting::export_risk
