/*
 * Loads the saved World and compares it with the caller's copy through normalised clones, so the
 * World handed back keeps the time and version it was loaded with.
 */
#include "src/persistence/world/store/world_freshness.hpp"

#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {

bool same_saved_world(const model::World& saved, const model::World& expected) {
  model::World a = model::clone_world(saved);
  model::World b = model::clone_world(expected);
  // With the saved time copied over, a save that only renewed `updated_at` does not count as a
  // change.
  b.updated_at = a.updated_at;
  model::raise_schema_version(a);
  model::raise_schema_version(b);
  return model::window_world_eq(b, a);
}

Result<model::World> check_world_freshness(const std::filesystem::path& world_file,
                                           const model::World& expected, std::string_view changed) {
  auto saved = load_world_file(world_file);
  if (!saved) return std::move(saved).take_error();
  if (!saved->has_value()) return make_error(std::string(kWorldMissing));
  if (!same_saved_world(**saved, expected)) return make_error(std::string(changed));
  return std::move(**saved);
}

}  // namespace sorvel::persistence
