// Snapshots of the saved book in the project's `snapshots` folder, taken before a command
// rewrites the book, so the author can return to it; listing them and reading one back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"

namespace sorvel::persistence {

// Names of the book's recovery copies kept by the cloud backup begin with this.
inline constexpr std::string_view kCloudRecoveryPrefix = "cloud-recovery:";

// Where the book's cloud recovery copies come from; without them the list holds snapshots alone.
struct CloudRecoveryVersions {
  Result<std::vector<model::SnapshotMeta>> (*list)(const std::filesystem::path& project) = nullptr;
  Result<model::Book> (*read)(const std::filesystem::path& project, std::string_view file) = nullptr;
};
void set_cloud_recovery_versions(CloudRecoveryVersions versions);

// The music versions and the branch the book claims must suit this project; the refusal is the
// project storage error's text ("Invalid manifest: ...").
Result<void> check_book_before_write(const std::filesystem::path& project, const model::Book& book);

// "snapshots" inside the project, checked to stay inside it without links (its "index.json"
// too); the folder may not exist yet.
Result<std::filesystem::path> book_snapshots_dir(const std::filesystem::path& project);

// The project's book file, found through its manifest.
Result<std::filesystem::path> saved_book_file_path(const std::filesystem::path& project);

// Under the storage lock: the saved book file, which must read as a book, kept as a snapshot
// with the reason and the current time.
Result<model::SnapshotMeta> snapshot_saved_book(const std::filesystem::path& project,
                                                std::string_view reason);

// Under the storage lock: a book that is not the saved one (the book the author holds, a dormant
// draft about to be deleted), checked against the project (music versions, the branch it claims)
// and kept as a snapshot of its pretty JSON.
Result<model::SnapshotMeta> snapshot_book_value(const std::filesystem::path& project, const model::Book& book,
                                                std::string_view reason);

// The book's snapshots with its cloud recovery versions, newest first. Listing never creates the folder.
Result<std::vector<model::SnapshotMeta>> list_book_snapshots(const std::filesystem::path& project);

struct BookSnapshot {
  std::string bytes;  // the book file as the snapshot holds it
  model::Book book;
};

// One snapshot by its file name, read and checked as a book. The caller holds the storage lock.
Result<BookSnapshot> read_book_snapshot(const std::filesystem::path& project, std::string_view name);

// Under the storage lock: the book of a listed record.
Result<model::Book> read_book_snapshot_or_recovery(const std::filesystem::path& project,
                                                   std::string_view file);

// Keeps the raw bytes of the current book file in the snapshot folder as
// "<time>-unreadable-book.json" (a counter added when that name is taken). Answers whether the
// copy was made; never writes over anything.
bool keep_unreadable_book_copy(const std::filesystem::path& project);

}  // namespace sorvel::persistence
