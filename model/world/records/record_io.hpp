// One record at a time: the readers and writers of a World's relations, timeline events and
// tracks, writing-link settings, and property definitions and templates. Each reads from JSON
// text (errors with line and column), from a parsed value, or from a parsed value inside a walk
// (the keys it skips reported under the value's path); each writes compact or pretty text, or a
// parsed value (keys in byte order).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "json/value_path.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

Result<WorldRelation> read_world_relation(std::string_view text);
// A parsed element of the World's `relations`, an object by key or an array by position.
Result<WorldRelation> read_world_relation_from_value(const json::Value& value);
void write_world_relation(const WorldRelation& relation, std::string& out, bool pretty);
json::Value write_world_relation(const WorldRelation& relation);

// A parsed event is read by read_world_event_from_value.
Result<WorldEvent> read_world_event(std::string_view text);
void write_world_event(const WorldEvent& event, std::string& out, bool pretty);
json::Value write_world_event(const WorldEvent& event);

Result<Track> read_track(std::string_view text);
Result<Track> read_track(const json::Value& value);
Result<Track> read_track(const json::Value& value, const json::ValuePath& path,
                         json::UnknownKeySink& unsupported_field_paths);
// The World's `tracks`: an array read by the one reader of every record list, each element by
// read_track's rules in order; the first element that fails fails the list.
Result<std::vector<Track>> read_track_list(std::string_view text);
Result<std::vector<Track>> read_track_list(const json::Value& value);
Result<std::vector<Track>> read_track_list(const json::Value& value, const json::ValuePath& path,
                                           json::UnknownKeySink& unsupported_field_paths);
void write_track(const Track& track, std::string& out, bool pretty);
json::Value write_track(const Track& track);

// From JSON text where the reader stands (the reading of the World's `writingLinks`, element by
// element, through the writing-links readers), from a whole text, or from a parsed value (the same
// reading).
Result<WorldLinkPreferences> read_world_link_preferences(json::TextPosition& at);
Result<WorldLinkPreferences> read_world_link_preferences(std::string_view text);
Result<WorldLinkPreferences> read_world_link_preferences(const json::Value& value);
// The preferences from a parsed object, by key; the entry above sends an object here.
Result<WorldLinkPreferences> read_world_link_preferences_from_value(const json::Value& object);
Result<WorldLinkPreferences> read_world_link_preferences(const json::Value& value,
                                                         const json::ValuePath& path,
                                                         json::UnknownKeySink& unsupported_field_paths);
void write_world_link_preferences(const WorldLinkPreferences& links, std::string& out, bool pretty);
json::Value write_world_link_preferences(const WorldLinkPreferences& links);

// From JSON text where the reader stands (the reading of a book's `rules`, element by element,
// through read_world_link_rule_text2), from a whole text, or from a parsed value (the same
// reading, through deserialize_world_link_rule_value).
Result<WorldLinkRule> read_world_link_rule(json::TextPosition& at);
Result<WorldLinkRule> read_world_link_rule(std::string_view text);
Result<WorldLinkRule> read_world_link_rule(const json::Value& value);
void write_world_link_rule(const WorldLinkRule& rule, std::string& out, bool pretty);
json::Value write_world_link_rule(const WorldLinkRule& rule);

// From JSON text where the reader stands (the reading of a template's `fields`, element by
// element, through read_world_property_text) or from a whole text; a parsed value is read by
// deserialize_world_property_value.
Result<WorldProperty> read_world_property(json::TextPosition& at);
Result<WorldProperty> read_world_property(std::string_view text);
void write_world_property(const WorldProperty& property, std::string& out, bool pretty);
json::Value write_world_property(const WorldProperty& property);

// A template's `fields` are read element by element with read_world_property's rules and
// written with write_world_property's.
Result<WorldPropertyTemplate> read_world_property_template(json::TextPosition& at);
Result<WorldPropertyTemplate> read_world_property_template(std::string_view text);
Result<WorldPropertyTemplate> read_world_property_template(const json::Value& value);
void write_world_property_template(const WorldPropertyTemplate& property_template, std::string& out,
                                   bool pretty);
json::Value write_world_property_template(const WorldPropertyTemplate& property_template);

}  // namespace sorvel::model
