// Records that World operations leave beside a World or a book so that a change can be undone
// or recovered: the receipt of an entry merge or deletion (`receipt.json`), the inventory of a
// branch snapshot, and the marker of a promotion restore (`.world-promotion-restore.json`) with
// the book identity that the series-transfer marker also lists. Field order is the positional
// order and the written key order; the tables live in history.cpp. The branch identity itself,
// `ExperimentalBranch`, is a book record (model/book/); `branch.json` holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {

// The name of the history folder of entry merges, and of entry deletions.
inline constexpr std::string_view kEntryMergesFolder = ".world-entry-merges";
inline constexpr std::string_view kEntryDeletionsFolder = ".world-entry-deletions";

// One file saved by an entry change, with its content revision before and after. Unknown keys
// refused.
struct SavedFile {
  std::string owner;
  std::string path;
  std::string before;
  std::string after;
  bool operator==(const SavedFile&) const = default;
};
SORVEL_JSON_RECORD(SavedFile);
// The number of a saved file key's field: owner 0, path 1, before 2, after 3; any other key is
// refused with the readers' unknown-field error listing the four keys.
Result<std::size_t> saved_file_field_from_key(std::string_view key);

// `receipt.json` of an entry merge or deletion. The store writes all twelve members; a receipt
// without `history` is taken as one of the merge folder. Unknown keys refused, no null
// accepted; `version` is judged by the undo, not here.
struct Receipt {
  std::string history{kEntryMergesFolder};
  std::uint32_t version = 0;
  std::string id;
  std::string source_revision;
  std::string after_revision;
  std::string review_revision;
  std::string source_id;
  std::string source_name;
  std::string target_id;
  std::string prepared_at;
  std::vector<SavedFile> files;
  bool undone = false;
  bool operator==(const Receipt&) const = default;
};
SORVEL_JSON_RECORD(Receipt);
// The number of a receipt key's field: history 0, version 1, id 2, … files 10, undone 11; any
// other key is refused with the readers' unknown-field error listing the twelve keys.
Result<std::size_t> entry_change_receipt_field_from_key(std::string_view key);

// Whether the undo may use this receipt: it lies in `folder`, is of version 1, is the receipt
// asked for, is not undone yet and names between 1 and 2,048 files. The caller answers
// "This entry change cannot be undone from this history record." otherwise.
bool receipt_can_be_undone(const Receipt& receipt, std::string_view folder, std::string_view receipt_id);

// One file and one folder of a branch snapshot's inventory. Unknown keys refused.
struct SnapshotFile {
  std::string owner;
  std::string path;
  std::string sha256;
  std::uint64_t bytes = 0;
  bool operator==(const SnapshotFile&) const = default;
};
SORVEL_JSON_RECORD(SnapshotFile);

struct SnapshotDirectory {
  std::string owner;
  std::string path;
  bool operator==(const SnapshotDirectory&) const = default;
};
SORVEL_JSON_RECORD(SnapshotDirectory);

// The inventory's records from a parsed object, by key; a snapshot's lists read each element
// through their entries, which send an object here.
Result<SnapshotFile> read_snapshot_file_from_value(const json::Value& object);
Result<SnapshotDirectory> read_snapshot_directory_from_value(const json::Value& object);

// `branch.json`: the branch, where it came from, the revisions of its base book and World, and
// the inventory of the base copy in the order of its walk (the order is part of the record).
// Every key required but `seriesId`, which is always written (null for no series); unknown
// keys refused. `version` is judged by loading, not here.
struct BranchSnapshot {
  std::uint32_t version = 0;
  ExperimentalBranch identity;
  std::string created_at;
  std::string base_project_path;
  std::string base_world_file;
  std::optional<std::string> series_id;
  std::string branch_book_id;
  std::string branch_world_id;
  std::string book_file;
  std::string book_sha256;
  std::string world_sha256;
  std::vector<SnapshotFile> files;
  std::vector<SnapshotDirectory> directories;
  bool operator==(const BranchSnapshot&) const = default;
};
SORVEL_JSON_RECORD(BranchSnapshot);

// `branch.json` read from its text (only white space may follow the value), read from a value
// already parsed, written in its stored form (two-space indentation), or appended compact.
Result<BranchSnapshot> read_branch_snapshot_text(std::string_view text);
Result<BranchSnapshot> read_branch_snapshot_value(const json::Value& value);
std::string write_branch_snapshot_json(const BranchSnapshot& snapshot);
void write_branch_snapshot_compact(const BranchSnapshot& snapshot, std::string& out);

// The owners of an original book that a branch is made from (command result and the
// `expected` argument of branch creation). `seriesId` may be missing when read; it is always
// written, as null for none. Unknown keys refused.
struct BranchSource {
  std::string project_path;
  std::string world_file;
  std::string book_id;
  std::string world_id;
  std::string book_title;
  std::string world_name;
  std::string book_sha256;
  std::string world_sha256;
  std::optional<std::string> series_id;
  bool operator==(const BranchSource&) const = default;
};
SORVEL_JSON_RECORD(BranchSource);

