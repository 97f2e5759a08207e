/*
 * Works out one word for a book's cloud state, by a fixed order of precedence. An operation record
 * on disk wins, and its receipt tells confirmed from pending. Without a record, a book that has no
 * synced fingerprint counts as never synced, and any other has a fresh fingerprint taken and
 * compared with the stored one.
 */
#include "src/cloud/flows/cloud_shelf_state.hpp"

#include "src/cloud/cloud_pending.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::cloud_sync {
namespace j = sorvel::json;
namespace fs = std::filesystem;

SORVEL_JSON_RECORD_TABLE(CloudShelfInput, "CloudShelfInput", j::RecordOptions{},
                         j::field<&CloudShelfInput::projectPath>("projectPath"),
                         j::field<&CloudShelfInput::accountId>("accountId", j::optional),
                         j::field<&CloudShelfInput::operationId>("operationId", j::optional),
                         j::field<&CloudShelfInput::syncedFingerprint>("syncedFingerprint", j::optional));
// An absent fingerprint is written as an explicit null, so the key is there in every reply.
SORVEL_JSON_RECORD_TABLE(CloudShelfState, "CloudShelfState", j::RecordOptions{},
                         j::field<&CloudShelfState::state>("state"),
                         j::field<&CloudShelfState::localFingerprint>("localFingerprint", j::optional,
                                                                      j::null_when_absent));

CloudOutcome<CloudShelfState> cloud_shelf_state(const fs::path& data_folder, const CloudShelfInput& input) {
  // Both ids are needed to find the record's folder; with either missing, the fingerprints alone
  // decide.
  if (input.accountId && input.operationId) {
    auto folder = cloud_operation_dir(data_folder, *input.accountId, *input.operationId);
    if (!folder) return folder.error();
    const fs::path record_file = *folder / "operation.json";
    auto there = persistence::link_metadata(record_file);
    // A record that is absent, or whose look-up fails, falls through to the fingerprints; one that
    // is there but cannot be read ends the call with its error.
    if (there && there->has_value()) {
      auto record = read_cloud_archive_manifest(record_file);
      if (!record) return record.error();
      return CloudShelfState{record->receipt ? "confirmed" : "pending", std::nullopt};
    }
  }
  if (!input.syncedFingerprint) return CloudShelfState{"never", std::nullopt};
  // Taken last, since the answers above do not need it.
  auto now = persistence::cloud_archive::local_book_fingerprint(input.projectPath);
  if (!now) return persistence::cloud_archive::local_error_to_cloud_error(now.error());
  return CloudShelfState{*now == *input.syncedFingerprint ? "synced" : "changed", *now};
}

}  // namespace sorvel::cloud_sync
