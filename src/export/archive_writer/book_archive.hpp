// The book archive: one ZIP file ("<name>.sorvel-archive.zip") that holds one book complete and
// stays readable without the program — a Markdown reading copy, the whole project folder byte
// for byte, an inventory with the SHA-256 of every entry, and two texts about the format itself.
// It is written beside its destination, checked byte by byte against its plan, and published by
// a hard link under the first free name, so it never replaces a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"

namespace sorvel::exporting {

inline constexpr std::string_view kArchiveSuffix = ".sorvel-archive.zip";
inline constexpr std::string_view kArchiveMimetype = "application/x-sorvel-archive";

// What the archive lacks and what it leaves out, as ARCHIVE.json and the summary write them.
using ArchiveGap = model::ArchiveGap;
using ArchiveExclusion = model::ArchiveExclusion;

struct ArchiveWriteResult {
  std::string path;
  std::uint64_t entry_count = 0;
  std::uint64_t bytes = 0;
  std::vector<ArchiveGap> gaps;
  std::vector<ArchiveExclusion> excluded;
};
SORVEL_JSON_RECORD(ArchiveWriteResult);

// "Winter Tales.sorvel-archive.zip" for the folder "Winter Tales.bookproj"; "book…" when nothing
// is left of the name.
std::string archive_file_name(const std::filesystem::path& project);

// Under the storage lock from the first check to the publication. `clock` is RFC 3339 UTC to
// the second ("2026-07-17T09:15:30Z").
Result<ArchiveWriteResult> write_book_archive(const std::filesystem::path& project, const model::Book& book,
                                              const std::filesystem::path& archive_path,
                                              const std::string& clock, std::string_view version);

// Gives the finished temporary file its final name: the target, else "<stem>-2…", up to
// "<stem>-10000", each by a hard link that never replaces a file.
Result<std::filesystem::path> publish_archive_file(const std::filesystem::path& temporary,
                                                   const std::filesystem::path& target);

}  // namespace sorvel::exporting
