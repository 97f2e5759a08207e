// The published per-copy rate bands of the two print services, by currency and trim class.
#pragma once

#include <cstdint>
#include <span>

#include "src/domain/print_checks/rates/print_rates.hpp"

namespace sorvel::domain::rates {

struct CostBand {
  std::uint32_t min_pages;
  std::uint32_t max_pages;  // inclusive
  double fixed;
  double per_page;  // 0 for a flat band
  double cost(std::uint32_t pages) const { return fixed + per_page * pages; }
};

struct RateEntry {
  PrintCurrency currency;
  std::span<const CostBand> regular;
  std::span<const CostBand> large;
};

using RateSet = std::span<const RateEntry>;

// Sets A to H: A groundwood, B white or cream, C premium colour (KDP paperback); D white or cream,
// E premium colour (KDP hardback); F white, G cream, H premium colour (IngramSpark paperback).
extern const RateSet set_a, set_b, set_c, set_d, set_e, set_f, set_g, set_h;

}  // namespace sorvel::domain::rates
