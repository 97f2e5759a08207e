// How many prepared imports are held at once and for how long: a front end that never commits
// or discards must not fill the temporary folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::importers {

inline constexpr std::size_t kMaxPreparedImports = 16;
inline constexpr auto kPreparedImportLifetime = std::chrono::hours(12);

using PreparedClock = std::chrono::steady_clock;

// The preparations to drop before one more is held: every one past its lifetime, then the
// oldest while the cap is reached.
std::vector<std::string> preparations_to_drop(std::vector<std::pair<std::string, PreparedClock::time_point>> held,
                                              PreparedClock::time_point now);

}  // namespace sorvel::importers
