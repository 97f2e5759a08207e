// The checks a World's drawn maps pass before the World is accepted (opened for a command,
// exported as a reader, built from an import). They report the first fault and change nothing.
#pragma once

#include <string_view>

#include "json/result.hpp"

namespace sorvel::model {

struct World;

inline constexpr std::string_view kWorldBuildingTooLarge =
    "World building data exceeds the 24 MiB editable limit. Export or remove a map history snapshot before "
    "saving; the previous file remains intact.";
inline constexpr std::string_view kMapStudioTitleOrSize =
    "The map studio title or print dimensions are invalid.";

// Every drawn map's terrain and the World-building data, each valid, measured together as compact
// JSON text: at most 24 MiB in all.
Result<void> world_building_size_guard(const World& world);

// The size guard first; then, in list order, each drawn map that holds a studio map: an id not
// blank and of at most 256 characters, a name of at most 512, a print width and height from 1 to
// 20 inches, then the studio map check. A drawn map without a studio map is passed over.
Result<void> validate_world_drawn_maps(const World& world);

}  // namespace sorvel::model
