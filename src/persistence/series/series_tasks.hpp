// The tasks behind the series list commands: each reads the whole registry, changes its copy and
// writes the whole list back as its last step, so a task that fails leaves `series.json` as it
// was. The writing tasks hold the storage lock from before their read until after their write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/series/outcomes.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kSeriesNotFound =
    "That series could not be found. It may have been deleted.";

// One row per series, in registry order.
Result<std::vector<model::SeriesListEntry>> series_list_task(const std::filesystem::path& registry);

// A copy of the first series with this id.
Result<model::Series> series_get_task(const std::filesystem::path& registry, std::string_view series_id);

// A new series (random id, the name trimmed of white space, no books), appended to the list.
Result<model::Series> series_create_task(const std::filesystem::path& registry, std::string_view name);

// Only the name changes; members, positions and the World stay.
Result<model::Series> series_rename_task(const std::filesystem::path& registry, std::string_view series_id,
                                         std::string_view name);

// Removes every series with this id; member books and the World are not touched.
Result<void> series_delete_task(const std::filesystem::path& registry, std::string_view series_id);

// Removes every entry naming the project (equivalent paths), then numbers the rest 1, 2, 3...
// in position order.
Result<model::Series> series_remove_book_task(const std::filesystem::path& registry,
                                              std::string_view series_id, std::string_view project_path);

// Points every member entry of a moved book, in every series, at its new folder; answers how many
// entries were rewritten. Nothing is written when none matched; the new folder must be a book.
Result<std::uint64_t> relink_series_book_path(const std::filesystem::path& registry,
                                              std::string_view old_path, std::string_view new_path);

// Whether a folder can join a series: an existing `.bookproj` folder whose project loads (or,
// without a manifest, whose `book.json` reads as a book).
Result<void> check_book_project_folder(const std::filesystem::path& folder);

}  // namespace sorvel::persistence

namespace sorvel::persistence {

// Appends the project (checked first, before the registry is read) after the other members.
Result<model::Series> add_series_book(const std::filesystem::path& registry, std::string_view series_id,
                                      std::string_view project_path);
// The members in exactly the given order (each path naming one member, none twice), numbered 1..n.
Result<model::Series> reorder_series_books(const std::filesystem::path& registry, std::string_view series_id,
                                           const std::vector<std::string>& ordered_paths);
// A blurb or link given replaces the stored one (blank: removes it); one not given stays.
Result<model::Series> set_series_book_details(const std::filesystem::path& registry,
                                              std::string_view series_id, std::string_view project_path,
                                              const std::optional<std::string>& blurb,
                                              const std::optional<std::string>& link);

}  // namespace sorvel::persistence
