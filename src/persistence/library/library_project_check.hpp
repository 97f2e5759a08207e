// The check of one project of the library index: whether it can be indexed, and the entries
// derived from the Worlds its book uses ("world-entry" for World entries, "note" for board
// nodes). The check only reads: the member book, the book's light view (manifest and book file,
// each a regular file within a size cap, never through a link) and the Worlds, opened as the
// World store opens them (so a pending World import is finished first).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/library/library_index.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

inline constexpr const char* kWorldEntryKind = "world-entry";
inline constexpr const char* kNoteKind = "note";

// Equal texts, equal path components, or equal canonical paths.
bool paths_equivalent(std::string_view a, std::string_view b);

// The series, in list order, with a member whose project path names the folder.
std::vector<const model::Series*> series_containing_project(const std::vector<model::Series>& series,
                                                            std::string_view folder);

// Appends a copy of `base` with the trimmed text, or nothing when the text is blank.
void push_index_entry(std::vector<model::IndexEntry>& entries, const model::IndexEntry& base,
                      std::string_view kind, std::string_view target_id, std::string_view target_label,
                      std::string_view text, const std::string* board_id);

// The entries of one World document held as its JSON value; `position` switches the fact filter
// on. Entries and nodes are read with their records' rules: one that breaks them is the error.
Result<void> derive_world_entries(const json::Value& world, const model::IndexEntry& base,
                                  std::optional<std::uint32_t> position, std::vector<model::IndexEntry>& out);

// The derived entries of the project, or why it cannot be indexed.
Result<std::vector<model::IndexEntry>> index_project_world_entries(const std::string& key,
                                                                   const std::string& folder,
                                                                   const std::vector<model::Series>& series);

}  // namespace sorvel::persistence
