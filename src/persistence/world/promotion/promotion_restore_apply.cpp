/*
 * Runs a restore in two calls that each build the whole plan: the first hands out a review, the
 * second plans again with the review's id and time and writes only if the revision comes out the
 * same. The write is covered by a marker and a journal beside the registry. Recovery reads that
 * marker, proves that the series, book and shared World are unchanged, settles the journal and
 * then drops the marker. The storage lock is held through each of these three calls.
 */
#include "src/persistence/world/promotion/promotion_restore_apply.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/world/promotion/promotion_origin.hpp"
#include "src/persistence/world/promotion/promotion_restore_plan.hpp"
#include "src/persistence/world/series_transfer/registry_operation.hpp"
#include "src/persistence/world/series_transfer/series_transfer_apply.hpp"
#include "src/persistence/world/series_transfer/series_transfer_plan.hpp"
#include "src/persistence/world/series_transfer/world_media_tree.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

// The added slash keeps siblings apart: `a/b/c` is within `a/b`, but `a/bc` is not.
bool within(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}

}  // namespace

// The list of places a journal may touch during recovery. It has to cover what the plan writes:
// the history folder, the `world` folder with its images, and `world.json`. A new destination in
// the plan needs a matching case here.
bool is_promotion_restore_destination(const std::string& history_folder, const std::string& owner,
                                      const std::string& path, bool as_folder) {
  if (owner != "book") return false;
  if (within(path, history_folder)) return true;
  if (path == "world" || path.starts_with("world/")) return true;
  // The parent of the histories is allowed only as a folder to create, and `world.json` only as a
  // file.
  return as_folder ? path == kPromotionRestoreHistory : path == "world.json";
}

Result<fs::path> promotion_restore_journal(const fs::path& registry) {
  auto folder = registry_folder(registry, kRestoreRegistryFolderMissing);
  if (!folder) return std::move(folder).take_error();
  // The transaction wants its journal's folder in canonical form.
  auto canonical = canonical_path(*folder);
  if (!canonical) return std::move(canonical).take_error();
  return *canonical / kPromotionRestoreJournal;
}

Result<void> remove_promotion_restore_marker(const fs::path& registry) {
  return remove_registry_marker(registry, kPromotionRestoreMarker, kRestoreRegistryFolderMissing,
                                "promotion-restore-marker-removal");
}

// Nothing of the plan is kept but the review. Its id and time travel with it, because both go into
// the revision that the apply step must reproduce.
Result<model::promotion_restore::Review> prepare_promotion_restore(const fs::path& registry,
                                                                   const std::string& series_id) {
  auto guard = storage_lock();
  if (auto r = recover_registry_operations(registry); !r) return std::move(r).take_error();
  // The identity is made before the time is taken.
  const std::string id = new_uuid_v4();
  const std::string prepared_at = current_timestamp();
  auto plan = plan_promotion_restore(registry, series_id, id, prepared_at);
  if (!plan) return std::move(plan).take_error();
  return std::move(plan->review);
}

// A wrong revision or an unapproved replacement returns before the marker and journal are written,
// so the book is still as it was.
Result<json::Value> apply_promotion_restore(const fs::path& registry,
                                            const model::promotion_restore::Review& review,
                                            bool replace_changed_assets) {
  auto guard = storage_lock();
  if (auto r = recover_registry_operations(registry); !r) return std::move(r).take_error();
  auto plan = plan_promotion_restore(registry, review.series_id, review.id, review.prepared_at);
  if (!plan) return std::move(plan).take_error();
  // With the same id and time, a different revision means that something the plan read has changed
  // since the review.
  if (plan->review.revision != review.revision)
    return make_error(
        "The original, shared World, book or images changed. Review the restoration again; nothing was "
        "changed.");
  // Replacing an image that differs needs its own consent; missing images are added without it.
  if (!replace_changed_assets)
    for (const auto& asset : plan->review.assets)
      if (asset.state == "replace")
        return make_error("Review and approve replacing the changed images before restoring this World.");
  auto journal = promotion_restore_journal(registry);
  if (!journal) return std::move(journal).take_error();
  // The record goes in as the marker's content, which is what recovery reads back to find the
  // history folder and check the owners.
  if (auto committed = commit_marked_transaction(
          registry, kPromotionRestoreMarker, kRestoreRegistryFolderMissing, json::write_pretty(plan->record),
          "promotion-restore-marker-removal", *journal, plan->roots, plan->files, plan->directories);
      !committed)
    return std::move(committed).take_error();
  // The document as prepared for writing, which can differ from the retained original's bytes.
  return std::move(plan->world);
}

