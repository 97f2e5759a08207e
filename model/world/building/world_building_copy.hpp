// The guarded copy of World-building data: the values kept under the World-building limits are
// copied through these steps, which refuse what the limits do not allow.
#pragma once

#include <cstdint>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model {

// The guarded copy of a value at its level (the value of `worldBuilding`, or of a terrain, is
// level 0): refused below level 40 ("World building nesting is too deep"), for a float that is
// not finite, for an array past 1,000,000 elements or an object past 100,000 keys or with a key
// given twice. Depth first: what lies inside an element or a member is judged before the count
// of its holder.
Result<json::Value> visit_world_building_value(const json::Value& value, std::uint32_t level);
Result<json::Value> copy_world_building_array(const json::Array& array, std::uint32_t level);
Result<json::Value> copy_world_building_object(const json::Object& object, std::uint32_t level);
// One member of an object at `level` into `copy` (its value one level down); `repeated` when the
// source gave the key more than once.
Result<void> copy_world_building_member(std::vector<json::Member>& copy, const json::Member& member,
                                        bool repeated, std::uint32_t level);

}  // namespace sorvel::model
