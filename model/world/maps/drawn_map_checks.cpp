// The size guard of the World-building data, and the bounds and studio map check of drawn maps
// holding a studio map.
#include "model/world/maps/drawn_map_checks.hpp"

#include <cmath>
#include <cstddef>

#include "json/text.hpp"
#include "model/world/building/world_building.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/maps/terrain.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world_building/terrain_checks.hpp"
#include "src/domain/world_building/world_building_checks.hpp"

namespace sorvel::model {

namespace {

// Guards a World by measuring its terrain and World-building data against one shared limit, then
// checking the drawn maps that hold a studio map. The limit is 24 * 1024 * 1024 bytes. The first
// fault ends the run and is returned; the World is only read.
constexpr std::size_t kMaxWorldBuildingBytes = 25'165'824;
constexpr std::size_t kMaxNameCharacters = 512;

// Both ends count: 1.0 and 20.0 pass, 0.99 and 20.01 fail, and so does NaN.
bool print_size_in_bounds(double inches) { return std::isfinite(inches) && inches >= 1.0 && inches <= 20.0; }

// The identity and the name follow the studio map's own rules, so the two checks cannot drift.
bool title_and_size_in_bounds(const StampDocument& drawn) {
  return is_valid_studio_identity(drawn.id) && fits_char_limit(drawn.name, kMaxNameCharacters) &&
         print_size_in_bounds(drawn.width_in) && print_size_in_bounds(drawn.height_in);
}

}  // namespace

Result<void> world_building_size_guard(const World& world) {
  std::size_t total = 0;
  for (const StampDocument& drawn : world.drawn_maps) {
    if (!drawn.terrain_v2) continue;
    // Checked before it is written out, so an invalid record is reported as such and never
    // measured.
    if (auto checked = domain::check_terrain_record(*drawn.terrain_v2); !checked) return checked;
    std::string scratch;
    write_terrain_v2(*drawn.terrain_v2, scratch, false);
    total += scratch.size();
  }
  if (world.world_building) {
    if (auto checked = domain::check_world_building(*world.world_building); !checked) return checked;
    std::string scratch;
    write_world_building(*world.world_building, scratch, false);
    total += scratch.size();
  }
  // The sum decides, not any one part: two terrains of 10 MiB and 5 MiB of building data are
  // refused together. Exactly 24 MiB passes.
  if (total > kMaxWorldBuildingBytes) return make_error(std::string(kWorldBuildingTooLarge));
  return {};
}

Result<void> validate_world_drawn_maps(const World& world) {
  // Covers every map first, so a bad terrain in the last map is reported before a bad title in the
  // first.
  if (auto guard = world_building_size_guard(world); !guard) return guard;
  for (const StampDocument& drawn : world.drawn_maps) {
    if (!drawn.studio) continue;
    if (!title_and_size_in_bounds(drawn)) return make_error(std::string(kMapStudioTitleOrSize));
    if (auto studio = validate_map_studio(*drawn.studio); !studio) return studio;
  }
  return {};
}

}  // namespace sorvel::model
