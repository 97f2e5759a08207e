// The World-building data of a World (`worldBuilding`): the story atlas, typed, beside sections
// kept as the JSON values they are (languages, each entry's accounts, the entry table and the
// graph layout) and the archived entry ids. Every road reads it the same way: the value is first
// taken under the World-building guard, then read by its section rules and checked whole; every
// refusal but the guard's, and the story atlas's own reading errors, is the one World-building
// message. Nothing inside it is ever reported as an unknown key.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/maps/story_atlas.hpp"

namespace sorvel::model {

inline constexpr std::string_view kWorldBuildingTooDeep = "World building nesting is too deep";
inline constexpr std::string_view kWorldBuildingArrayTooLarge = "World building array is too large";
inline constexpr std::string_view kWorldBuildingKeys = "Duplicate or excessive World building keys";
inline constexpr std::string_view kWorldBuildingNonFinite = "Non-finite World building number";
inline constexpr std::string_view kWorldBuildingRefused =
    "Invalid or unsupported World building data; the saved original has not been changed.";

// The seven sections a World-building object may hold.
inline constexpr std::string_view kWorldBuildingKeyNames[] = {"version",          "languages",  "storyAtlas",
                                                              "accountsByEntry",  "entryTable", "graphLayout",
                                                              "archivedEntityIds"};

// Fields in their written order. Objects inside the kept values hold their keys in byte order
// and are written back so.
struct WorldBuilding {
  std::optional<StoryAtlas> story_atlas;
  std::uint32_t version = 1;
  std::vector<json::Value> languages;                                 // objects, at most 20
  std::map<std::string, std::vector<json::Value>> accounts_by_entry;  // objects, at most 500 each
  std::optional<json::Value> entry_table;                             // an object
  std::optional<json::Value> graph_layout;                            // any value; checked as points
  std::vector<std::string> archived_entity_ids;
  bool operator==(const WorldBuilding&) const = default;
};
SORVEL_JSON_CUSTOM(WorldBuilding);

// The guard alone, shared by every value kept under the World-building limits (a drawn map's
// terrain among them): the value itself is level 0 and nothing may lie below level 40; arrays of
// at most 1,000,000 elements; objects of at most 100,000 keys, none repeated; finite numbers.
// Depth first: what lies inside an element is judged before the count of its holder.
Result<void> check_world_building_limits(const json::Value& data);

// The envelope of a versioned World-building object: an object whose `version` is the whole
// number 1 and whose every key is one of `names`; its members, else the World-building message.
Result<const json::Object*> check_versioned_object(const json::Value& value,
                                                   std::span<const std::string_view> names);

// A section that is a list of objects: absent gives an empty list; otherwise an array of at most
// `max` elements, every one an object; anything else (null too) the World-building message.
Result<std::vector<json::Value>> check_object_list(const json::Value* value, std::size_t max);

// The reading of a `worldBuilding` value (never null: the World readers take null as absent):
// the guard, then an object whose `version` is the whole number 1 and whose keys are among the
// seven, each section by its rule, then the record checks (`domain::check_world_building`).
Result<WorldBuilding> check_world_building_object(const json::Value& value);

// The writers: compact or pretty text appended to `out`, and the JSON value form.
void write_world_building(const WorldBuilding& data, std::string& out, bool pretty);
json::Value world_building_to_value(const WorldBuilding& data);

}  // namespace sorvel::model
