// libFuzzer target for the map and board readers: atlas maps, drawn maps, studio maps (wire and
// kept), map stories, map features, boards and their canvas rooms. Each input is read as every
// one of these records on the text, parsed-value and tracked roads (see record_checks.hpp), and
// then carried inside a World, as the one element of `maps`, `drawnMaps` or `boards`, through
// every World road: the text, the value borrowed and owned, the command argument and the tracked
// reading. The roads must agree, the unknown keys' pointers must be sorted, unique and under the
// record's place, and the checks of the records read must not crash. Seeded with the map and
// board records of the World fixtures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/records/record_checks.hpp"
#include "model/world/boards/board_checks.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/maps/map_story_checks.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/canvas_room_checks/canvas_room_checks.hpp"

namespace {

using namespace sorvel;
using fuzzing::fail;
using fuzzing::outcome;

void check_pointers(const std::vector<std::string>& pointers, std::string_view under) {
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    const std::string& p = pointers[i];
    if (p.rfind(under, 0) != 0)
      fail("an unknown key's pointer is not under its record", p, std::string(under));
    if (i > 0 && !(pointers[i - 1] < p))
      fail("unknown key pointers not sorted and unique", pointers[i - 1], p);
  }
}

// The plain and the tracked value readings of one record agree.
template <class T>
void check_tracked(const json::Value& value) {
  const std::string plain = outcome(json::read_value<T>(value));
  json::UnknownKeyPointers unknown;
  json::ReadOptions options;
  options.unknown_keys = &unknown;
  const std::string tracked = outcome(json::read_value<T>(value, options));
  if (plain != tracked) fail("plain and tracked readings differ", plain, tracked);
  for (const std::string& p : unknown.pointers())
    if (p.empty() || p.front() != '/') fail("an unknown key's pointer does not start with /", p, "");
  check_pointers(unknown.pointers(), "");
}

template <class T>
void check_kind(std::string_view in, const Result<json::Value>& parsed) {
  fuzzing::check_record<T>(in, parsed);
  if (parsed.ok()) check_tracked<T>(parsed.value());
}

void same(const char* what, const std::string& a, const std::string& b) {
  if (a != b) fail(what, a, b);
}

constexpr std::string_view kWorldHead =
    R"({"schemaVersion":37,"id":"w-fuzz","name":"Fuzz","createdAt":"2026-01-02T03:04:05Z",)"
    R"("updatedAt":"2026-01-02T03:04:05Z",")";

// The input as the one element of the World's list `key`, on every World road.
void check_in_world(std::string_view in, const Result<json::Value>& parsed, std::string_view key) {
  std::string text(kWorldHead);
  text.append(key).append("\":[").append(in).append("]}");
  auto from_text = model::world_from_json_text(text);
  const std::string text_outcome = outcome(from_text);
  if (from_text.ok()) {
    const std::string again =
        outcome(model::world_from_json_text(model::world_to_pretty_json(from_text.value())));
    same("a World holding the record does not read back", text_outcome, again);
    (void)model::validate_world_drawn_maps(from_text.value());
    (void)domain::check_canvas_room_nesting(from_text.value().boards);
  }
  if (!parsed.ok()) return;

  auto world_value = json::parse(text);
  if (!world_value.ok()) return;  // a byte-order mark or the like that only opens a whole text
  const json::Value& value = world_value.value();
  const std::string borrowed = outcome(model::deserialize_world_value_ref(value));
  json::Value copy = value;
  same("owned and borrowed values read differently", borrowed,
       outcome(model::deserialize_world_value(std::move(copy))));
  json::Object args;
  args.insert_or_assign("world", value);
  same("the command argument reads differently", borrowed,
       outcome(model::world_command_argument(json::Value(std::move(args)), "world")));
  json::UnknownKeyPointers unknown;
  same("the tracked reading reads differently", borrowed,
       outcome(model::deserialize_world_value_e(value, unknown)));
  check_pointers(unknown.pointers(), "/" + std::string(key) + "/0");
  // A text that repeats a key: the text road may refuse it, a parsed value keeps the last value.
  const bool text_ok = text_outcome.rfind("ok: ", 0) == 0;
  const bool value_ok = borrowed.rfind("ok: ", 0) == 0;
  const bool repeated_key = !text_ok && fuzzing::repeats_a_key(text);
  if ((text_ok != value_ok && !(repeated_key && value_ok)) || (text_ok && text_outcome != borrowed))
    fail("text and value roads disagree", text_outcome, borrowed);
}

// The named readers of parsed map pieces answer as the records' own reading does.
void check_named_readers(const json::Value& value) {
  same("the studio wire reader differs", outcome(json::read_value<model::StudioMapWire>(value)),
       outcome(model::deserialize_studio_map_wire_value(value)));
  same("the studio map reader differs", outcome(json::read_value<model::StudioMap>(value)),
       outcome(model::read_studio_map(value)));
  same("the feature reader differs", outcome(json::read_value<model::MapFeature>(value)),
       outcome(model::deserialize_map_feature_value(value)));
  (void)outcome(model::read_map_story_field(value));
  auto wire = json::read_value<model::StudioMapWire>(value);
  if (wire.ok()) {
    const bool checked = model::validate_map_studio(wire.value()).ok();
    const bool kept = json::read_value<model::StudioMap>(value).ok();
    if (checked != kept)
      fail("the kept studio map and its check disagree", checked ? "checked" : "refused", "");
  }
  auto board = json::read_value<model::WorldBoard>(value);
  if (board.ok()) {
    (void)model::validate_canvas_board(board.value());
    (void)domain::validate_canvas_rooms(board.value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto parsed = json::parse(in);
  check_kind<model::WorldMap>(in, parsed);
  check_kind<model::StampDocument>(in, parsed);
  check_kind<model::StudioMapWire>(in, parsed);
  check_kind<model::StudioMap>(in, parsed);
  check_kind<model::MapStory>(in, parsed);
  check_kind<model::MapFeature>(in, parsed);
  check_kind<model::WorldBoard>(in, parsed);
  check_kind<model::WorldBoardNode>(in, parsed);
  if (parsed.ok()) check_named_readers(parsed.value());
  for (std::string_view key : {"maps", "drawnMaps", "boards"}) check_in_world(in, parsed, key);
  return 0;
}
