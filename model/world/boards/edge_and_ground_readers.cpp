/*
 * Passes each call on to the generic JSON functions for its type, so the rules for keys, defaults
 * and variant names stay in the record and enum tables. Text readers work on the caller's cursor,
 * apart from one edge reader that takes a string. Readers of parsed values check the shape first
 * where the forms take different paths, as for an edge kind and a ground. No state is kept between
 * calls, and a refusal comes back as the error in the Result.
 */
#include "model/world/boards/edge_and_ground_readers.hpp"

#include <utility>

#include "json/field_identifiers.hpp"
#include "json/text.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// A null sink goes into the options as it is, so callers need no separate path for reading without
// a report of skipped keys.
template <class T>
Result<T> tracked_or_intact(const j::Value& value, j::UnknownKeySink* unknown_keys) {
  j::ReadOptions options;
  options.unknown_keys = unknown_keys;
  return j::read_value<T>(value, options);
}


}  // namespace

Result<std::size_t> world_board_edge_field_from_key(std::string_view key) {
  // A failed lookup becomes a successful kNoField and its error is dropped, which is what lets an
  // edge carry unknown keys. Callers must test for kNoField before using the number as a field.
  auto field = j::field_number_of_key(sorvel_json_record_info_WorldBoardEdge, key);
  return field ? field : Result<std::size_t>(j::kNoField);
}
Result<std::size_t> world_board_edge_kind_number(std::string_view name) {
  return j::variant_number_of_name(sorvel_json_enum_info_WorldBoardEdgeKind, name);
}
Result<WorldBoardEdgeKind> world_board_edge_kind_from_name(std::string_view name) {
  auto number = world_board_edge_kind_number(name);
  if (!number) return std::move(number).take_error();
  // The cast holds only while the name table and the enum list the variants in the same order from
  // zero: "story" has to be number 1.
  return static_cast<WorldBoardEdgeKind>(number.value());
}
Result<std::size_t> board_edge_appearance_field_visitor(std::string_view key) {
  // Unlike the edge lookup above, the error is passed on, so an unknown key in an appearance is
  // refused.
  return j::field_number_of_key(sorvel_json_record_info_WorldBoardEdgeAppearance, key);
}
Result<std::size_t> arrowhead_variant_visitor(std::string_view name) {
  return j::variant_number_of_name(sorvel_json_enum_info_EdgeArrows, name);
}
Result<std::size_t> line_pattern_variant_visitor(std::string_view name) {
  return j::variant_number_of_name(sorvel_json_enum_info_EdgePattern, name);
}
Result<std::size_t> accent_colour_variant_visitor(std::string_view name) {
  return j::variant_number_of_name(sorvel_json_enum_info_EdgeTone, name);
}
Result<std::size_t> stroke_weight_variant_visitor(std::string_view name) {
  return j::variant_number_of_name(sorvel_json_enum_info_EdgeWeight, name);
}

Result<WorldBoardEdge> read_world_board_edge_json(j::TextCursor& text) {
  return j::read_text_at<WorldBoardEdge>(text);
}
Result<WorldBoardEdge> read_world_board_edge_json(std::string_view text) {
  return j::read_text<WorldBoardEdge>(text);
}
Result<std::vector<WorldBoardEdge>> read_board_edge_list_json(j::TextCursor& text) {
  return j::read_text_at<std::vector<WorldBoardEdge>>(text);
}
Result<WorldBoardEdgeKind> read_board_edge_kind_json(j::TextCursor& text) {
  return j::read_text_at<WorldBoardEdgeKind>(text);
}
Result<std::optional<WorldBoardPort>> read_optional_board_port_json(j::TextCursor& text) {
  return j::read_text_at<std::optional<WorldBoardPort>>(text);
}
Result<std::optional<WorldBoardEdgeAppearance>> read_optional_edge_appearance_json(j::TextCursor& text) {
  return j::read_text_at<std::optional<WorldBoardEdgeAppearance>>(text);
}
Result<WorldBoardEdgeKind> read_board_edge_kind_value(j::PendingValue& pending) {
  // The entry is taken before its shape is looked at, so a refused call has used it up and a
  // second call reports a missing value.
  const j::Value* value = pending.take();
  if (value == nullptr) return make_error("value is missing");
  if (value->is_string()) return world_board_edge_kind_from_name(value->as_string());
  // Numbers, arrays and JSON null stop here, so the message names both accepted forms. Only an
  // object reaches the generic reader below.
  if (!value->is_object()) return make_error(j::invalid_type_message(*value, "string or map"));
  return j::read_value<WorldBoardEdgeKind>(*value);
}

