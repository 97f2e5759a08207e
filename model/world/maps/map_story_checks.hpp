// The story layer of a studio map as it is read and checked: the shape check on the parsed value,
// the typed records, then the content check of counts, identities, lengths, ranges and
// references. Every fault answers "The map has invalid story {label}; the saved map has not been
// changed." with the label of the first failing rule.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// The content check of a typed story; changes nothing.
Result<void> validate_map_story(const MapStory& story);

// The `story` of a studio map from its parsed value: null is no story and nothing is checked;
// anything else goes through the shape check, the records and the content check, and the first
// failure's message is the answer.
Result<std::optional<MapStory>> read_map_story_field(const json::Value& story);
// The story record by key from a JSON object (the keys of the record only).
Result<MapStory> read_map_story_from_value(const json::Value& object);

// Absent, or not blank after trimming Unicode white space and of at most 256 characters.
bool is_valid_optional_identity(const std::optional<std::string>& text);

// The identifier list rule: every key of the list (read by `key_of`) is an identity, and no key
// occurs twice (compared exactly, untrimmed).
template <class T, class KeyOf>
bool story_ids_valid(const std::vector<T>& list, KeyOf&& key_of) {
  std::set<std::string_view> seen;
  for (const T& element : list) {
    const std::string& key = key_of(element);
    if (!is_valid_studio_identity(key) || !seen.insert(key).second) return false;
  }
  return true;
}

// A day from -(2^53 - 1) to 2^53 - 1, an event of an identity, or an order of two identities.
bool knowledge_basis_valid(const KnowledgeBasis& basis);

}  // namespace sorvel::model
