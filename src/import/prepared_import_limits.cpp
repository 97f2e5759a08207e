/*
 * Selects held preparations in one pass from oldest to newest.
 */
#include "src/import/prepared_import_limits.hpp"

#include <algorithm>

namespace sorvel::importers {

std::vector<std::string> preparations_to_drop(std::vector<std::pair<std::string, PreparedClock::time_point>> held,
                                              PreparedClock::time_point now) {
  std::vector<std::string> drop;
  std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::size_t kept = held.size();
  // With 16 fresh entries the oldest goes and kept falls to 15, which ends the dropping; an entry
  // exactly 12 hours old has not expired yet.
  for (const auto& [id, prepared_at] : held) {
    if (now - prepared_at > kPreparedImportLifetime || kept >= kMaxPreparedImports) {
      drop.push_back(id);
      --kept;
    }
  }
  return drop;
}

}  // namespace sorvel::importers
