// The checks of a read `worldBuilding` record: each answers accepted or the one World-building
// message, so the order of the checks never shows.
#pragma once

#include "json/result.hpp"
#include "model/world/building/world_building.hpp"

namespace sorvel::domain {

// Languages with unique non-blank ids and their lexemes, accounts with unique ids and at most 8
// source ids, at most 10,000 archived ids, the entry table an object, the graph layout an array
// of at most 10,000 points with unique ids and coordinates within ±100,000, the story atlas
// within its limits, and the whole within the size limits.
Result<void> check_world_building(const model::WorldBuilding& data);

}  // namespace sorvel::domain
