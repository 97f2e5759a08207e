// The World document: the root record `World` of `world.json`, its schema-version gate and its
// readers and writers. Field order is the positional order (0 to 26) and the written key order;
// the table lives in world_document.cpp.
//
// Every road reads through the one table: JSON text (the file; errors end " at line L column C"),
// a parsed value borrowed or owned (command arguments and storage operations; no position), and
// the tracked reading that also collects the JSON Pointer of every key the model skips. A key
// the record does not know is skipped (and lost on the next write); a key given twice is refused
// on every road; a `schemaVersion` newer than this release knows refuses the whole document.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "json/value_path.hpp"
#include "model/bible/bible.hpp"
#include "model/world/boards/board_records.hpp"
#include "model/world/building/theme.hpp"
#include "model/world/building/wiki_layouts.hpp"
#include "model/world/building/world_building.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/maps/atlas_map.hpp"
#include "model/world/maps/drawn_map.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// The newest World schema version; a World carries 1 to this, or none.
inline constexpr std::uint32_t WORLD_SCHEMA_VERSION = 37;
inline constexpr std::string_view kUnsupportedWorldSchemaVersion =
    "Unsupported World schema version. Open this file with a compatible newer Sorvel; the original has "
    "not been changed.";

// An entry's position on the World's relation graph: x, then y.
using WorldLayoutPosition = std::array<double, 2>;

struct World {
  std::optional<WorldBuilding> world_building;
  std::optional<WorldTheme> theme;
  std::vector<WikiPageLayout> wiki_pages;
  std::vector<WorldAssistanceDecision> assistance_decisions;
  std::optional<WorldKnowledge> knowledge;
  std::optional<std::uint32_t> schema_version;
  std::vector<WorldPropertyTemplate> property_templates;
  std::vector<WorldLinkPreferences> writing_links;
  std::vector<ChangeReviewRecord> change_reviews;
  std::vector<ChangeReviewDraft> change_review_drafts;
  std::string id;
  std::string name;
  std::string created_at;
  std::string updated_at;
  std::string description;
  std::string cover_image;
  std::vector<WorldEntity> entities;
  std::vector<WorldRelation> relations;
  std::map<std::string, WorldLayoutPosition> layout;
  std::optional<WorldCalendar> calendar;
  std::vector<Track> tracks;
  std::vector<WorldEvent> events;
  std::vector<WorldMap> maps;
  std::vector<StampDocument> drawn_maps;
  std::vector<WorldBoard> boards;
  std::vector<WorldSystem> systems;
  std::optional<SeriesBible> bible;
  bool operator==(const World&) const = default;
};
SORVEL_JSON_RECORD(World);

// The gate every reader applies to `schemaVersion` when it meets it: none, or 1 to 37.
Result<void> check_world_schema_version(const std::optional<std::uint32_t>& version);

// The empty World made for a new book or series: both times `now`, the newest schema version.
World new_world(std::string id, std::string name, std::string now);

// JSON text (already decoded, or bytes that must be UTF-8): the whole text is the World.
Result<World> world_from_json_text(std::string_view text);

// JSON held as bytes (branch work, World snapshots): the same reader, every string checked for
// UTF-8 as it is read; invalid UTF-8 fails the read at that string.
inline Result<World> world_from_json_bytes(std::string_view bytes) { return world_from_json_text(bytes); }

// A parsed value, borrowed (left unchanged) or owned (taken over: the consumed reading, which
// moves the value's texts into the World instead of copying them).
Result<World> deserialize_world_value_ref(const json::Value& value);
Result<World> deserialize_world_value(json::Value&& value);
// The owned reading, leaving the husk of `value` (its arrays and objects, emptied of their texts)
// for the caller to drop.
Result<World> deserialize_world_value_in_place(json::Value& value);

// World reader D: the World-valued argument `name` of a command's arguments object. The message
// of a refusal is the reader's; the dispatcher names the argument and the command around it.
Result<World> world_command_argument(const json::Value& args, std::string_view name);

// World reader E: a borrowed value, lying at `path`, read with tracking; the JSON Pointer of every
// key the model does not know (and so drops) is added to `unknown_keys`, kept there also when the
// read fails. The identity inventory of World imports and of a series' shared World reads so.
Result<World> deserialize_world_value_e(const json::Value& value, const json::ValuePath& path,
                                        json::UnknownKeyPointers& unknown_keys);
// The same from the root path.
Result<World> deserialize_world_value_e(const json::Value& value, json::UnknownKeyPointers& unknown_keys);

// The skipped-key report of the portable import and the cloud backup (their strict reading,
// `read_world_value`, reads through it): reader E.
inline Result<World> deserialize_world_value_reporting_skipped_keys(const json::Value& value,
                                                                    json::UnknownKeyPointers& unknown_keys) {
  return deserialize_world_value_e(value, unknown_keys);
}

// The walk of a parsed World object that keeps account of what it leaves behind: `object` lies at
// `path` (the root for a whole World), and the JSON Pointer of every key the model does not know
// is added to `unsupported_field_paths`. Its own members are visited in the object's order, each
// read by the reader of its key (world_walk.hpp). Reader E hands it the object form; the strict
// reading of a portable World or a series' shared World (`read_world_value`) goes through E, by
// its skipped-key report.
Result<World> read_world_from_value(const json::Object& object, const json::ValuePath& path,
                                    json::UnknownKeyPointers& unsupported_field_paths);

// The import's refusal of a World holding fields this release would drop.
inline constexpr std::string_view kPortableWorldFieldsRefused =
    "Portable World contains fields this version cannot retain. Import was refused; use a compatible "
    "version. The source and current World are unchanged.";

// The compact text of command results and of the reader fingerprint, appended to `out`.
void world_to_json_writer(const World& world, std::string& out);
// The stored form of `world.json`, World snapshots and restore records: pretty, two spaces, no
// final newline, appended to `out`. `write_world` gives the JSON value form (keys in byte order).
void world_to_json_writer_2(const World& world, std::string& out);
std::string world_to_pretty_json(const World& world);
json::Value write_world(const World& world);

}  // namespace sorvel::model
