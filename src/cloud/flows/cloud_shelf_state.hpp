// A book's cloud state for the shelf, read from this device alone (the upload waiting in the
// retry area, the fingerprint the book had when it last matched the cloud): never a request.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "src/cloud/cloud_protocol.hpp"

namespace sorvel::cloud_sync {

struct CloudShelfInput {
  std::string projectPath;
  std::optional<std::string> accountId;
  std::optional<std::string> operationId;
  std::optional<std::string> syncedFingerprint;  // the book's fingerprint at its last upload or restore
};
SORVEL_JSON_RECORD(CloudShelfInput);

// "never", "pending" (an upload not yet confirmed), "confirmed" (confirmed, not yet wound up),
// "synced" or "changed"; the book's fingerprint now when it was taken.
struct CloudShelfState {
  std::string state;
  std::optional<std::string> localFingerprint;
};
SORVEL_JSON_RECORD(CloudShelfState);

CloudOutcome<CloudShelfState> cloud_shelf_state(const std::filesystem::path& data_folder,
                                                const CloudShelfInput& input);

}  // namespace sorvel::cloud_sync
