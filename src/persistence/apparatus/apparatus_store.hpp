// A book's apparatus `apparatus.json`: loaded leniently for editing and export (a damaged file
// is set aside), read strictly for display, saved atomically, never over a file of a newer
// release.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"

namespace sorvel::persistence {

inline constexpr const char* kApparatusFile = "apparatus.json";
inline constexpr const char* kCorruptApparatusFile = "apparatus.corrupt.json";

// Under the storage lock. A missing or unreadable file gives the empty apparatus; one that does
// not parse is renamed to apparatus.corrupt.json (unless a recovery is pending there) and the
// empty apparatus is answered. Older versions are upgraded in memory only.
model::ApparatusFile load_apparatus_file(const std::filesystem::path& project);

// No lock. A missing file gives the empty apparatus; any other failure "Could not read
// apparatus.json: ..." and the file stays where it is.
Result<model::ApparatusFile> peek_apparatus_file(const std::filesystem::path& project);

// Under the storage lock, atomically, the record as given. Refused when the stored file comes
// from a newer release (what it added would be dropped) or cannot be read; a damaged stored file
// is set aside first, and the save is refused when it cannot be.
Result<void> save_apparatus_file(const std::filesystem::path& project, const model::ApparatusFile& apparatus);

// Moves apparatus.json to apparatus.corrupt.json, an earlier damaged copy there first moving on
// to apparatus.corrupt-2.json, -3, ...; refused while an interrupted operation is pending there.
Result<void> set_damaged_apparatus_aside(const std::filesystem::path& project);

struct SourcesAdded {
  model::ApparatusFile apparatus;
  std::uint64_t added = 0;
  std::uint64_t duplicates = 0;
};

// One locked read-change-write: imported sources whose trimmed citekey the apparatus already has
// (ASCII case ignored) are skipped, an id already taken gets a new one, the rest are appended;
// saved only when something was appended.
Result<SourcesAdded> update_apparatus_locked(const std::filesystem::path& project,
                                             std::vector<model::Source> imported);

}  // namespace sorvel::persistence
