// Copies into a project: the copy appears whole under its name or not at all.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "src/persistence/files/file_reads.hpp"

namespace sorvel::persistence {

// Copies the regular file `source` (a link followed when `source_links` says so; no FIFO, no
// device; at most the cap of `kind`) to a fresh temporary beside `destination`, flushes it and
// renames it to `destination`, which must not exist yet. Takes the storage lock and refuses a
// destination inside a book or World with a pending recovery. A failure (a full disk included)
// removes the temporary and leaves nothing at `destination`.
Result<void> copy_file_atomically(const std::filesystem::path& source,
                                  const std::filesystem::path& destination, FileKind kind,
                                  Links source_links);

}  // namespace sorvel::persistence
