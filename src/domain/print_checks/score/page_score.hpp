// The page-quality score of a typeset print book: every set line judged for loose, tight and
// over-loose spacing and short last lines, the several-line defects of the detectors, verse
// lines wider than the page and uneven spreads, gathered as one finding per page and class.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "src/domain/routines/routines.hpp"

namespace sorvel::domain {

enum class PageDefectClass : std::uint8_t {
  over_loose,
  loose,
  tight,
  ladder,
  runt,
  river,
  rag_stack,
  verse_overflow,
  spread
};
inline constexpr std::array<const char*, 9> kPageDefectClassNames = {
    "over_loose", "loose", "tight", "ladder", "runt", "river", "rag_stack", "verse_overflow", "spread"};

// `measure`: hundredths of a space or of a mm, or lines.
using PageScoreFinding = routines::PageScoreFinding;

struct PageScoreReport {
  std::vector<PageScoreFinding> findings;
  std::uint32_t pages_scored = 0;
  std::uint32_t lines_scored = 0;
  std::vector<std::string> classes_checked;
  bool operator==(const PageScoreReport&) const = default;
};

// Scores what one composition recorded.
PageScoreReport score_page_samples(const PageScoreCollector& samples);

std::string write_page_score_report(const PageScoreReport& report);

}  // namespace sorvel::domain
