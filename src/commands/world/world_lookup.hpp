// Which World a book or a series shows: the book's own World, the series' shared World (which
// wins when both exist), or none; where its file is, and what the author must be told about it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::commands {

// One book of a series as the lookup lists it.
struct SeriesBookEntry {
  std::uint32_t position = 0;
  std::optional<std::string> title;
  bool operator==(const SeriesBookEntry&) const = default;
};
SORVEL_JSON_RECORD(SeriesBookEntry);
// One book compactly: `position`, then `title` when there is one.
std::string series_book_entry_to_json(const SeriesBookEntry& entry);

// The answer of the three lookups; absent optional fields are left out of the JSON object.
struct WorldLookup {
  std::optional<std::string> branch_label;
  std::optional<model::World> world;
  std::string scope;  // "book", "series", "both", "none" or "book-local"
  std::optional<std::string> world_file;
  std::optional<std::string> series_name;
  std::optional<std::uint64_t> book_count;
  std::optional<std::uint32_t> viewing_position;
  std::optional<std::vector<SeriesBookEntry>> series_books;
  std::optional<std::string> book_title;
  bool has_unmerged_book_world = false;
  std::optional<std::string> missing_world;
};
SORVEL_JSON_RECORD(WorldLookup);

inline constexpr const char* kBranchWorldCannotBeShared =
    "A branch World cannot become a shared canonical World through path repair, seeding or promotion. Review "
    "and "
    "accept its selected changes into canon instead.";

// The trimmed title of the book file the project's manifest names; none when blank or unreadable.
std::optional<std::string> read_trimmed_text_field(const std::filesystem::path& project_folder);

// Equal texts once trailing separators are dropped, else equal canonical paths.
bool same_folder_path(const std::string& a, const std::string& b);

Result<WorldLookup> world_for_book_lookup(const std::string& project_path,
                                          const std::filesystem::path& registry);
Result<WorldLookup> world_for_book_local_lookup(const std::string& project_path);
Result<WorldLookup> world_for_series_lookup(const std::string& series_id,
                                            const std::filesystem::path& registry);

std::string world_for_book_result_to_json(const WorldLookup& lookup);

// Re-points a series at the folder that now holds its World; only the registry changes.
Result<void> repair_series_world_path(const std::string& series_id, const std::string& world_dir);

}  // namespace sorvel::commands
