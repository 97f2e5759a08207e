// The content hash of a file on disk, read block by block so that a file of any size is hashed
// without being held in memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {

// SHA-256 of the rest of the open file, as content_hash_hex gives it; the system's text when a
// read fails.
Result<std::string> content_hash_of_open_file(const OpenFile& file);

// The same for the regular file at `path` (never through a link), whatever its size.
Result<std::string> content_hash_of_file(const std::filesystem::path& path);

// The same, or nothing when no file has that name.
Result<std::optional<std::string>> content_hash_of_file_if_present(const std::filesystem::path& path);

}  // namespace sorvel::persistence
