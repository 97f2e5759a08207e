// Field tables of the board, canvas-room and theme records.
#include "model/world/boards/board.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/pending_value.hpp"
#include "model/world/boards/edge_and_ground_readers.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// A stroke's points, from a parsed value, go through their own reader (given a copy where the
// value is only borrowed); JSON text is read, and every form written, as the list of points.
using Points = std::vector<BoardPoint>;
// The shared end of both readers below. A failed read hands on its error and leaves the target as
// it was; a good one replaces the whole list by a move. `out` must point at a Points, since the
// cast cannot check it.
Result<void> store_points(Result<Points> read, void* out) {
  if (!read) return std::move(read).take_error();
  *static_cast<Points*>(out) = std::move(read).value();
  return {};
}
// The list reader consumes what it is given, so a borrowed value is copied first and the caller's
// stays intact.
Result<void> read_points(const j::Value& in, void* out) {
  return store_points(deserialize_seq_from_json_value_b(j::Value(in)), out);
}
// The sink goes unused: a list of number pairs has no keys of its own to report.
Result<void> read_points_reporting(const j::Value& in, void* out, j::UnknownKeySink&) {
  return read_points(in, out);
}
// Here the caller gives the value up, so it is moved along without the copy read_points makes.
Result<void> take_points(j::Value& in, void* out) {
  return store_points(deserialize_seq_from_json_value_b(std::move(in)), out);
}
j::Value points_value(const void* in) { return j::engine::to_value(kBoardPointsOps, in); }
constexpr j::CustomInfo kStrokePointsInfo = [] {
  // `take` is set after the braces, which fill the other members by position; reordering the
  // braced list would pair functions with the wrong roles.
  j::CustomInfo info{"a sequence",     &read_points,           &points_value,
                     &kBoardPointsOps, &read_points_reporting, &kBoardPointsOps};
  info.take = &take_points;
  return info;
}();
// Keeps a pointer to kStrokePointsInfo, which therefore has to stay an object at namespace scope
// and outlive each use of the table.
constexpr j::TypeOps kStrokePointsOps = j::custom_ops(&kStrokePointsInfo);
}  // namespace

// Reads with kBoardPointsOps on purpose. kStrokePointsOps would lead through take_points back into
// this function and never end. The list is returned only when the whole read succeeds, so a bad
// point late in the array yields the error and no partial list.
Result<std::vector<BoardPoint>> deserialize_seq_from_json_value_b(j::Value&& value) {
  Points out;
  if (auto r = j::engine::take_value(kBoardPointsOps, &out, value); !r) return std::move(r).take_error();
  return out;
}

SORVEL_JSON_ENUM_WORDS(EdgeArrows, "none", "end", "both");
SORVEL_JSON_ENUM_WORDS(EdgePattern, "solid", "dashed", "dotted");
// Words stand in the order of the enumerators: "auto" comes first for `auto_`, whose underscore
// never shows in the JSON, and "amber" last.
SORVEL_JSON_ENUM_WORDS(EdgeTone, "auto", "teal", "blue", "violet", "rose", "amber");
SORVEL_JSON_ENUM_WORDS(EdgeWeight, "fine", "regular", "bold");

namespace {
// A binding's kind, read intact (tracked or not), goes by its name and the value given with it
// through deserialize_world_binding_kind_value; a value handed over is read by the table.
constexpr j::TypeOps kBindingKindOps = j::type_ops_v<WorldBindingKind>;
constexpr j::NamedReaders kBindingKindReaders{
    nullptr, &j::borrowed_reader<WorldBindingKind, &deserialize_world_binding_kind_value>,
    &j::borrowed_reader<WorldBindingKind, &deserialize_world_binding_kind_value>, nullptr};
// The constant gives the call a place to run at namespace scope; nothing reads its value. The
// readers are tied to kBindingKindOps, a copy of the type's table, so a field has to name that
// copy to be read through them.
[[maybe_unused]] const bool kBindingKindNamed = j::read_through(kBindingKindOps, kBindingKindReaders);
}  // namespace

// An empty map or book identifier is not written. A binding with kind entity, id "e1" and no map
// or book is written with just "kind" and "id", and reads back equal because the missing keys
// default to empty.
SORVEL_JSON_RECORD_TABLE(WorldBoardBinding, "WorldBoardBinding", j::RecordOptions{},
                         j::field<&WorldBoardBinding::kind>("kind", j::required, {}, &kBindingKindOps),
                         j::field<&WorldBoardBinding::id>("id"),
                         j::field<&WorldBoardBinding::map_id>("mapId", j::defaulted, j::omit_empty),
                         j::field<&WorldBoardBinding::book_id>("bookId", j::defaulted, j::omit_empty));

// `points` names its own table; without it the field would fall back on the plain vector reading
// and lose the point rule set in kBoardPointOps, by which [1, 2, 3] expects fewer elements.
SORVEL_JSON_RECORD_TABLE(WorldBoardStroke, "WorldBoardStroke", j::RecordOptions{},
                         j::field<&WorldBoardStroke::id>("id"), j::field<&WorldBoardStroke::name>("name"),
                         j::field<&WorldBoardStroke::color>("color"),
                         j::field<&WorldBoardStroke::width>("width"),
                         j::field<&WorldBoardStroke::points>("points", j::required, {}, &kStrokePointsOps));

