// Bounded reads of the files that World operations take in (a book's manifest and book file,
// World files): only regular files, never through a link, never beyond a size limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kRegularFileLimit = 33'554'432;  // 32 MiB

// The file's bytes, at most `limit` of them. A link, a folder or any other entry that is not a
// regular file is refused, as is a longer file.
Result<std::string> read_file_limited(const std::filesystem::path& path, std::uint64_t limit);

// The first `count` bytes of a regular file (fewer when it is shorter), whatever its length;
// never read through a link. For headers: nothing past them is read.
Result<std::string> read_file_head(const std::filesystem::path& path, std::size_t count);

// The answers of a bounded read that is refused, each a caller's own sentence or code.
struct RegularReadTexts {
  std::string_view refused;  // a link, an entry that is not a regular file, a file over the limit
  std::string_view grown;    // a file that grew past the limit while read; empty: `refused`
  std::string_view failed;   // any other failure; empty: the file layer's own text
};

// A regular file's bytes, at most `limit` of them, never read through a link; refusals answer
// the caller's texts.
Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t limit, FileKind kind,
                                      const RegularReadTexts& texts);

// Nothing when no entry exists at the path; a regular file's bytes (at most 32 MiB) otherwise.
// Anything that is not a regular file, a link included, is refused without being opened.
Result<std::optional<std::string>> read_optional_regular_file(const std::filesystem::path& path);

// `world.json` as one regular file of at most 32 MiB, never through a link; none when absent. A
// folder or a link has its own sentence; any other entry is left to the bounded read.
Result<std::optional<std::string>> read_world_json_file(const std::filesystem::path& path);

// The same, with a missing file refused: "The required file is missing: " and the path.
Result<std::string> read_required_file(const std::filesystem::path& path);

}  // namespace sorvel::persistence
