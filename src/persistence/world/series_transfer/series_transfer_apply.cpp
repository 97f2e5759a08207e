/*
 * Runs a series transfer in two phases under the storage lock. Preparing builds a plan and hands
 * back only its review; applying builds the plan again from the review's own request, id and time,
 * and commits it if the revision still matches. Both phases first settle whatever an earlier
 * operation left pending. Recovery reads the marker, confirms that registry, books and destination
 * are the recorded ones, settles the journal and removes the marker last.
 */
#include "src/persistence/world/series_transfer/series_transfer_apply.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/world/promotion/promotion_restore_apply.hpp"
#include "src/persistence/world/series_transfer/registry_operation.hpp"
#include "src/persistence/world/series_transfer/series_transfer_plan.hpp"
#include "src/persistence/world/series_transfer/world_media_tree.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

Result<model::SeriesTransferReview> prepare_series_transfer(const fs::path& registry,
                                                            const model::series_transfer::Request& request) {
  auto guard = storage_lock();
  if (auto r = recover_registry_operations(registry); !r) return std::move(r).take_error();
  // The identity is made before the time is taken (arguments have no order of their own).
  const std::string world_id = new_uuid_v4();
  // The id and the time travel in the review, so the apply can plan with the same values and
  // arrive at the same revision.
  const std::string prepared_at = current_timestamp();
  auto plan = plan_series_transfer(registry, request, world_id, prepared_at);
  if (!plan) return std::move(plan).take_error();
  return std::move(plan->review);
}

Result<json::Value> apply_series_transfer(const fs::path& registry,
                                          const model::SeriesTransferReview& review) {
  auto guard = storage_lock();
  if (auto r = recover_registry_operations(registry); !r) return std::move(r).take_error();
  // Planned afresh and not taken from the review, so the files written come from what is on disk
  // now.
  auto plan = plan_series_transfer(registry, review.request, review.world_id, review.prepared_at);
  if (!plan) return std::move(plan).take_error();
  // The revision hashes the planned changes together with their before and after hashes. A single
  // byte changed in the source world.json since the review gives another revision and stops here,
  // before the marker is published.
  if (plan->review.revision != review.revision)
    return make_error(
        "The series, source World or its assets changed. Review the transfer again; no files were changed.");
  auto journal = resolve_transaction_path(plan->scope.roots, "registry", kSeriesTransferJournal);
  if (!journal) return std::move(journal).take_error();
  if (auto committed = commit_marked_transaction(
          registry, kSeriesTransferRecord, kTransferRegistryFolderMissing, json::write_pretty(plan->record),
          "series-transfer-record-removal", *journal, plan->scope.roots, plan->files, plan->directories);
      !committed)
    return std::move(committed).take_error();
  // The in-memory World of the plan, whose text was written as world.json; it is not read back
  // from disk.
  return std::move(plan->world);
}

Result<void> remove_series_transfer_marker(const fs::path& registry) {
  return remove_registry_marker(registry, kSeriesTransferRecord, kTransferRegistryFolderMissing,
                                "series-transfer-record-removal");
}

Result<bool> recover_series_transfer(const fs::path& registry) {
  // The apply and prepare paths reach this function while they already hold the storage lock, so
  // the lock has to be re-entrant.
  auto guard = storage_lock();
  auto folder = registry_folder(registry, kTransferRegistryFolderMissing);
  if (!folder) return std::move(folder).take_error();
  const fs::path marker = *folder / kSeriesTransferRecord;
  auto bytes = read_registry_marker(marker);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) return false;
  // Parsed first, then read: a wrong element is the reader's text alone, with no position.
  auto parsed = json::parse(**bytes);
  if (!parsed) return std::move(parsed).take_error();
  // The record may be stored as an object or as a positional array; each form has its own reader.
  auto record = parsed->is_array() ? read_series_transfer_record_array(std::move(*parsed))
                                   : json::take_value<model::SeriesTransferRecord>(std::move(*parsed));
  if (!record) return std::move(record).take_error();
  if (record->version != 1) return make_error("Unsupported series World recovery record; backups retained.");
  // The recovering flag lets a series that already has a worldPath through, since the interrupted
  // transaction may have written the registry before it stopped.
  auto scope = resolve_series_transfer_scope(registry, record->request, true);
  if (!scope) return std::move(scope).take_error();
  const std::string registry_hash = content_hash_hex(scope->registry_bytes);
  auto destination = resolve_transaction_path(scope->roots, "destination", scope->folder_name);
  if (!destination) return std::move(destination).take_error();
  // The registry may carry either recorded hash: the old one if the crash came before its
  // replacement, the new one if after. Any third content means something else has written it
  // since.
  bool owned = (registry_hash == record->registry_before || registry_hash == record->registry_after) &&
               scope->identities.size() == record->identities.size() &&
               *destination == fs::path(record->destination);
  // Compared index by index, so the scope must list the books in the order used when the record
  // was made. The size check above has already cleared owned when the counts differ, which keeps
  // both indexes in range.
  for (std::size_t i = 0; owned && i < scope->identities.size(); ++i)
    owned = same_identity(scope->identities[i], record->identities[i]);
  // Returned before the journal is touched, so journal and marker stay for a later attempt.
  if (!owned)
    return make_error(
        "Series World recovery ownership changed. Restore the original registry and book paths; backups "
        "retained.");
  auto journal = resolve_transaction_path(scope->roots, "registry", kSeriesTransferJournal);
  if (!journal) return std::move(journal).take_error();
  if (auto r = recover_file_transaction_series_transfer(*journal, scope->roots, scope->folder_name,
                                                        scope->folder_name + "/", scope->registry_name,
                                                        record->request.promote);
      !r)
    return std::move(r).take_error();
  // Last on purpose: if settling the journal fails, the marker is still there and the next
  // recovery starts over from it.
  if (auto removed = remove_series_transfer_marker(registry); !removed)
    return std::move(removed).take_error();
  return true;
}

void install_series_transfer_recovery() {
  // Starts from the hooks already installed, so setting this one does not clear the others.
  RecoveryHooks hooks = recovery_hooks();
  hooks.series_transfer = registry_recovery_hook<recover_series_transfer>;
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence
