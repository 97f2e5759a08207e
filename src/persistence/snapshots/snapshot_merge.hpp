// Carrying one book's snapshots into another copy of the same book (the cloud update's staged
// book), so that replacing a book never loses the author's own snapshots.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {

// Copies every snapshot the source project lists into the target's snapshot folder and writes
// the merged list there. A snapshot whose file the target holds with the same bytes is there
// already; one whose name the target uses for other bytes comes in as "<name>-<uuid>.json.gz".
// No file of the target is replaced or removed. A listed snapshot that cannot be read stops the
// copy (files written so far stay; the target's list is then not rewritten). A source without a
// snapshot folder leaves the target alone. Both lists are read as every list is, so a lost index on
// either side is rebuilt from the file names.
Result<void> copy_book_snapshots(const std::filesystem::path& source_project,
                                 const std::filesystem::path& target_project);

}  // namespace sorvel::persistence
