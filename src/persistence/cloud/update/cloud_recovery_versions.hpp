// The recovery copies a cloud replacement keeps of a book, seen as versions of that book: listed
// beside its snapshots as "cloud-recovery:<copy id>", read back as a book, and put back through
// the same crash-safe replacement, so the version being left is kept as a recovery copy in turn.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"

namespace sorvel::persistence::cloud_update {

inline constexpr std::uint64_t kLargestCopyRecord = 4'096;

// The recovery copy that the identifier names, checked to be a real folder of the same book.
Result<std::filesystem::path> resolve_recovery_version(const std::filesystem::path& book_folder,
                                                       std::string_view version);

// The copy's book, read and checked as an opened book would be.
Result<model::Book> read_recovery_version(const std::filesystem::path& book_folder, std::string_view version);

// The book's recovery copies as snapshot list entries, in the order the folder gives them.
Result<std::vector<model::SnapshotMeta>> list_recovery_versions(const std::filesystem::path& book_folder);

struct RestoredVersion {
  std::string path;
  model::ProjectManifest manifest;
  model::Book book;
};
SORVEL_JSON_RECORD(RestoredVersion);

// Puts the copy back in place of the book, which must still have `expected_fingerprint`.
Result<RestoredVersion> restore_recovery_version(const std::filesystem::path& book_folder,
                                                 std::string_view version,
                                                 const std::string& expected_fingerprint);

// Lets the book's snapshot list show and read the recovery versions.
void install_recovery_versions();

}  // namespace sorvel::persistence::cloud_update
