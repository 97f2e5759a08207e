// The guard on the input files of a World Markdown import (a folder, a ZIP archive or chosen
// files): each file enters one set keyed by its relative path only when the path is a safe
// relative path and the set stays within its limits. Runs before anything is parsed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::domain {

inline constexpr std::size_t kImportFileLimit = 1000;
inline constexpr std::uint64_t kImportByteLimit = 134'217'728;  // 128 MiB, all files together
inline constexpr std::uint64_t kMarkdownNoteLimit = 2'097'152;  // 2 MiB, one ".md" file
inline constexpr std::size_t kImportPathPartLimit = 32;

// The files of one import by path, in byte order of the path, with their total size.
struct MarkdownSourceFiles {
  std::map<std::string, std::string> files;
  std::uint64_t total_bytes = 0;
};

// Not empty, at most 32 parts between "/" (empty parts count), no leading "/", no ":" or "\",
// no character below U+0020 or from U+007F to U+009F, and no part that is empty, "." or "..".
bool is_safe_input_path(std::string_view path);

// Adds the file, or answers why not and leaves the set as it was: "Duplicate or unsafe input
// path: " and the path; "Import exceeds 1,000 files or 128 MiB."; "Markdown note exceeds 2 MiB: "
// and the path (a path ending in ".md" in any letter case).
Result<void> add_import_input(MarkdownSourceFiles& set, std::string path, std::string bytes);

}  // namespace sorvel::domain
