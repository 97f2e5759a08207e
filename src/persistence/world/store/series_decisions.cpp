/*
 * Swaps the decision list of a stored World for a new one, provided the World on disk still
 * matches the one reviewed. The public function takes both locks and hands over to a helper, which
 * loads, compares, replaces, reads back and saves. A refusal is returned as an error and leaves
 * the save lock usable, whereas an exception poisons it.
 */
#include "src/persistence/world/store/series_decisions.hpp"

#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

Result<model::World> replace_decisions(const fs::path& world_file, const model::World& expected,
                                       const std::vector<model::WorldAssistanceDecision>& decisions) {
  auto stored = load_world_file(world_file);
  if (!stored) return std::move(stored).take_error();
  if (!stored->has_value()) return make_error("The reviewed World is missing.");
  model::World world = std::move(**stored);
  model::World reviewed = model::clone_world(expected);
  model::raise_schema_version(world);
  model::raise_schema_version(reviewed);
  // `updated_at` is compared as it stands, unlike in `same_saved_world`, which levels it first.
  if (!model::window_world_eq(reviewed, world))
    return make_error("The World changed. Run the review again before saving this decision.");
  // An empty list passes and clears the stored decisions.
  for (const auto& decision : decisions) {
    if (decision.world_id != world.id) return make_error("A review decision belongs to a different World.");
  }
  world.assistance_decisions = decisions;
  model::raise_schema_version(world);
  world.updated_at = current_timestamp();
  // The changed World goes through the reader once more, so a list that breaks its rules is refused.
  auto read_back = model::deserialize_world_value(model::write_world(world));
  if (!read_back) return std::move(read_back).take_error();
  // `world_lock_guard` would lock the same non-recursive mutex again, so `save_world` is called
  // directly under the caller's hold.
  if (auto saved = save_world(world_file, *read_back); !saved) return std::move(saved).take_error();
  return std::move(*read_back);
}

}  // namespace

Result<model::World> series_decisions_save(const fs::path& world_file, const model::World& expected,
                                           const std::vector<model::WorldAssistanceDecision>& decisions) {
  auto storage = storage_lock();
  WorldSaveLock lock;
  if (!lock.held()) return make_error(std::string(kWorldSavingUnavailable));
  try {
    return replace_decisions(world_file, expected, decisions);
  } catch (...) {
    // Poisoned before the rethrow: the destructor still unlocks, and later holders then find
    // `held()` false.
    lock.poison();
    throw;
  }
}

}  // namespace sorvel::persistence
