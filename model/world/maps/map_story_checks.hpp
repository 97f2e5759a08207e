// The story layer of a studio map as it is read and checked: the shape check on the parsed value,
// the typed records, then the content check of counts, identities, lengths, ranges and
// references. Every fault answers "The map has invalid story {label}; the saved map has not been
// changed." with the label of the first failing rule.
#pragma once

#include <optional>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// The content check of a typed story; changes nothing.
Result<void> validate_map_story(const MapStory& story);

// The `story` of a studio map from its parsed value: null is no story and nothing is checked;
// anything else goes through the shape check, the records and the content check, and the first
// failure's message is the answer.
Result<std::optional<MapStory>> read_map_story_field(const json::Value& story);
// The story record by key from a JSON object (the keys of the record only).
Result<MapStory> read_map_story_record(const json::Value& object);

// Absent, or not blank after trimming Unicode white space and of at most 256 characters.
bool is_valid_optional_identity(const std::optional<std::string>& text);

}  // namespace sorvel::model
