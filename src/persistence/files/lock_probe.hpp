// Whether the holder of a lock file is gone: the lock of an existing lock file taken without
// waiting, as a process finding another's abandoned work needs it.
#pragma once

#include <filesystem>
#include <optional>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {

// The exclusive lock of an existing lock file, without waiting: none when the file is missing,
// is a link or not a plain file, is held by someone else, or was unlinked before the lock was had.
std::optional<FileLock> try_lock_existing_file(const std::filesystem::path& lock_file);

}  // namespace sorvel::persistence
