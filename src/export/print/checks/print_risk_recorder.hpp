// The print-risk recorder a pass carries in its writer context when its request asks for the
// print risks: the composition only appends to it (pictures placed, thin rules stroked, how
// each paragraph falls across pages, pages printing into the bleed), and the pass answers its
// records with the document. A pass that does not ask carries none and records nothing.
#pragma once

#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"

namespace sorvel::print {

// The records are the print-risk collector's lists, empty when the pass begins; a recorder is
// handed to the collector's recording operations as it is.
struct PrintRiskRecorder : domain::PrintRiskCollector {};

}  // namespace sorvel::print
