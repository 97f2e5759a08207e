// Carrying one book's snapshots into another copy of the same book (the cloud update's staged
// book), so that replacing a book never loses the author's own snapshots.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {

// Copies every snapshot listed by the source project that the target's list lacks into the
// target's snapshot folder and writes the merged list there. A source without a snapshot folder
// leaves the target alone; the source is only read.
Result<void> merge_snapshots_into(const std::filesystem::path& source_project,
                                  const std::filesystem::path& target_project);

}  // namespace sorvel::persistence
