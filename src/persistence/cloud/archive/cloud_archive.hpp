// The cloud snapshot of a book: one ZIP of the book folder's listing, written under the storage
// lock from a read-only pass, and unpacked from an untrusted download into a new book folder
// only after every entry, the unpacked book and its identity have been checked.
#pragma once

#include <filesystem>
#include <string>

#include "model/book/book.hpp"
#include "src/persistence/cloud/archive/cloud_entries.hpp"

namespace sorvel::persistence::cloud_archive {

struct CloudArchiveInfo {
  model::ProjectManifest manifest;
  std::string sha256;
  std::uint64_t size = 0;
};

// Packs the ".bookproj" folder into a new file at `archive_path` (which must not exist yet).
// A partly written file is left for the caller to remove.
CloudResult<CloudArchiveInfo> write_cloud_archive(const std::filesystem::path& project_folder,
                                                  const std::filesystem::path& archive_path);

struct UnpackedCloudBook {
  std::filesystem::path path;
  model::ProjectManifest manifest;
  model::Book book;
};

// Unpacks into a hidden staging folder inside `destination` and renames it to
// "<name>-<uuid>.bookproj" once all checks pass; on failure neither folder remains.
CloudResult<UnpackedCloudBook> unpack_cloud_archive(const std::filesystem::path& archive_path,
                                                    const std::filesystem::path& destination,
                                                    const std::string& expected_project_id);

// The folder name's stem derived from a manifest name: letters, digits, spaces and hyphens,
// at most 48 of them, trimmed; "Cloud book" when nothing remains.
std::string cloud_book_folder_stem(std::string_view name);

}  // namespace sorvel::persistence::cloud_archive
