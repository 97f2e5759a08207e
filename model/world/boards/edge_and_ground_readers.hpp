// The named readers and writers of a board's edges, their look, the small enumerations of the
// board records and a board's ground. Each reads and writes through its record's table, so it
// accepts, refuses and reports exactly as the board readers do; the key and name lookups below
// are the ones those tables find keys and variants through.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/pending_value.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/world/boards/board_records.hpp"

namespace sorvel::model {

// --- edges ---

// The number of an edge key's field in declared order, json::kNoField for any other key
// (skipped with its value).
Result<std::size_t> world_board_edge_field_from_key(std::string_view key);
// "reference" or "story", byte for byte; the first as the number of the variant.
Result<std::size_t> world_board_edge_kind_number(std::string_view name);
Result<WorldBoardEdgeKind> world_board_edge_kind_from_name(std::string_view name);
Result<WorldBoardEdge> read_world_board_edge_json(json::TextCursor& text);
Result<WorldBoardEdge> read_world_board_edge_json(std::string_view text);
// A board's or a moment's `edges` where the reader stands at the array.
Result<std::vector<WorldBoardEdge>> read_board_edge_list_json(json::TextCursor& text);
Result<WorldBoardEdgeKind> read_board_edge_kind_json(json::TextCursor& text);
// null is none.
Result<std::optional<WorldBoardPort>> read_optional_board_port_json(json::TextCursor& text);
Result<std::optional<WorldBoardEdgeAppearance>> read_optional_edge_appearance_json(json::TextCursor& text);
// The pending entry of a parsed object as an edge kind: a word, or an object whose one key names
// it with null beside it; a value already taken is missing.
Result<WorldBoardEdgeKind> read_board_edge_kind_value(json::PendingValue& pending);

// --- the look of an edge ---

// The number of an appearance key's field, or the unknown-field error listing the four keys.
Result<std::size_t> board_edge_appearance_field_visitor(std::string_view key);
// The number of the variant named, or the unknown-variant error listing the words in order.
Result<std::size_t> arrowhead_variant_visitor(std::string_view name);
Result<std::size_t> line_pattern_variant_visitor(std::string_view name);
Result<std::size_t> accent_colour_variant_visitor(std::string_view name);
Result<std::size_t> stroke_weight_variant_visitor(std::string_view name);
Result<WorldBoardEdgeAppearance> read_world_board_edge_appearance_json(json::TextCursor& text);
// The positional form, from the elements of a parsed array.
Result<WorldBoardEdgeAppearance> deserialize_world_board_edge_appearance_value_2(const json::Array& elements);
json::Value write_world_board_edge_appearance_value(const WorldBoardEdgeAppearance& appearance);
std::string write_world_board_edge_appearance_json(const WorldBoardEdgeAppearance& appearance);
std::string write_world_board_edge_appearance_pretty(const WorldBoardEdgeAppearance& appearance);

// --- the board enumerations: from text, from a value handed over, and written as the word ---

Result<EdgeArrows> read_edge_arrows_json(json::TextCursor& text);
Result<EdgeArrows> deserialize_edge_arrows_value(json::Value&& value);
std::string write_edge_arrows_json(EdgeArrows arrows);
json::Value write_edge_arrows_value(EdgeArrows arrows);
Result<EdgePattern> read_edge_pattern_json(json::TextCursor& text);
Result<EdgePattern> deserialize_edge_pattern_value(json::Value&& value);
std::string write_edge_pattern_json(EdgePattern pattern);
json::Value write_edge_pattern_value(EdgePattern pattern);
Result<EdgeTone> read_edge_tone_json(json::TextCursor& text);
Result<EdgeTone> deserialize_edge_tone_value(json::Value&& value);
std::string write_edge_tone_json(EdgeTone tone);
json::Value write_edge_tone_value(EdgeTone tone);
Result<EdgeWeight> read_edge_weight_json(json::TextCursor& text);
Result<EdgeWeight> deserialize_edge_weight_value(json::Value&& value);
std::string write_edge_weight_json(EdgeWeight weight);
json::Value write_edge_weight_value(EdgeWeight weight);
Result<WorldBoardPort> read_world_board_port_json(json::TextCursor& text);
Result<WorldBoardPort> deserialize_world_board_port_value(json::Value&& value);
std::string write_world_board_port_json(WorldBoardPort port);
json::Value write_world_board_port_value(WorldBoardPort port);
Result<WorldBoardEdgeRoute> read_world_board_edge_route_json(json::TextCursor& text);
Result<WorldBoardEdgeRoute> deserialize_world_board_edge_route_value(json::Value&& value);
std::string write_world_board_edge_route_json(WorldBoardEdgeRoute route);
json::Value write_world_board_edge_route_value(WorldBoardEdgeRoute route);
Result<WorldBoardShape> read_world_board_shape_json(json::TextCursor& text);
Result<WorldBoardShape> deserialize_world_board_shape_value(json::Value&& value);
std::string write_world_board_shape_json(WorldBoardShape shape);
json::Value write_world_board_shape_value(WorldBoardShape shape);

// --- the ground ---

// From JSON text.
Result<WorldBoardGround> read_world_board_ground_text2(json::TextCursor& text);
// From a parsed value: an array by position, an object by key, anything else refused; given a
// sink, the keys the ground skips go there.
Result<WorldBoardGround> deserialize_world_board_ground_value_2(const json::Value& value,
                                                                json::UnknownKeySink* unknown_keys = nullptr);
Result<WorldBoardGround> read_world_board_ground_value_array(const json::Array& elements);
Result<WorldBoardGround> read_world_board_ground_value_object(const json::Value& object,
                                                              json::UnknownKeySink* unknown_keys = nullptr);
// The positional form from the elements of a parsed array.
Result<WorldBoardGround> read_world_board_ground(const json::Array& elements);

}  // namespace sorvel::model
