// The crash-safe replacement of a whole book folder by an incoming version (a cloud snapshot):
// the version is built complete in a staging container of the book's recovery folder
// (".sorvel-cloud-backups/<sha256 of the folder name>" beside the book), the current book is
// kept whole there as a recovery copy with a record, the journal "pending.json" is written, and
// only then are the two folders swapped by renames. A swap cut off at any point is finished or
// undone from the journal when the book is next opened; until then the gate refuses edits.
#pragma once

#include <filesystem>
#include <string>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::persistence::cloud_update {

struct Journal {
  bool series_link = false;
  std::string id;
  std::string project_id;
};
SORVEL_JSON_RECORD(Journal);

inline constexpr std::uint64_t kLargestJournal = 4'095;

// Finishes or undoes an interrupted replacement of the book folder; nothing without a journal.
Result<void> recover_cloud_update(const std::filesystem::path& book_folder);

struct ReplacedBook {
  model::ProjectManifest manifest;
  model::Book book;
  std::filesystem::path backup_path;
  std::string local_fingerprint;
};

// Replaces the book by an incoming version after checking that the book still has `project_id`
// and `expected_fingerprint`: the snapshot archive `source`, or, when `source_is_folder`, a kept
// recovery copy folder, staged by copying so that it stays where it is. `reason` labels the copy
// kept of the book being replaced.
Result<ReplacedBook> replace_local_book(const std::filesystem::path& book_folder,
                                        const std::filesystem::path& source, bool source_is_folder,
                                        const std::string& project_id, const std::string& expected_fingerprint,
                                        const std::string& reason);

// A real folder at the path, links not followed: no when nothing is there, yes for a folder that
// is no link, "Cloud recovery found an unexpected file or symbolic link" for anything else.
Result<bool> regular_folder_exists(const std::filesystem::path& path);

// Whether a book folder with exactly this project identifier is there (after any recovery).
Result<bool> local_book_exists(const std::filesystem::path& book_folder, const std::string& project_id);

// Lets the project store run the recovery when a book is loaded.
void install_cloud_update_recovery();

// The current time as RFC 3339 in UTC with "+00:00" and 3, 6 or 9 fraction digits as needed.
std::string cloud_timestamp_now();

}  // namespace sorvel::persistence::cloud_update
