// The facing-page bottom check: the spreads whose two pages do not end on the same baseline,
// judged from the log of placed lines alone (its usual line spacing and first-line position).
#pragma once

#include <cstdint>
#include <vector>

namespace sorvel::print {

// One placed text line: its physical page (from 1) and its baseline in mm from the page bottom.
struct LoggedLine {
  std::uint32_t page = 0;
  float baseline_mm = 0;
};

struct FacingMismatch {
  std::uint32_t left_page = 0;  // even; the spread is (left_page, left_page + 1)
  float mismatch_mm = 0;
  bool operator==(const FacingMismatch&) const = default;
};

// In ascending page order; empty when the log is too small to judge.
std::vector<FacingMismatch> facing_page_bottom_mismatches(const std::vector<LoggedLine>& log);

}  // namespace sorvel::print
