#include "src/persistence/series/series_list.hpp"

#include "json/text.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {

Result<std::vector<model::Series>> load_series_list(const fs::path& registry) {
  StorageGuard guard = storage_lock();
  const RecoveryHooks hooks = recovery_hooks();
  for (RecoveryHooks::RegistryRecovery step : {hooks.series_transfer, hooks.promotion_restore}) {
    if (step != nullptr) {
      if (auto r = step(registry); !r) return std::move(r).take_error();
    }
  }
  if (auto r = check_series_transfer_pending(registry); !r) return std::move(r).take_error();
  if (auto r = check_promotion_restore_pending(registry); !r) return std::move(r).take_error();
  auto info = followed_metadata(registry);
  if (info && !info->has_value()) return std::vector<model::Series>();
  auto bytes = read_file(registry, FileKind::Settings, Links::Follow);
  if (!bytes) return make_error("Your series list could not be read.");
  auto list = json::read_text<std::vector<model::Series>>(*bytes);
  if (!list) return make_error("Your series list file appears to be damaged and could not be read.");
  return std::move(*list);
}

}  // namespace sorvel::persistence
