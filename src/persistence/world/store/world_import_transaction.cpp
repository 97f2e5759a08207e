#include "src/persistence/world/store/world_import_transaction.hpp"

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

Result<void> finish_world_import_transaction(const fs::path& folder) {
  // Only a location that is plainly absent is settled; a metadata failure of any other kind goes
  // on to the recovery, which looks again from the canonical folder.
  auto info = link_metadata(folder / std::string(kWorldImportTransactionName));
  if (info && !info->has_value()) return {};
  auto guard = storage_lock();
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  // The journal may name `world.json` of this folder only; any other destination is refused by
  // the journal reader, and its backups are kept.
  return recover_file_transaction(*canonical / std::string(kWorldImportTransactionName),
                                  TransactionOwners{{std::string(kWorldTransactionOwner), *canonical}});
}

void install_world_import_recovery() {
  RecoveryHooks hooks = recovery_hooks();
  hooks.world_import = [](const fs::path& folder) { return finish_world_import_transaction(folder); };
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence
