// The defects that span several lines or pages, found over the line samples of one print
// composition in setting order: the book's median stretch, ladders of hyphens, rivers of
// white space, stacks of equally long ragged lines and facing pages that end at different
// heights. Pure functions of the samples.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "src/domain/print_checks/recorders/page_score_recorder.hpp"

namespace sorvel::domain {

// (page, run length in lines), or (left-hand page, difference in mm) for spreads.
using PageRun = std::pair<std::uint32_t, std::uint32_t>;
using PageDifference = std::pair<std::uint32_t, float>;

// The nearest integer, halves away from zero; saturated to the 64-bit range, 0 for NaN.
std::int64_t round_to_integer(double value);

// The width word gaps are set at: (1 + ratio × k) × space, k = 1.5 stretched and 0.25 shrunk.
float set_gap_width(const LineSample& line);

float median_stretch_ratio(const std::vector<LineSample>& lines);
std::vector<PageRun> find_ladders(const std::vector<LineSample>& lines);
std::vector<PageRun> find_rivers(const std::vector<LineSample>& lines, float median);
std::vector<PageRun> find_rag_stacks(const std::vector<LineSample>& lines);
std::vector<PageDifference> find_uneven_spreads(const std::vector<LineSample>& lines);

}  // namespace sorvel::domain
