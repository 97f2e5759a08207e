/*
 * Looks through recorded line samples for hyphen ladders, rivers of aligned word gaps, even stacks
 * of ragged lines and facing pages that end at different heights. The finders treat neighbouring
 * entries as neighbouring lines, so the samples must stay in the order they were set. find_rivers
 * also needs a median on the scale median_stretch_ratio returns.
 */
#include "src/domain/print_checks/score/page_defects.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace sorvel::domain {

// Halves round away from zero, so 2.5 gives 3. Converting an out-of-range double to an integer is
// undefined, hence the clamping at both ends and 0 for NaN.
std::int64_t round_to_integer(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// Undoes line_stretch_ratio for a line with gaps: ratio 1 gives 2.5 spaces and -1 gives 0.75.
float set_gap_width(const LineSample& line) {
  const float k = line.ratio >= 0 ? 1.5f : 0.25f;
  return (1 + line.ratio * k) * line.space_width;
}

float median_stretch_ratio(const std::vector<LineSample>& lines) {
  std::vector<std::int64_t> ratios;
  for (const auto& line : lines) {
    if (line.justified && !line.over_loose) ratios.push_back(round_to_integer(double{line.ratio} * 100));
  }
  if (ratios.empty()) return 0;
  std::sort(ratios.begin(), ratios.end());
  // With an even count this takes the upper middle value: 10, 20, 30, 40 gives 0.3. Ratios are
  // compared in whole hundredths.
  return static_cast<float>(ratios[ratios.size() / 2]) / 100.f;
}

std::vector<PageRun> find_ladders(const std::vector<LineSample>& lines) {
  std::vector<PageRun> ladders;
  const LineSample* first = nullptr;
  std::uint32_t length = 0;
  auto close = [&] {
    if (first && length >= 2) ladders.emplace_back(first->page, length);
    first = nullptr;
    length = 0;
  };
  for (const auto& line : lines) {
    if (!line.ends_with_hyphen) {
      close();
      continue;
    }
    // A run stays within one page and paragraph. A hyphenated line beyond either closes the run
    // and starts its own.
    if (first && line.page == first->page && line.paragraph == first->paragraph) {
      ++length;
      continue;
    }
    close();
    first = &line;
    length = 1;
  }
  close();
  return ladders;
}

std::vector<PageRun> find_rivers(const std::vector<LineSample>& lines, float median) {
  std::vector<PageRun> rivers;
  const float least_tolerance = std::ldexp(1.f, -23);
  std::size_t q = 0;
  while (q < lines.size()) {
    const LineSample& top = lines[q];
    if (top.gap_centres.empty() || top.ratio < median || q + 1 == lines.size()) {
      ++q;
      continue;
    }
    // Each gap of the top line is followed downwards, always against its own centre and not the
    // previous line's, so a slowly drifting gap drops out.
    const float top_gap = set_gap_width(top);
    std::size_t longest = 0;
    for (float g : top.gap_centres) {
      std::size_t j = 1;
      while (q + j < lines.size()) {
        const LineSample& s = lines[q + j];
        if (s.page != top.page || s.paragraph != top.paragraph || s.ratio < median) break;
        // Centres match when closer than the mean of the two gap widths. The tiny floor lets
        // identical centres pass the strict comparison even when that mean is zero.
        const float tolerance = std::max((set_gap_width(s) + top_gap) / 2, least_tolerance);
        const bool aligned = std::any_of(s.gap_centres.begin(), s.gap_centres.end(),
                                         [&](float x) { return std::fabs(x - g) < tolerance; });
        if (!aligned) break;
        ++j;
      }
      longest = std::max(longest, j);
    }
    if (longest >= 3) {
      rivers.emplace_back(top.page, static_cast<std::uint32_t>(longest));
      // Skipping the river's lines keeps its lower part from being reported as another river.
      q += longest;
    } else {
      ++q;
    }
  }
  return rivers;
}

std::vector<PageRun> find_rag_stacks(const std::vector<LineSample>& lines) {
  std::vector<PageRun> stacks;
  std::vector<const LineSample*> run;
  auto close = [&] {
    // All lines are measured against the first, within half its word space; a single line outside
    // that discards the whole run.
    if (run.size() >= 3) {
      const float width = run.front()->content_width, slack = 0.5f * run.front()->space_width;
      const bool even = std::all_of(run.begin(), run.end(),
                                    [&](const LineSample* s) { return std::fabs(s->content_width - width) <= slack; });
      if (even) stacks.emplace_back(run.front()->page, static_cast<std::uint32_t>(run.size()));
    }
    run.clear();
  };
  for (const auto& line : lines) {
    // A paragraph's last line ends where its text does, so its width says nothing about the rag.
    const bool qualifies =
        line.ragged && static_cast<std::uint16_t>(line.line_index + 1) != line.line_count;
    if (qualifies && !run.empty() && run.back()->page == line.page && run.back()->paragraph == line.paragraph) {
      run.push_back(&line);
      continue;
    }
    close();
    if (qualifies) run.push_back(&line);
  }
  close();
  return stacks;
}

namespace {

// Counts values by bin; the winner is the first value of the fullest bin, the lower bin on ties.
class Histogram {
 public:
  void add(std::int64_t bin, float value) {
    // An existing bin keeps its first value; only the count grows.
    auto [it, fresh] = bins_.try_emplace(bin, Entry{0, value});
    ++it->second.count;
  }
  bool empty() const { return bins_.empty(); }
  float mode() const {
    const Entry* best = nullptr;
    for (const auto& [bin, entry] : bins_) {
      if (!best || entry.count > best->count) best = &entry;
    }
    return best ? best->first : 0;
  }

 private:
  struct Entry {
    std::uint64_t count;
    float first;
  };
  std::map<std::int64_t, Entry> bins_;
};

}  // namespace

std::vector<PageDifference> find_uneven_spreads(const std::vector<LineSample>& lines) {
  struct Extent {
    float first_y, last_y;
  };
  std::map<std::uint32_t, Extent> pages;
  Histogram drops;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto [it, fresh] = pages.try_emplace(lines[i].page, Extent{lines[i].y, lines[i].y});
    it->second.last_y = lines[i].y;
    if (i > 0 && lines[i - 1].page == lines[i].page) {
      // y grows upwards, so a line further down gives a positive drop. Bins are tenths of a
      // millimetre: 4.94 falls in bin 49 and 4.96 in bin 50.
      const float d = lines[i - 1].y - lines[i].y;
      if (d > 0) drops.add(round_to_integer(double{d} * 10), d);
    }
  }
  std::vector<PageDifference> spreads;
  if (drops.empty()) return spreads;
  const float pitch = drops.mode();
  if (!(pitch > 0)) return spreads;

  Histogram tops;
  // Tops are binned in whole line pitches, so small differences in height still count as the same
  // top.
  for (const auto& [page, extent] : pages) tops.add(round_to_integer(extent.first_y / pitch), extent.first_y);
  const float top = tops.mode();

  auto starts_low = [&](const Extent& e) { return top - e.first_y > pitch; };
  for (const auto& [u, left] : pages) {
    if (u % 2 != 0) continue;
    // An even page is compared with the odd page after it, and only if a further page follows and
    // all three start near the usual top. This leaves out the book's end and pages next to a
    // lowered opening.
    auto right = pages.find(u + 1), after = pages.find(u + 2);
    if (right == pages.end() || after == pages.end()) continue;
    if (starts_low(left) || starts_low(right->second) || starts_low(after->second)) continue;
    const float w = std::fabs(left.last_y - right->second.last_y);
    if (w > 0.5f * pitch) spreads.emplace_back(u, w);
  }
  return spreads;
}

}  // namespace sorvel::domain
