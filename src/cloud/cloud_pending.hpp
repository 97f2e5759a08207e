// The retry area of cloud uploads ("cloud-pending" in the application data folder): one folder
// per account (named by the SHA-256 of its identifier) and, in it, one folder per upload
// operation holding the prepared snapshot and the record `Pending` that describes it, so that
// a repeated upload never packs the book twice nor sends a different snapshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "src/cloud/cloud_protocol.hpp"

namespace sorvel::cloud_sync {

struct Pending {
  std::uint32_t version = 1;
  std::string backend;
  std::string project_path;
  std::string cloud_id;
  std::uint64_t base_revision = 0;
  std::string project_id;
  std::string title;
  std::string sha256;
  std::uint64_t size = 0;
  std::optional<CloudBookMetadata> receipt;
  std::optional<std::string> local_fingerprint;
  bool operator==(const Pending&) const = default;
};
SORVEL_JSON_RECORD(Pending);

inline constexpr std::uint64_t kLargestPendingRecord = 65'536;
inline constexpr std::string_view kSignInToSync = "Sign in to sync your book to Sorvel Cloud.";
inline constexpr std::string_view kInvalidCloudIdentifier = "Invalid cloud book or operation identifier.";

// The account folder; creates nothing.
CloudOutcome<std::filesystem::path> cloud_pending_dir(const std::filesystem::path& data_folder,
                                                      std::string_view account_id);
// The operation folder, named by the canonical form of the operation's UUID; creates nothing.
CloudOutcome<std::filesystem::path> cloud_operation_dir(const std::filesystem::path& data_folder,
                                                        std::string_view account_id,
                                                        std::string_view operation_id);

// Writes the record atomically (two-space indentation).
CloudOutcome<CloudOk> preserve_cloud_retry_state(const std::filesystem::path& record_file,
                                                 const Pending& record);
// Reads the record whole under the storage lock; the storage error's text on failure.
CloudOutcome<Pending> read_cloud_archive_manifest(const std::filesystem::path& record_file);

// Held for a whole upload, update, discard or restore, so that no two touch the retry area or a
// book at once.
std::unique_lock<std::recursive_mutex> cloud_operation_lock();

}  // namespace sorvel::cloud_sync
