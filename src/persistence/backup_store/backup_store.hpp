// Backups of a book project into a folder the author chooses: each backup is a dated copy of the
// whole project folder ("the-long-night-2025-03-04T10-15-30.250Z"), made under the storage lock
// into a hidden ".partial" folder and given its name by one rename. Ten are kept per book; only
// folders the store recorded as its own (backup_ledger.hpp) are ever pruned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kBackupsKeptPerBook = 10;

struct BackupListing {
  std::string folder;
  std::string taken_at;
  std::uint64_t bytes = 0;
};
SORVEL_JSON_RECORD(BackupListing);

struct BackupStatus {
  std::optional<std::string> last_backup_at;
  std::optional<std::string> unreachable_since;
  std::uint64_t keep_per_book = kBackupsKeptPerBook;
  std::uint64_t count = 0;
};
SORVEL_JSON_RECORD(BackupStatus);

// "the-long-night" for "The Long Night"; "book" when nothing is left.
std::string backup_slug(std::string_view name);

// The folder's name part of `now`: an instant in UTC written with "-" for ":", ending "Z". A `now`
// already in UTC keeps its digits; one with a numeric offset is turned into UTC first, so its
// backup reads back. None when `now` is not an RFC 3339 date and time.
std::optional<std::string> backup_stamp(std::string_view now);

// Whether the folder is a dated backup: its name is dated and it holds a readable manifest, or a
// folder of the same dated form is found where the backup's copy of the project would be.
bool is_dated_backup(const std::filesystem::path& folder);

// The book a folder holds, by the project id of its manifest (a project folder or one backup of
// it); none when the manifest does not read. A book's backups are those of its slug that carry
// its id, so a book of the same title, or a restored copy, never shares its list or its ten.
std::optional<std::string> folder_project_id(const std::filesystem::path& folder);

ProjectResult<std::vector<BackupListing>> run_backup(const std::filesystem::path& project,
                                                     const std::filesystem::path& target,
                                                     std::string_view book_name, std::string_view now);
// With a `project_id`, only the backups carrying it are the book's; without one, every backup of
// the slug (as callers that know only the name always had it).
std::vector<BackupListing> list_backups(const std::filesystem::path& target, std::string_view book_name,
                                        std::optional<std::string_view> project_id = std::nullopt);
BackupStatus backup_status_for_book(const std::filesystem::path& target, std::string_view book_name,
                                    std::string_view now,
                                    std::optional<std::string_view> project_id = std::nullopt);
ProjectResult<std::filesystem::path> resolve_backup_folder(const std::filesystem::path& target,
                                                           std::string_view folder);
// The dated backup copied into a temporary folder beside `destination`, then renamed into place.
ProjectResult<std::filesystem::path> restore_backup_copy(const std::filesystem::path& target,
                                                         std::string_view folder,
                                                         const std::filesystem::path& destination);
// The book kept in one backup, read where it lies: the name checked, then its presence, then the
// project loaded (the manifest and styles read with it are dropped).
ProjectResult<model::Book> read_backup_book(const std::filesystem::path& target, std::string_view folder);

// Keeps the ten newest backups of the book (those carrying the project's id); older ones go only
// when the store made them and the project does not lie inside them. Each goes by a rename out of the listing
// first, so a kill never leaves a half-deleted backup under its dated name.
void prune_backups(const std::filesystem::path& target, std::string_view book_name,
                   const std::filesystem::path& project);

}  // namespace sorvel::persistence
