// The readers of a board's cards (nodes), strokes and groups, one by one and as the lists of a
// board or a moment: from a parsed value kept intact, handed over (take_), with the skipped
// keys reported (_tracked), and from JSON text. Kinds and presence only; the board checks judge
// the rest once the board is read. The board and moment tables read their lists through the
// list readers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/world/boards/board_records.hpp"

namespace sorvel::model {

// Key identifiers: the number of a key's field in declared order, json::kNoField for any other
// key (skipped).
Result<std::size_t> world_board_node_field_from_key(std::string_view key);
Result<std::size_t> world_board_stroke_field_from_key(std::string_view key);
Result<std::size_t> world_board_group_field_from_key(std::string_view key);

// Enumeration words, exactly as written.
Result<WorldBoardNodeKind> world_board_node_kind_from_name(std::string_view name);
Result<WorldBoardShape> world_board_shape_from_name(std::string_view name);
// A node kind from a value: a word, or an object selecting one; anything else expects "string
// or map".
Result<WorldBoardNodeKind> next_world_board_node_kind_value(const json::Value& value);
// A shape from a value: null none, else as the node kind.
Result<std::optional<WorldBoardShape>> deserialize_world_board_shape_from_value(const json::Value& value);
// The next element of an array read in the tracked reading as a shape: none when no element is
// left or it is null. `next` moves past the element taken.
Result<std::optional<WorldBoardShape>> next_world_board_shape_element_tracked(const json::Array& elements,
                                                                              std::size_t& next);

// One node.
Result<WorldBoardNode> read_world_board_node_from_object(const json::Value& object);
Result<WorldBoardNode> read_world_board_node_from_array(const json::Value& array);
Result<WorldBoardNode> read_world_board_node_from_object_tracked(const json::Value& object,
                                                                 json::UnknownKeySink& unknown_keys);
Result<WorldBoardNode> read_world_board_node_from_array_tracked(const json::Value& array,
                                                                json::UnknownKeySink& unknown_keys);
Result<WorldBoardNode> deserialize_world_board_node_tracked(const json::Value& value,
                                                            json::UnknownKeySink& unknown_keys);
Result<WorldBoardNode> take_world_board_node_from_array(json::Value&& array);
Result<WorldBoardNode> take_world_board_node_from_object(json::Value&& object);
Result<WorldBoardNode> read_world_board_node_text(json::TextCursor& text);
Result<WorldBoardNode> read_world_board_node_text(std::string_view text);
Result<WorldBoardNode> read_world_board_node_text2(json::TextCursor& text);
Result<WorldBoardNode> read_world_board_node_text2(std::string_view text);

// A board's or a moment's `nodes`.
Result<std::vector<WorldBoardNode>> read_world_board_node_list(const json::Value& array);
Result<std::vector<WorldBoardNode>> read_world_board_node_list_tracked(const json::Value& value,
                                                                       json::UnknownKeySink& unknown_keys);
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text(json::TextCursor& text);
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text(std::string_view text);
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text2(json::TextCursor& text);
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text2(std::string_view text);

// One stroke by position, from an array handed over or borrowed.
Result<WorldBoardStroke> read_world_board_stroke_seq_value(json::Value&& array);
Result<WorldBoardStroke> read_world_board_stroke_seq_borrowed(const json::Value& array);
// One stroke: an array by position, an object by key; given a sink, the keys it skips go there.
// One stroke by key, from a borrowed object.
Result<WorldBoardStroke> read_world_board_stroke_from_value(const json::Value& object);
Result<WorldBoardStroke> deserialize_world_board_stroke_value(const json::Value& value,
                                                              json::UnknownKeySink* unknown_keys = nullptr);
// The same from a value handed over.
Result<WorldBoardStroke> deserialize_world_board_stroke_value(json::Value&& value);
Result<WorldBoardStroke> read_world_board_stroke_text(json::TextCursor& text);
Result<WorldBoardStroke> read_world_board_stroke_text(std::string_view text);

// A board's or a moment's `strokes` from the elements of a parsed array, in order; given a
// sink, each stroke's skipped keys are reported under its position.
Result<std::vector<WorldBoardStroke>> read_board_stroke_list_value(const json::Array& elements,
                                                                   json::UnknownKeySink* unknown_keys = nullptr);
// The same from elements handed over.
Result<std::vector<WorldBoardStroke>> read_board_stroke_list_value(json::Array&& elements);
// A `strokes` value, which must be an array, read as above.
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list(const json::Value& value);
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list_tracked(const json::Value& value,
                                                                           json::UnknownKeySink& unknown_keys);
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list_text(json::TextCursor& text);
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list_text(std::string_view text);

// One group.
Result<WorldBoardGroup> read_world_board_group_from_object(const json::Value& object);
Result<WorldBoardGroup> read_world_board_group_from_array(const json::Value& array);
Result<WorldBoardGroup> take_world_board_group_from_array(json::Value&& array);
Result<WorldBoardGroup> read_world_board_group_from_array_tracked(const json::Value& array,
                                                                  json::UnknownKeySink& unknown_keys);
Result<WorldBoardGroup> deserialize_world_board_group_value(const json::Value& value,
                                                            json::UnknownKeySink& unknown_keys);
Result<WorldBoardGroup> read_world_board_group_text(json::TextCursor& text);
Result<WorldBoardGroup> read_world_board_group_text(std::string_view text);
Result<WorldBoardGroup> read_world_board_group_text2(json::TextCursor& text);
Result<WorldBoardGroup> read_world_board_group_text2(std::string_view text);

// A board's or a moment's `groups`.
Result<std::vector<WorldBoardGroup>> read_world_board_group_list(const json::Value& array);
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_tracked(const json::Value& value,
                                                                         json::UnknownKeySink& unknown_keys);
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text(json::TextCursor& text);
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text(std::string_view text);
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text2(json::TextCursor& text);
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text2(std::string_view text);

}  // namespace sorvel::model