Result<WorldBoardEdgeAppearance> read_world_board_edge_appearance_json(j::TextCursor& text) {
  return j::read_text_at<WorldBoardEdgeAppearance>(text);
}
Result<WorldBoardEdgeAppearance> deserialize_world_board_edge_appearance_value_2(const j::Array& elements) {
  // Wrapping the elements in a Value gives the generic reader an array, which it reads by
  // position.
  return j::read_value<WorldBoardEdgeAppearance>(j::Value(elements));
}
j::Value write_world_board_edge_appearance_value(const WorldBoardEdgeAppearance& appearance) {
  return j::to_value(appearance);
}
std::string write_world_board_edge_appearance_json(const WorldBoardEdgeAppearance& appearance) {
  return j::write_compact(appearance);
}
std::string write_world_board_edge_appearance_pretty(const WorldBoardEdgeAppearance& appearance) {
  return j::write_pretty(appearance);
}

// The second argument is pasted into the function names, so it must match the header's
// declarations: edge_tone yields read_edge_tone_json, deserialize_edge_tone_value and the two
// writers.
#define SORVEL_BOARD_ENUM_OPS(Type, name)                                                        \
  Result<Type> read_##name##_json(j::TextCursor& text) { return j::read_text_at<Type>(text); }    \
  Result<Type> deserialize_##name##_value(j::Value&& value) { return j::take_value<Type>(std::move(value)); } \
  std::string write_##name##_json(Type v) { return j::write_compact(v); }                         \
  j::Value write_##name##_value(Type v) { return j::to_value(v); }

// WorldBoardEdgeKind is absent because its readers are written out above.
SORVEL_BOARD_ENUM_OPS(EdgeArrows, edge_arrows)
SORVEL_BOARD_ENUM_OPS(EdgePattern, edge_pattern)
SORVEL_BOARD_ENUM_OPS(EdgeTone, edge_tone)
SORVEL_BOARD_ENUM_OPS(EdgeWeight, edge_weight)
SORVEL_BOARD_ENUM_OPS(WorldBoardPort, world_board_port)
SORVEL_BOARD_ENUM_OPS(WorldBoardEdgeRoute, world_board_edge_route)
SORVEL_BOARD_ENUM_OPS(WorldBoardShape, world_board_shape)
#undef SORVEL_BOARD_ENUM_OPS

Result<WorldBoardGround> read_world_board_ground_text2(j::TextCursor& text) {
  return j::read_text_at<WorldBoardGround>(text);
}
Result<WorldBoardGround> deserialize_world_board_ground_value_2(const j::Value& value,
                                                                j::UnknownKeySink* unknown_keys) {
  // Elements are matched by position rather than by key, so the sink is not passed along this
  // path.
  if (value.is_array()) return read_world_board_ground_value_array(value.as_array());
  if (value.is_object()) return read_world_board_ground_value_object(value, unknown_keys);
  return make_error(j::invalid_type_message(value, "struct WorldBoardGround"));
}
Result<WorldBoardGround> read_world_board_ground_value_array(const j::Array& elements) {
  return read_world_board_ground(elements);
}
// The shape is not checked here; the dispatcher above calls this only for objects.
Result<WorldBoardGround> read_world_board_ground_value_object(const j::Value& object,
                                                              j::UnknownKeySink* unknown_keys) {
  return tracked_or_intact<WorldBoardGround>(object, unknown_keys);
}
Result<WorldBoardGround> read_world_board_ground(const j::Array& elements) {
  return j::read_value<WorldBoardGround>(j::Value(elements));
}

}  // namespace sorvel::model