Result<model::world_promotion::Record> read_promotion_restore_record_array(json::Value&& array) {
  return json::take_value<model::world_promotion::Record>(std::move(array));
}

// Ownership is proved before the journal is touched. A failure at any step returns with the marker
// still to be removed, so a later call can try again.
Result<bool> recover_promotion_restore(const fs::path& registry) {
  auto guard = storage_lock();
  auto folder = registry_folder(registry, kRestoreRegistryFolderMissing);
  if (!folder) return std::move(folder).take_error();
  const fs::path marker = *folder / kPromotionRestoreMarker;
  auto bytes = read_registry_marker(marker);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) return false;
  // Parsed first, then read: a wrong element is the reader's text alone, with no position.
  auto parsed = json::parse(**bytes);
  if (!parsed) return std::move(parsed).take_error();
  auto record = parsed->is_array() ? read_promotion_restore_record_array(std::move(*parsed))
                                   : model::world_promotion::read_promotion_restore_record_from_value(*parsed);
  if (!record) return std::move(record).take_error();
  // The id becomes a folder name below, so it must have the form of a UUID before it is put into a
  // path.
  if (record->version != 1 || !is_uuid(record->id))
    return make_error("Invalid original World restoration recovery record.");
  // Asks for the origin directly and not through the plan, which refuses a book that has a World:
  // the interrupted restore may have written `world.json` already.
  auto origin = read_world_origin(registry, record->series_id);
  if (!origin) return std::move(origin).take_error();
  if (!*origin)
    return make_error("The promoted World is no longer registered; restoration backups retained.");
  const WorldOrigin& found = **origin;
  // The registry and receipt are compared by digest, so any edit to either file since the marker
  // was written stops recovery, even one about another series.
  if (record->registry_hash != found.registry_hash || !same_identity(record->book, found.book.identity) ||
      fs::path(record->shared_root) != found.shared_root || record->origin_hash != found.origin_hash)
    return make_error(
        "Original World restoration owners changed. Restore their original registration and paths; backups "
        "retained.");
  // The history folder is named by the marker's identity as it was given to the restore.
  const TransactionOwners roots{{"book", fs::path(found.book.identity.root)}};
  const std::string history = std::string(kPromotionRestoreHistory) + "/" + record->id;
  auto journal = promotion_restore_journal(registry);
  if (!journal) return std::move(journal).take_error();
  // Recovery is confined to the book's root, and the callback tells it which journal entries
  // belong to this restore's history folder.
  if (auto r = recover_file_transaction_promotion_restore(
          *journal, roots, history,
          [](const std::string& restore_folder, const std::string& owner, const std::string& path,
             bool as_folder) {
            return is_promotion_restore_destination(restore_folder, owner, path, as_folder);
          });
      !r)
    return std::move(r).take_error();
  // Comes last: removing the marker earlier would leave an unsettled journal that no later call
  // here looks for.
  if (auto removed = remove_promotion_restore_marker(registry); !removed)
    return std::move(removed).take_error();
  return true;
}

// Starts from the hooks already set, so that installing this one keeps the others.
void install_promotion_restore_recovery() {
  RecoveryHooks hooks = recovery_hooks();
  hooks.promotion_restore = registry_recovery_hook<recover_promotion_restore>;
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence
