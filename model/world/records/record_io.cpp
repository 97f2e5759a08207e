// Readers and writers of single World records, all through the records' own tables.
#include "model/world/records/record_io.hpp"

#include "json/record.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Backs each text writer in this file. T is deduced from the record passed in, so both layouts are
// built from that type's own table, and `pretty` selects the layout, not the fields. A new record
// type needs no branch here, only a table that the json writers can find.
template <class T>
void write_text(const T& record, std::string& out, bool pretty) {
  if (pretty) {
    j::write_pretty(record, out);
  } else {
    j::write_compact(record, out);
  }
}

}  // namespace

Result<WorldRelation> read_world_relation(std::string_view text) { return j::read_text<WorldRelation>(text); }
// Parsed relations enter under this separate name; the read_world_relation above takes text only.
Result<WorldRelation> read_world_relation_from_value(const j::Value& value) {
  return j::read_value<WorldRelation>(value);
}
void write_world_relation(const WorldRelation& relation, std::string& out, bool pretty) {
  write_text(relation, out, pretty);
}
// Chosen by argument count: write_world_relation(r) returns a parsed value, while
// write_world_relation(r, out, true) writes text into `out`. Overloads cannot differ by return
// type alone, so the two parameter lists must stay distinct. The other writer pairs below follow
// the same pattern.
j::Value write_world_relation(const WorldRelation& relation) { return j::to_value(relation); }

Result<WorldEvent> read_world_event(std::string_view text) { return j::read_text<WorldEvent>(text); }
void write_world_event(const WorldEvent& event, std::string& out, bool pretty) {
  write_text(event, out, pretty);
}
j::Value write_world_event(const WorldEvent& event) { return j::to_value(event); }

Result<Track> read_track(std::string_view text) { return j::read_text<Track>(text); }
Result<Track> read_track(const j::Value& value) { return j::read_value<Track>(value); }
// For a value nested in a larger document: `path` says where it sits, and the keys skipped go to
// the caller's own sink, which can gather them over many calls.
Result<Track> read_track(const j::Value& value, const j::ValuePath& path,
                         j::UnknownKeySink& unsupported_field_paths) {
  return j::read_value_at<Track>(value, path, unsupported_field_paths);
}
Result<std::vector<Track>> read_track_list(std::string_view text) {
  return j::read_text<std::vector<Track>>(text);
}
// Delegates to the overload below as if the value were a whole document. `dropped` is needed
// because the sink parameter is a non-const reference, and it is destroyed on return, so callers
// who must know which keys were skipped have to call the overload with a sink.
Result<std::vector<Track>> read_track_list(const j::Value& value) {
  j::UnknownKeyPointers dropped;
  return read_track_list(value, j::ValuePath::root(), dropped);
}
Result<std::vector<Track>> read_track_list(const j::Value& value, const j::ValuePath& path,
                                           j::UnknownKeySink& unsupported_field_paths) {
  return j::read_value_at<std::vector<Track>>(value, path, unsupported_field_paths);
}
void write_track(const Track& track, std::string& out, bool pretty) { write_text(track, out, pretty); }
j::Value write_track(const Track& track) { return j::to_value(track); }

// `at` is the caller's own position, handed on by reference and not copied, so the caller sees any
// change the reading makes to it.
Result<WorldLinkPreferences> read_world_link_preferences(j::TextPosition& at) {
  return j::read_text_at<WorldLinkPreferences>(at);
}
Result<WorldLinkPreferences> read_world_link_preferences(std::string_view text) {
  return j::read_text<WorldLinkPreferences>(text);
}
// Both branches end in the same read_value call, so an object such as `{}` and an array such as
// `[]` meet the same record rules. A rule added only to read_world_link_preferences_from_value
// would apply to objects here but not to other kinds of value.
Result<WorldLinkPreferences> read_world_link_preferences(const j::Value& value) {
  if (value.is_object()) return read_world_link_preferences_from_value(value);
  return j::read_value<WorldLinkPreferences>(value);
}
// Does not test for an object itself; a direct caller passing another kind gets whatever
// read_value answers for it.
Result<WorldLinkPreferences> read_world_link_preferences_from_value(const j::Value& object) {
  return j::read_value<WorldLinkPreferences>(object);
}
// Goes straight to read_value_at for every kind of value, without the object split of the
// one-argument reader, so a change to that split does not reach this path.
Result<WorldLinkPreferences> read_world_link_preferences(const j::Value& value, const j::ValuePath& path,
                                                         j::UnknownKeySink& unsupported_field_paths) {
  return j::read_value_at<WorldLinkPreferences>(value, path, unsupported_field_paths);
}
void write_world_link_preferences(const WorldLinkPreferences& links, std::string& out, bool pretty) {
  write_text(links, out, pretty);
}
j::Value write_world_link_preferences(const WorldLinkPreferences& links) { return j::to_value(links); }

Result<WorldLinkRule> read_world_link_rule(j::TextPosition& at) { return j::read_text_at<WorldLinkRule>(at); }
Result<WorldLinkRule> read_world_link_rule(std::string_view text) {
  return j::read_text<WorldLinkRule>(text);
}
Result<WorldLinkRule> read_world_link_rule(const j::Value& value) {
  return j::read_value<WorldLinkRule>(value);
}
void write_world_link_rule(const WorldLinkRule& rule, std::string& out, bool pretty) {
  write_text(rule, out, pretty);
}
j::Value write_world_link_rule(const WorldLinkRule& rule) { return j::to_value(rule); }

Result<WorldProperty> read_world_property(j::TextPosition& at) { return j::read_text_at<WorldProperty>(at); }
Result<WorldProperty> read_world_property(std::string_view text) { return j::read_text<WorldProperty>(text); }
void write_world_property(const WorldProperty& property, std::string& out, bool pretty) {
  write_text(property, out, pretty);
}
j::Value write_world_property(const WorldProperty& property) { return j::to_value(property); }

Result<WorldPropertyTemplate> read_world_property_template(j::TextPosition& at) {
  return j::read_text_at<WorldPropertyTemplate>(at);
}
Result<WorldPropertyTemplate> read_world_property_template(std::string_view text) {
  return j::read_text<WorldPropertyTemplate>(text);
}
Result<WorldPropertyTemplate> read_world_property_template(const j::Value& value) {
  return j::read_value<WorldPropertyTemplate>(value);
}
void write_world_property_template(const WorldPropertyTemplate& property_template, std::string& out,
                                   bool pretty) {
  write_text(property_template, out, pretty);
}
j::Value write_world_property_template(const WorldPropertyTemplate& property_template) {
  return j::to_value(property_template);
}

}  // namespace sorvel::model
