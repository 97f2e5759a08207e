// A book file (a book's own file, a draft or a copy of one) read whole, at any size: a book opens
// and saves at whatever size it reached, so every feature that reads one reads it this way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {

Result<std::string> read_book_bytes(const std::filesystem::path& path, Links links = Links::Refuse);

// The same, with nothing for a file that does not exist.
Result<std::optional<std::string>> read_book_bytes_if_present(const std::filesystem::path& path,
                                                              Links links = Links::Refuse);

}  // namespace sorvel::persistence
