// Building the CHD perfect-hash maps of the asset table (hash, displace and compress over
// SipHash-1-3). The build tool uses it; lookups use perfect_hash_slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/appconfig/front_end_assets.hpp"

namespace sorvel::appconfig {

struct PerfectHashBuild {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;  // one pair per five keys, rounded up
  std::vector<std::size_t> slot_of;         // key index -> its slot
};

// Tries hash keys from `seed` upwards until every key lands in a slot of its own; the
// result depends only on the keys and the seed.
PerfectHashBuild build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t seed);

}  // namespace sorvel::appconfig
