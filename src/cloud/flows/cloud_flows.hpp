// The cloud commands' work: upload of a book as the next cloud revision under an operation id
// (repeatable through the retry area), update of a local book from the current cloud revision
// (through the crash-safe swap), restore of a cloud book as a new book folder, discard of a kept
// operation and the local fingerprint. Each answers its result or the `CloudError` to show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"
#include "src/cloud/cloud_transport.hpp"

namespace sorvel::cloud_sync {

// The inputs of `cloud_upload_snapshot` and `cloud_restore_snapshot`, as the feature records
// declare them (keys matched byte for byte, others skipped).
using UploadInput = model::UploadInput;

struct CloudUploadResult {
  CloudBookMetadata cloud;  // written at the top level
  std::optional<std::string> local_fingerprint;
};
SORVEL_JSON_RECORD(CloudUploadResult);

using RestoreInput = model::RestoreInput;

struct UpdateInput {
  std::string projectPath;
  std::string expectedFingerprint;
  std::string projectId;
  std::optional<bool> protectLocalEdits;
  RestoreInput cloud;  // its keys at the same level
};
SORVEL_JSON_RECORD(UpdateInput);

struct DiscardInput {
  std::string accountId;
  std::string operationId;
};
SORVEL_JSON_RECORD(DiscardInput);

struct CloudUpdateResult {
  std::string path;
  model::ProjectManifest manifest;
  model::Book book;
  CloudBookMetadata cloud;
  std::string local_fingerprint;
  std::string backup_path;
};
SORVEL_JSON_RECORD(CloudUpdateResult);

struct CloudRestoreResult {
  std::string path;
  model::ProjectManifest manifest;
  model::Book book;
  CloudBookMetadata cloud;
  std::string local_fingerprint;
};
SORVEL_JSON_RECORD(CloudRestoreResult);

// Where the work runs: the application data folder and how requests reach the service.
struct CloudContext {
  std::filesystem::path data_folder;
  CloudTransport transport;
  // The user's Documents folder as the rest of the program finds it (the home folder when none is
  // configured); a restore without a chosen folder lands in its "Sorvel" folder. None when neither
  // could be found.
  std::optional<std::filesystem::path> documents_folder;
};

CloudOutcome<CloudUploadResult> upload_cloud_book(const CloudContext& context, const UploadInput& input);
// Whether that upload's operation is still kept for backing up again (it may have reached the cloud).
bool cloud_upload_waiting(const std::filesystem::path& data_folder, const UploadInput& input);
CloudOutcome<CloudUpdateResult> update_local_book_from_cloud(const CloudContext& context,
                                                             const UpdateInput& input);
CloudOutcome<CloudRestoreResult> restore_cloud_book(const CloudContext& context, const RestoreInput& input);
CloudOutcome<CloudOk> discard_cloud_operation(const std::filesystem::path& data_folder,
                                              const DiscardInput& input);
CloudOutcome<std::string> local_fingerprint_of_book(const std::filesystem::path& book_folder);

}  // namespace sorvel::cloud_sync