// One branch of an original book as the branch list shows it.
struct BranchListEntry {
  std::string project_path;
  std::string name;
  std::string created_at;
  std::string id;
  bool discarded = false;
  bool operator==(const BranchListEntry&) const = default;
};
SORVEL_JSON_RECORD(BranchListEntry);

// The branches of a book, newest first, and one problem text per branch folder that could not
// be read.
struct BranchListing {
  std::vector<BranchListEntry> entries;
  std::vector<std::string> problems;
  bool operator==(const BranchListing&) const = default;
};
SORVEL_JSON_RECORD(BranchListing);

// A branch just made or restored: its working copy and its snapshot.
struct CreatedBranch {
  std::string project_path;
  BranchSnapshot snapshot;
  bool operator==(const CreatedBranch&) const = default;
};
SORVEL_JSON_RECORD(CreatedBranch);

// `.branch-discarded.json` in a working copy while its branch is discarded; written
// compact. Unknown keys refused.
struct Marker {
  std::uint32_t version = 0;
  std::string branch_id;
  std::string discarded_at;
  bool operator==(const Marker&) const = default;
};
SORVEL_JSON_RECORD(Marker);

// The review of discarding or restoring a branch, with the token the change must bring back.
struct DiscardReview {
  std::string token;
  std::string branch_id;
  std::string name;
  std::string book_title;
  bool discarded = false;
  bool operator==(const DiscardReview&) const = default;
};
SORVEL_JSON_RECORD(DiscardReview);

struct DiscardResult {
  std::string branch_id;
  std::string name;
  bool discarded = false;
  std::optional<std::string> warning;
  bool operator==(const DiscardResult&) const = default;
};
SORVEL_JSON_RECORD(DiscardResult);

// The review of restoring a branch from a book archive, handed back unchanged to the restore.
// Unknown keys refused.
struct ArchiveReview {
  std::string archive_path;
  std::string archive_sha256;
  BranchSource source;
  std::string branch_id;
  std::string name;
  bool operator==(const ArchiveReview&) const = default;
};
SORVEL_JSON_RECORD(ArchiveReview);

// Two reviews are equal when all five fields are, text byte for byte and the source field by
// field: a review made after the archive, the canon book or the World changed equals no earlier one.
bool archive_review_eq(const ArchiveReview& a, const ArchiveReview& b);

// One planned canon file write: digests of the file now and of the new content (null: absent).
struct AcceptanceFile {
  std::string owner;
  std::string path;
  std::optional<std::string> before;
  std::optional<std::string> after;
  std::uint64_t bytes = 0;
  bool operator==(const AcceptanceFile&) const = default;
};
SORVEL_JSON_RECORD(AcceptanceFile);

struct AcceptanceDirectory {
  std::string owner;
  std::string path;
  bool before = false;
  bool after = false;
  bool operator==(const AcceptanceDirectory&) const = default;
};
SORVEL_JSON_RECORD(AcceptanceDirectory);

struct AcceptanceReview {
  std::string token;
  std::string revision;
  std::string branch_id;
  std::string book_id;
  std::string world_id;
  std::string book_title;
  std::string world_name;
  std::optional<std::string> series_id;
  std::optional<std::string> series_name;
  std::vector<std::string> series_books;
  bool shared_confirmation_required = false;
  std::vector<AcceptanceFile> files;
  std::vector<AcceptanceDirectory> directories;
  bool operator==(const AcceptanceReview&) const = default;
};
SORVEL_JSON_RECORD(AcceptanceReview);

struct AcceptanceResult {
  std::string token;
  std::string project_path;
  std::string book_id;
  std::string world_id;
  std::uint64_t changed_files = 0;
  bool recovery_required = false;
  std::optional<std::string> warning;
  bool operator==(const AcceptanceResult&) const = default;
};
SORVEL_JSON_RECORD(AcceptanceResult);

namespace world_promotion {

// A book project by its folder and the digests of its manifest and book file ("struct
// Identity"). Unknown keys refused.
struct Identity {
  std::string root;
  std::string manifest_hash;
  std::string book_hash;
  bool operator==(const Identity&) const = default;
};
SORVEL_JSON_RECORD(Identity);

// `.world-promotion-restore.json` while a promotion restore is applied ("struct Record").
// Every key required, unknown keys refused; the recovery goes on only with version 1.
struct Record {
  std::uint32_t version = 0;
  std::string series_id;
  std::string id;
  std::string registry_hash;
  Identity book;
  std::string shared_root;
  std::string origin_hash;
  bool operator==(const Record&) const = default;
};
SORVEL_JSON_RECORD(Record);

// The marker and its book identity from parsed objects, by key. The marker's `book` and the
// series transfer's identities are read through the identity's entry, which sends an object to
// read_identity_from_value.
Result<Record> read_promotion_restore_record_from_value(const json::Value& object);
Result<Identity> read_identity_from_value(const json::Value& object);

}  // namespace world_promotion

}  // namespace sorvel::model
