/*
 * Learns the usual line spacing and first-line height from the log by counting, then compares the
 * last baselines of each even page and the odd page after it. Spreads with a page that opens low,
 * or with no page following them, are not judged.
 */
#include "src/export/print/checks/facing_pages.hpp"

#include <cmath>
#include <map>

namespace sorvel::print {

namespace {

struct PageEnds {
  float first = 0;
  float last = 0;
};

// The value that opened the most frequent group; ties go to the smaller key.
struct Tally {
  std::map<long, std::pair<std::size_t, float>> groups;
  // Later values of a group are only counted, so the winner is a measured value and not a rounded
  // key.
  void add(long key, float value) {
    auto [it, fresh] = groups.try_emplace(key, 0, value);
    ++it->second.first;
  }
  float winner() const {
    std::size_t best = 0;
    float value = 0;
    for (const auto& [key, group] : groups) {
      if (group.first > best) {
        best = group.first;
        value = group.second;
      }
    }
    return value;
  }
};

}  // namespace

std::vector<FacingMismatch> facing_page_bottom_mismatches(const std::vector<LoggedLine>& log) {
  std::map<std::uint32_t, PageEnds> pages;
  Tally spacing;
  for (std::size_t i = 0; i < log.size(); ++i) {
    auto [it, fresh] = pages.try_emplace(log[i].page, PageEnds{log[i].baseline_mm, log[i].baseline_mm});
    it->second.last = log[i].baseline_mm;
    if (i > 0 && log[i - 1].page == log[i].page) {
      const float d = log[i - 1].baseline_mm - log[i].baseline_mm;
      // Grouped by tenths of a millimetre: steps of 4.98 and 5.02 both fall under key 50.
      if (d > 0) spacing.add(std::lround(d * 10), d);
    }
  }
  if (spacing.groups.empty()) return {};
  const float b = spacing.winner();
  if (!(b > 0)) return {};
  Tally first_lines;
  for (const auto& [page, ends] : pages) first_lines.add(std::lround(ends.first / b), ends.first);
  const float g = first_lines.winner();

  std::vector<FacingMismatch> out;
  const auto starts_low = [&](const PageEnds& ends) { return g - ends.first > b; };
  for (const auto& [n, left] : pages) {
    if (n % 2 != 0) continue;
    const auto right = pages.find(n + 1);
    // The page after the spread must exist and open at the usual height; otherwise the text may
    // simply have ended on the right page, and its short bottom would say nothing.
    const auto after = pages.find(n + 2);
    if (right == pages.end() || after == pages.end()) continue;
    if (starts_low(left) || starts_low(right->second) || starts_low(after->second)) continue;
    const float mismatch = std::fabs(left.last - right->second.last);
    // Half a line spacing is allowed, so small shifts are not reported.
    if (mismatch > 0.5f * b) out.push_back({n, mismatch});
  }
  return out;
}

}  // namespace sorvel::print
