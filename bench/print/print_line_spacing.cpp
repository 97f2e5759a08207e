// The word spacing of the generated 100,000-word novel as the print composition sets it: how
// many justified lines, the mean word space of a justified line and its spread (in natural
// spaces), the loose lines (spaces past one and a half, and past twice, their width) and the
// justified lines left at natural spacing because their spaces would have gone past what a space
// gives. A plain program, not timed: it reports the figures of one composition.
#include <cstdio>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"

int main() {
  sorvel::test_support::NovelProject novel("spacing");
  auto result = sorvel::print::run_pdf_export({novel.book, novel.project});
  if (!result) {
    std::fprintf(stderr, "The novel did not compose: %s\n", result.error().c_str());
    return 1;
  }
  const auto& lines = result->statistics;
  std::printf("pages                    %zu\n", result->pages.size());
  std::printf("lines                    %llu\n", static_cast<unsigned long long>(lines.lines));
  std::printf("justified lines          %llu\n", static_cast<unsigned long long>(lines.justified_lines));
  std::printf("mean word space          %.4f natural spaces\n", lines.mean_space_ratio());
  std::printf("spread (std. deviation)  %.4f natural spaces\n", lines.space_ratio_spread());
  std::printf("loose lines (> 1.5)      %llu\n", static_cast<unsigned long long>(lines.loose_lines));
  std::printf("very loose lines (> 2)   %llu\n", static_cast<unsigned long long>(lines.very_loose_lines));
  std::printf("set at natural spacing   %llu\n",
              static_cast<unsigned long long>(lines.natural_spacing_lines));
  return 0;
}