// A text given as "" and one left out end up the same after a read, and neither is written again.
SORVEL_JSON_RECORD_TABLE(WorldBoardGround, "WorldBoardGround", j::RecordOptions{},
                         j::field<&WorldBoardGround::kind>("kind"),
                         j::field<&WorldBoardGround::color>("color", j::defaulted, j::omit_empty),
                         j::field<&WorldBoardGround::color2>("color2", j::defaulted, j::omit_empty),
                         j::field<&WorldBoardGround::image>("image", j::defaulted, j::omit_empty));

namespace {
// An edge look's four words, from a parsed value, go through the words' own readers (given a copy
// where the value is only borrowed); the text road and the tracked reading stay the table's.
template <class Word, Result<Word> (*Read)(j::Value&&)>
constexpr j::NamedReaders kWordReaders{&j::owned_reader<Word, Read>, &j::copied_reader<Word, Read>, nullptr,
                                       nullptr};
// Four separate copies of the words' tables, so that the readers named below belong to the edge
// look's fields and not to the enum types in general.
constexpr j::TypeOps kArrowsOps = j::type_ops_v<EdgeArrows>;
constexpr j::TypeOps kPatternOps = j::type_ops_v<EdgePattern>;
constexpr j::TypeOps kToneOps = j::type_ops_v<EdgeTone>;
constexpr j::TypeOps kWeightOps = j::type_ops_v<EdgeWeight>;
// Each line pairs a table with the reader of the same enum. The template checks that word and
// reader agree, but not that the table does, so a swapped table would still compile.
[[maybe_unused]] const bool kEdgeWordReadersNamed[] = {
    j::read_through(kArrowsOps, kWordReaders<EdgeArrows, &deserialize_edge_arrows_value>),
    j::read_through(kPatternOps, kWordReaders<EdgePattern, &deserialize_edge_pattern_value>),
    j::read_through(kToneOps, kWordReaders<EdgeTone, &deserialize_edge_tone_value>),
    j::read_through(kWeightOps, kWordReaders<EdgeWeight, &deserialize_edge_weight_value>)};
}  // namespace

// All four keys are required, even though the struct's members have starting values: an edge look
// without "weight" is refused, not read as regular. Each field must keep its table pointer, or its
// word bypasses the readers named above.
SORVEL_JSON_RECORD_TABLE(WorldBoardEdgeAppearance, "WorldBoardEdgeAppearance", j::refuse_unknown_keys(),
                         j::field<&WorldBoardEdgeAppearance::arrows>("arrows", j::required, {}, &kArrowsOps),
                         j::field<&WorldBoardEdgeAppearance::pattern>("pattern", j::required, {},
                                                                      &kPatternOps),
                         j::field<&WorldBoardEdgeAppearance::tone>("tone", j::required, {}, &kToneOps),
                         j::field<&WorldBoardEdgeAppearance::weight>("weight", j::required, {}, &kWeightOps));

SORVEL_JSON_RECORD_TABLE(BoardScene, "BoardScene", j::refuse_unknown_keys(),
                         j::field<&BoardScene::book_id>("bookId"),
                         j::field<&BoardScene::section_id>("sectionId"));

// Only "ambienceUrl" may be missing. The order of the fields also fixes the numbers that
// board_visual_identity_field_from_key gives, so a field put in before "palette" would shift it
// from 2 to 3.
SORVEL_JSON_RECORD_TABLE(BoardVisualIdentity, "BoardVisualIdentity", j::refuse_unknown_keys(),
                         j::field<&BoardVisualIdentity::font>("font"),
                         j::field<&BoardVisualIdentity::accent>("accent"),
                         j::field<&BoardVisualIdentity::palette>("palette"),
                         j::field<&BoardVisualIdentity::texture>("texture"),
                         j::field<&BoardVisualIdentity::ambience_url>("ambienceUrl", j::optional_defaulted));

// Looks the key up in the record's own table, so that numbers and table cannot drift apart.
Result<std::size_t> board_visual_identity_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_BoardVisualIdentity, key);
}
namespace {
// Makes the function above the way this record's keys are identified; it has to follow the table
// it refers to.
[[maybe_unused]] const bool kIdentityKeys =
    j::identify_fields_by(sorvel_json_record_info_BoardVisualIdentity, board_visual_identity_field_from_key);
}  // namespace

// Only "image" may be missing. The table names no limits for the six numbers, so a range has to be
// checked by whoever uses them.
SORVEL_JSON_RECORD_TABLE(
    WorldAtmosphere, "WorldAtmosphere", j::refuse_unknown_keys(),
    j::field<&WorldAtmosphere::source>("source"), j::field<&WorldAtmosphere::scene>("scene"),
    j::field<&WorldAtmosphere::image>("image", j::optional_defaulted),
    j::field<&WorldAtmosphere::mode>("mode"), j::field<&WorldAtmosphere::intensity>("intensity"),
    j::field<&WorldAtmosphere::blur>("blur"), j::field<&WorldAtmosphere::overlay>("overlay"),
    j::field<&WorldAtmosphere::grain>("grain"), j::field<&WorldAtmosphere::focal_x>("focalX"),
    j::field<&WorldAtmosphere::focal_y>("focalY"));

}  // namespace sorvel::model
