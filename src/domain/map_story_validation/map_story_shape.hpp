// The shape check of a studio map's story layer, run on the story as a parsed JSON value before
// any of its records is read: every place that must hold a record holds an object, every place
// that must hold a list holds a list (absent or null counting as empty), and every story time is
// a well-formed time basis. It reads the value, never changes it, and stops at the first fault.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain {

// "The map has invalid story {label}; the saved map has not been changed."
std::string map_story_message(std::string_view label);

// The whole story: "object shape", "list shape", "time basis" or "time basis fields".
Result<void> check_map_story_shape(const json::Value& story);

// One time basis: an object whose `kind` is "day", "event" or "order" and whose other keys
// belong to that kind.
Result<void> check_story_time_basis_shape(const json::Value& basis);

// The elements of a list that may be absent (null pointer) or null: none for those, the
// elements of an array, and "list shape" for anything else.
Result<std::span<const json::Value>> story_list_or_empty(const json::Value* list);

}  // namespace sorvel::domain
