/*
 * Reads a snapshot, runs it through the recovery, version, identity and ownership checks, and only
 * then decides which bytes go back. The typed World and the raw JSON value are carried side by
 * side: the first serves the ownership check and the caller, the second is rewritten when the
 * schema or the branch identity has to change. If neither has to, the snapshot's own bytes are
 * returned.
 */
#include "src/persistence/world/store/world_snapshot_restore.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"
#include "src/persistence/world/store/world_origin.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

std::string world_branch_identity_error(std::string_view reason) {
  return "Invalid World branch identity: " + std::string(reason);
}

Result<PreparedWorldRestore> prepare_world_snapshot_restore(const fs::path& world_file,
                                                            std::string_view snapshot_name) {
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  if (auto versions = check_saved_world_versions(world_file); !versions)
    return std::move(versions).take_error();
  auto snapshot = read_world_snapshot_file(world_file, snapshot_name);
  if (!snapshot) return std::move(snapshot).take_error();
  // The bytes are copied, not moved, because the hash and the JSON reading below still use them.
  PreparedWorldRestore prepared{snapshot->bytes, std::move(snapshot->world),
                                content_hash_hex(snapshot->bytes)};

  auto value = json::read_strict_json(snapshot->bytes);
  if (!value) return std::move(value).take_error();
  if (auto identities = check_world_identities(*value); !identities)
    return std::move(identities).take_error();
  std::optional<model::ExperimentalBranch> carried;
  // A missing key means no identity; a key that is present but unreadable stops the restore.
  if (const json::Value* record = value->is_object() ? value->find("experimentalBranch") : nullptr) {
    auto read = model::deserialize_experimental_branch_value(*record);
    if (!read) return make_error(world_branch_identity_error(read.error()));
    carried = std::move(*read);
  }
  auto owner = resolve_world_branch_book(world_file, &prepared.world, carried);
  if (!owner) return std::move(owner).take_error();

  // A snapshot without a version counts as 0 and is raised too. The number is set in the typed
  // World here, and the JSON is brought up separately below so that the bytes follow.
  if (prepared.world.schema_version.value_or(0) < model::WORLD_SCHEMA_VERSION) {
    prepared.world.schema_version = model::WORLD_SCHEMA_VERSION;
    if (!value->is_object())
      return make_error("This snapshot cannot be upgraded. Restore it with the Sorvel that made it.");
    auto stamped = world_from_json_value(std::move(*value));
    if (!stamped) return std::move(stamped).take_error();
    *value = std::move(*stamped);
    prepared.bytes = json::write_pretty(*value);
  }
  // Runs after the upgrade, so the identity goes into the upgraded JSON and these bytes replace
  // those written above. An identity the snapshot carried has already been proved equal to the
  // book's, so the value is new only for a snapshot without one.
  if (*owner && (*owner)->book.metadata.experimental_branch) {
    if (!value->is_object())
      return make_error("This snapshot cannot carry its branch. Restore it into an ordinary World.");
    value->as_object().insert_or_assign(
        "experimentalBranch", model::write_experimental_branch(*(*owner)->book.metadata.experimental_branch));
    prepared.bytes = json::write_pretty(*value);
  }
  return prepared;
}

}  // namespace sorvel::persistence
