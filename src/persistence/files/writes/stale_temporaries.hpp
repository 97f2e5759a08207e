// Temporaries left by writes, copies and transaction retirements that a crash cut short. Each
// has a fresh name, so they never disturb later writes, but they would pile up beside the book.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace sorvel::persistence {

// Older than any write still running could be: a write touches its temporary as it goes.
inline constexpr std::chrono::seconds kStaleTemporaryAge{3600};

// Removes, in `folder` and the folders below it (never through a link, a bounded number of
// entries), the atomic writer's temporaries and retired transaction folders last changed more
// than `age` ago. Takes the storage lock. Answers how many it removed; failures are skipped.
std::size_t sweep_stale_temporaries(const std::filesystem::path& folder,
                                    std::chrono::seconds age = kStaleTemporaryAge);

}  // namespace sorvel::persistence
