#include "src/appconfig/perfect_hash.hpp"

#include <algorithm>
#include <optional>

#include "src/appconfig/siphash.hpp"

namespace sorvel::appconfig {
namespace {

// Buckets of about five keys, largest first; each bucket takes the first displacement
// pair that sends all its keys to free slots.
std::optional<PerfectHashBuild> try_build(const std::vector<std::string>& keys, std::uint64_t hash_key) {
  PerfectHashBuild ph;
  ph.hash_key = hash_key;
  const std::size_t n = keys.size();
  if (n == 0) return ph;
  const std::size_t buckets = (n + 4) / 5;
  ph.displacements.resize(buckets);
  ph.slot_of.resize(n);
  struct H {
    std::uint32_t g, f1, f2;
  };
  std::vector<H> hashes(n);
  std::vector<std::vector<std::size_t>> members(buckets);
  for (std::size_t i = 0; i < n; ++i) {
    const Hash128 h = siphash13_128(0, hash_key, keys[i]);
    hashes[i] = {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
                 static_cast<std::uint32_t>(h.h2)};
    members[hashes[i].g % buckets].push_back(i);
  }
  std::vector<std::size_t> order(buckets);
  for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> trial;
  for (std::size_t b : order) {
    bool placed = members[b].empty();
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        trial.clear();
        bool ok = true;
        for (std::size_t i : members[b]) {
          const std::uint32_t mixed = d2 + hashes[i].f1 * d1 + hashes[i].f2;
          const std::size_t slot = mixed % n;
          if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) {
            ok = false;
            break;
          }
          trial.push_back(slot);
        }
        if (!ok) continue;
        for (std::size_t k = 0; k < members[b].size(); ++k) {
          taken[trial[k]] = true;
          ph.slot_of[members[b][k]] = trial[k];
        }
        ph.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return ph;
}

}  // namespace

PerfectHashBuild build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t seed) {
  for (std::uint64_t k = seed;; ++k)
    if (auto ph = try_build(keys, k)) return *ph;
}

}  // namespace sorvel::appconfig
