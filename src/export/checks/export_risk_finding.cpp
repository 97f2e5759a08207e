/*
 * Appends one finding to the caller's list; the target id is the first text parameter but the
 * third value of the record.
 */
#include "src/export/checks/export_risk_finding.hpp"

#include <utility>

namespace sorvel::exporting::export_risk {

void push_print_risk_finding(std::vector<PrintRiskFinding>& findings, std::string target_id, std::string code,
                             std::string message, std::uint8_t level) {
  findings.push_back({std::move(code), std::move(message), std::move(target_id), level});
}

}  // namespace sorvel::exporting::export_risk
