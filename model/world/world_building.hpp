// The World-building data of a World (`worldBuilding`): one JSON object of sections kept as the
// value it is, read under a guard on its size and accepted only with the known sections.
#pragma once

#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model {

inline constexpr std::string_view kWorldBuildingTooDeep = "World building nesting is too deep";
inline constexpr std::string_view kWorldBuildingArrayTooLarge = "World building array is too large";
inline constexpr std::string_view kWorldBuildingKeys = "Duplicate or excessive World building keys";
inline constexpr std::string_view kWorldBuildingNonFinite = "Non-finite World building number";
inline constexpr std::string_view kWorldBuildingRefused =
    "Invalid or unsupported World building data; the saved original has not been changed.";

// The seven sections a World-building object may hold.
inline constexpr std::string_view kWorldBuildingKeyNames[] = {
    "version", "languages", "storyAtlas", "accountsByEntry", "entryTable", "graphLayout", "archivedEntityIds"};

// The guard, then the sections: at most 40 levels of nesting, arrays of at most 1,000,000
// elements, objects of at most 100,000 keys none of them repeated, finite numbers; then an
// object with no key but the seven, whose `version` (when given) is the whole number 1.
Result<void> check_world_building(const json::Value& data);

// The guard alone, shared by every value kept under the World-building limits (a drawn map's
// terrain among them), with the same messages.
Result<void> check_world_building_limits(const json::Value& data);

}  // namespace sorvel::model
