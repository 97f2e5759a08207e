// The one writer of stored files: the destination always holds its old or its new whole content.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

// Writes `bytes` to a fresh temporary ".sorvel-write-<uuid>.tmp" beside `path` (created new),
// flushes it, renames it over `path` and flushes the folder. Takes the storage lock, refuses
// destinations inside a book or World with a pending recovery, and creates no folders.
// On failure the temporary is removed and the old destination is untouched.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace sorvel::persistence
