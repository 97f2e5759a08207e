/*
 * Turns the cards, strokes and groups of a board into records, from a parsed value or from JSON
 * text. A list reader first makes sure it has a sequence, then hands each element to a reader of
 * one, which accepts an array (fields by position) or an object (fields by key) and leaves the
 * fields to the record's table in board_records.cpp. The first element that fails ends its list
 * with that element's error, so no partial list comes out. The key identifiers are attached to
 * those tables during static initialisation, so reading belongs after it.
 */
#include "model/world/boards/board_item_readers.hpp"

#include <string>
#include <utility>

#include "json/error_texts.hpp"
#include "json/field_identifiers.hpp"
#include "json/text.hpp"
#include "model/world/records/element_keys.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// A list from JSON text, element after element, each by the reader of one; the first failure
// drops what was read.
template <class T, Result<T> (*ReadOne)(j::TextCursor&)>
Result<std::vector<T>> text_list(j::TextCursor& text) {
  // ReadOne is a template argument of cursor type, so for a name with a cursor and a string_view
  // overload the cursor one is chosen, and each element continues where the last one stopped.
  if (Result<void> open = j::open_text_list(text); !open) return std::move(open).take_error();
  std::vector<T> out;
  bool first = true;
  while (true) {
    Result<bool> more = j::next_text_element(text, first);
    if (!more) return std::move(more).take_error();
    // A false answer is the end of the list and not a failure; an empty list therefore comes back
    // as an empty vector on the first turn.
    if (!more.value()) return out;
    Result<T> one = ReadOne(text);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
}

// Read's type picks the cursor overload out of a pair with one name. That is why a string_view
// reader can pass its own name here without calling itself.
template <class T, Result<T> (*Read)(j::TextCursor&)>
Result<T> whole_text(std::string_view text) {
  return j::read_whole_text<T, Read>(text);
}

// Describes the offending value first, so callers pass the value itself and the wording stays the
// same for every form check in this file.
std::string invalid_type(const j::Value& value, std::string_view expected) {
  return j::invalid_type(j::describe_value(value), expected);
}

// Reads from a const reference with default options: the caller keeps its value, and no sink is
// set for skipped keys.
template <class T>
Result<T> intact(const j::Value& value) {
  return j::read_value<T>(value);
}

template <class T>
Result<T> tracked(const j::Value& value, j::UnknownKeySink& unknown_keys) {
  // The options hold only a pointer to the caller's sink, so the sink has to outlive this call;
  // the options themselves end with it.
  j::ReadOptions options;
  options.unknown_keys = &unknown_keys;
  return j::read_value<T>(value, options);
}

// One form of a record: the value must be of that form, else the record's invalid-type error.
template <class T>
Result<T> of_form(const j::Value& value, bool array, std::string_view record,
                  Result<T> (*read)(const j::Value&)) {
  // The flag chooses which test applies. With `array` true, an object such as {} fails the
  // is_array test and is refused here, so `read` is called only with a value of the wanted form.
  if (array ? !value.is_array() : !value.is_object()) return make_error(invalid_type(value, record));
  return read(value);
}

// The elements of an intact array, each an array or an object read by `read_one`.
template <class T>
Result<std::vector<T>> intact_list(const j::Value& value, std::string_view record,
                                   Result<T> (*from_array)(const j::Value&),
                                   Result<T> (*from_object)(const j::Value&)) {
  if (!value.is_array()) return make_error(invalid_type(value, "a sequence"));
  std::vector<T> out;
  for (const j::Value& element : value.as_array()) {
    // The explicit Result<T> around the error gives all three branches one type. An element such
    // as 7 or null is refused with the record's name, while a wrong outer value is refused above
    // as "a sequence".
    Result<T> one = element.is_array()    ? from_array(element)
                    : element.is_object() ? from_object(element)
                                          : Result<T>(make_error(invalid_type(element, record)));
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return out;
}

// Turns a failed lookup into the success value kNoField. An unknown key on a card, stroke or group
// is therefore skipped, where moments and board experiences pass the failure on.
template <class T>
Result<std::size_t> skipping_identifier(const j::RecordInfo& record, std::string_view key) {
  auto field = j::field_number_of_key(record, key);
  return field ? field : Result<std::size_t>(j::kNoField);
}

}  // namespace

Result<std::size_t> world_board_node_field_from_key(std::string_view key) {
  return skipping_identifier<WorldBoardNode>(sorvel_json_record_info_WorldBoardNode, key);
}
Result<std::size_t> world_board_stroke_field_from_key(std::string_view key) {
  return skipping_identifier<WorldBoardStroke>(sorvel_json_record_info_WorldBoardStroke, key);
}
Result<std::size_t> world_board_group_field_from_key(std::string_view key) {
  return skipping_identifier<WorldBoardGroup>(sorvel_json_record_info_WorldBoardGroup, key);
}
// Evaluated for its side effects during static initialisation; nothing reads the flag. The &&
// chain stops at the first false, so a later record is attached only if the earlier ones were.
// Initialisers in other source files have no fixed order relative to this one and must not rely on
// these identifiers.
[[maybe_unused]] const bool kBoardItemKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldBoardNode, world_board_node_field_from_key) &&
    j::identify_fields_by(sorvel_json_record_info_WorldBoardStroke, world_board_stroke_field_from_key) &&
    j::identify_fields_by(sorvel_json_record_info_WorldBoardGroup, world_board_group_field_from_key);

// Wraps the word in a string value and reads that, so the list of accepted words stays in one
// place and an unknown word fails with the enumeration's own error.
Result<WorldBoardNodeKind> world_board_node_kind_from_name(std::string_view name) {
  return j::read_value<WorldBoardNodeKind>(j::Value(std::string(name)));
}
Result<WorldBoardShape> world_board_shape_from_name(std::string_view name) {
  return j::read_value<WorldBoardShape>(j::Value(std::string(name)));
}
Result<WorldBoardNodeKind> next_world_board_node_kind_value(const j::Value& value) {
  if (value.is_string()) return world_board_node_kind_from_name(value.as_string());
  // Null, numbers, booleans and arrays end here: unlike a shape, a kind has no "none" to fall back
  // on.
  if (!value.is_object()) return make_error(invalid_type(value, "string or map"));
  return j::read_value<WorldBoardNodeKind>(value);
}
Result<std::optional<WorldBoardShape>> deserialize_world_board_shape_from_value(const j::Value& value) {
  // Success with an empty optional, which callers must keep apart from a failed Result: null means
  // the card has no shape, a wrong word means the card is refused.
  if (value.is_null()) return std::optional<WorldBoardShape>{};
  if (!value.is_string() && !value.is_object()) return make_error(invalid_type(value, "string or map"));
  auto shape = value.is_string() ? world_board_shape_from_name(value.as_string())
                                 : j::read_value<WorldBoardShape>(value);
  if (!shape) return std::move(shape).take_error();
  return std::optional<WorldBoardShape>(*shape);
}
Result<std::optional<WorldBoardShape>> next_world_board_shape_element_tracked(const j::Array& elements,
                                                                              std::size_t& next) {
  // Running out of elements is no error, since shape may end a positional card. Shape is the ninth
  // field, so a card of eight elements arrives with `next` at 8, gets none, and `next` stays 8.
  // With a ninth element, index 8 is read and `next` becomes 9, even when that read fails.
  if (next >= elements.size()) return std::optional<WorldBoardShape>{};
  return deserialize_world_board_shape_from_value(elements[next++]);
}

// The form check matters because the table itself would accept either form; a caller that asks for
// an object must not silently get a positional reading.
Result<WorldBoardNode> read_world_board_node_from_object(const j::Value& object) {
  return of_form<WorldBoardNode>(object, false, "struct WorldBoardNode", intact<WorldBoardNode>);
}
Result<WorldBoardNode> read_world_board_node_from_array(const j::Value& array) {
  return of_form<WorldBoardNode>(array, true, "struct WorldBoardNode", intact<WorldBoardNode>);
}
Result<WorldBoardNode> read_world_board_node_from_object_tracked(const j::Value& object,
                                                                 j::UnknownKeySink& unknown_keys) {
  // The check is written out because of_form takes a reader of one argument and has no place for
  // the sink.
  if (!object.is_object()) return make_error(invalid_type(object, "struct WorldBoardNode"));
  return tracked<WorldBoardNode>(object, unknown_keys);
}
// A positional card has no keys of its own, but its elements can be objects with keys, so the sink
// is still passed on.
Result<WorldBoardNode> read_world_board_node_from_array_tracked(const j::Value& array,
                                                                j::UnknownKeySink& unknown_keys) {
  if (!array.is_array()) return make_error(invalid_type(array, "struct WorldBoardNode"));
  return tracked<WorldBoardNode>(array, unknown_keys);
}
// The one entry for a card of unknown form in the tracked reading. Its signature is the one
// read_tracked_elements calls for each element of the list.
Result<WorldBoardNode> deserialize_world_board_node_tracked(const j::Value& value,
                                                            j::UnknownKeySink& unknown_keys) {
  if (value.is_array()) return read_world_board_node_from_array_tracked(value, unknown_keys);
  if (value.is_object()) return read_world_board_node_from_object_tracked(value, unknown_keys);
  return make_error(invalid_type(value, "struct WorldBoardNode"));
}
Result<WorldBoardNode> take_world_board_node_from_array(j::Value&& array) {
  // The form is checked before anything is moved, so a refused value is still whole. Once
  // take_value has it, the caller should treat the value as spent.
  if (!array.is_array()) return make_error(invalid_type(array, "struct WorldBoardNode"));
  return j::take_value<WorldBoardNode>(std::move(array));
}
Result<WorldBoardNode> take_world_board_node_from_object(j::Value&& object) {
  if (!object.is_object()) return make_error(invalid_type(object, "struct WorldBoardNode"));
  return j::take_value<WorldBoardNode>(std::move(object));
}
Result<WorldBoardNode> read_world_board_node_text(j::TextCursor& text) {
  return j::read_text_at<WorldBoardNode>(text);
}
Result<WorldBoardNode> read_world_board_node_text(std::string_view text) {
  return whole_text<WorldBoardNode, read_world_board_node_text>(text);
}
// Gives the same result as read_world_board_node_text, to which it forwards; it exists as a
// separate name for the list reader used by moments. A change to the first reader reaches both.
Result<WorldBoardNode> read_world_board_node_text2(j::TextCursor& text) {
  return read_world_board_node_text(text);
}
Result<WorldBoardNode> read_world_board_node_text2(std::string_view text) {
  return read_world_board_node_text(text);
}

// Borrows the whole list and reports no skipped keys. Each element may choose its own form, so
// arrays and objects can be mixed in one list.
Result<std::vector<WorldBoardNode>> read_world_board_node_list(const j::Value& array) {
  return intact_list<WorldBoardNode>(array, "struct WorldBoardNode", read_world_board_node_from_array,
                                     read_world_board_node_from_object);
}
Result<std::vector<WorldBoardNode>> read_world_board_node_list_tracked(const j::Value& value,
                                                                       j::UnknownKeySink& unknown_keys) {
  return read_tracked_elements<WorldBoardNode>(value, unknown_keys, deserialize_world_board_node_tracked);
}
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text(j::TextCursor& text) {
  return text_list<WorldBoardNode, read_world_board_node_text>(text);
}
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text(std::string_view text) {
  return whole_text<std::vector<WorldBoardNode>, read_world_board_node_list_text>(text);
}
// Differs from the first text list only in the reader of one element, so both accept the same
// text.
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text2(j::TextCursor& text) {
  return text_list<WorldBoardNode, read_world_board_node_text2>(text);
}
Result<std::vector<WorldBoardNode>> read_world_board_node_list_text2(std::string_view text) {
  return whole_text<std::vector<WorldBoardNode>, read_world_board_node_list_text2>(text);
}

Result<WorldBoardStroke> read_world_board_stroke_seq_value(j::Value&& array) {
  if (!array.is_array()) return make_error(invalid_type(array, "struct WorldBoardStroke"));
  return j::take_value<WorldBoardStroke>(std::move(array));
}
// Same check as for a stroke handed over, but the array is left as it was.
Result<WorldBoardStroke> read_world_board_stroke_seq_borrowed(const j::Value& array) {
  if (!array.is_array()) return make_error(invalid_type(array, "struct WorldBoardStroke"));
  return intact<WorldBoardStroke>(array);
}
// An object's keys are identified by world_board_stroke_field_from_key, which the stroke's table
// reads through. An array holds no keys, so the sink has nothing to hear from it.
Result<WorldBoardStroke> read_world_board_stroke_from_value(const j::Value& object) {
  return of_form<WorldBoardStroke>(object, false, "struct WorldBoardStroke", intact<WorldBoardStroke>);
}
Result<WorldBoardStroke> deserialize_world_board_stroke_value(const j::Value& value,
                                                              j::UnknownKeySink* unknown_keys) {
  // Arrays go first and leave the sink unused. After the object check, a null sink means the plain
  // reading, so callers that don't track keys need no dummy sink.
  if (value.is_array()) return read_world_board_stroke_seq_borrowed(value);
  if (!value.is_object()) return make_error(invalid_type(value, "struct WorldBoardStroke"));
  if (unknown_keys != nullptr) return tracked<WorldBoardStroke>(value, *unknown_keys);
  return read_world_board_stroke_from_value(value);
}
Result<WorldBoardStroke> deserialize_world_board_stroke_value(j::Value&& value) {
  if (value.is_array()) return read_world_board_stroke_seq_value(std::move(value));
  // Only the array form is moved from. Here `value` is a named variable, so it binds as a const
  // reference and an object is read as borrowed; that call also refuses anything that is neither
  // form.
  return read_world_board_stroke_from_value(value);
}
Result<WorldBoardStroke> read_world_board_stroke_text(j::TextCursor& text) {
  return j::read_text_at<WorldBoardStroke>(text);
}
Result<WorldBoardStroke> read_world_board_stroke_text(std::string_view text) {
  return whole_text<WorldBoardStroke, read_world_board_stroke_text>(text);
}

Result<std::vector<WorldBoardStroke>> read_board_stroke_list_value(const j::Array& elements,
                                                                   j::UnknownKeySink* unknown_keys) {
  std::vector<WorldBoardStroke> out;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // A fresh key reporter for each stroke, built only when a sink was given, ties the skipped
    // keys to the stroke's index: for the third stroke i is 2. Passing the outer sink straight on
    // would lose that position. It lives for one turn of the loop, as long as the read needs it.
    std::optional<ElementKeys> keys;
    if (unknown_keys != nullptr) keys.emplace(*unknown_keys, i);
    Result<WorldBoardStroke> one = deserialize_world_board_stroke_value(elements[i], keys ? &*keys : nullptr);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return out;
}
Result<std::vector<WorldBoardStroke>> read_board_stroke_list_value(j::Array&& elements) {
  std::vector<WorldBoardStroke> out;
  for (j::Value& element : elements) {
    // Each element is given away as it is reached, so after a failure the earlier elements are
    // already spent and the array can't be read again.
    Result<WorldBoardStroke> one = deserialize_world_board_stroke_value(std::move(element));
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return out;
}
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list(const j::Value& value) {
  // The check has to come before as_array, because the shared list reader takes the elements and
  // can no longer report a wrong outer value.
  if (!value.is_array()) return make_error(invalid_type(value, "a sequence"));
  return read_board_stroke_list_value(value.as_array());
}
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list_tracked(const j::Value& value,
                                                                           j::UnknownKeySink& unknown_keys) {
  if (!value.is_array()) return make_error(invalid_type(value, "a sequence"));
  return read_board_stroke_list_value(value.as_array(), &unknown_keys);
}
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list_text(j::TextCursor& text) {
  return text_list<WorldBoardStroke, read_world_board_stroke_text>(text);
}
Result<std::vector<WorldBoardStroke>> read_world_board_stroke_list_text(std::string_view text) {
  return whole_text<std::vector<WorldBoardStroke>, read_world_board_stroke_list_text>(text);
}

Result<WorldBoardGroup> read_world_board_group_from_object(const j::Value& object) {
  return of_form<WorldBoardGroup>(object, false, "struct WorldBoardGroup", intact<WorldBoardGroup>);
}
Result<WorldBoardGroup> read_world_board_group_from_array(const j::Value& array) {
  return of_form<WorldBoardGroup>(array, true, "struct WorldBoardGroup", intact<WorldBoardGroup>);
}
// Groups have a reader of their own for a handed-over array only; handed-over objects go straight
// to the table, as take_group_list shows.
Result<WorldBoardGroup> take_world_board_group_from_array(j::Value&& array) {
  if (!array.is_array()) return make_error(invalid_type(array, "struct WorldBoardGroup"));
  return j::take_value<WorldBoardGroup>(std::move(array));
}
Result<WorldBoardGroup> read_world_board_group_from_array_tracked(const j::Value& array,
                                                                  j::UnknownKeySink& unknown_keys) {
  if (!array.is_array()) return make_error(invalid_type(array, "struct WorldBoardGroup"));
  return tracked<WorldBoardGroup>(array, unknown_keys);
}
Result<WorldBoardGroup> deserialize_world_board_group_value(const j::Value& value,
                                                            j::UnknownKeySink& unknown_keys) {
  if (value.is_array()) return read_world_board_group_from_array_tracked(value, unknown_keys);
  // The form is already known here, so the object goes directly to the tracked reading without a
  // second check.
  if (value.is_object()) return tracked<WorldBoardGroup>(value, unknown_keys);
  return make_error(invalid_type(value, "struct WorldBoardGroup"));
}
Result<WorldBoardGroup> read_world_board_group_text(j::TextCursor& text) {
  return j::read_text_at<WorldBoardGroup>(text);
}
Result<WorldBoardGroup> read_world_board_group_text(std::string_view text) {
  return whole_text<WorldBoardGroup, read_world_board_group_text>(text);
}
// Forwards like its card counterpart, so groups in a moment and groups on a board are read by the
// same rules.
Result<WorldBoardGroup> read_world_board_group_text2(j::TextCursor& text) {
  return read_world_board_group_text(text);
}
Result<WorldBoardGroup> read_world_board_group_text2(std::string_view text) {
  return read_world_board_group_text(text);
}

Result<std::vector<WorldBoardGroup>> read_world_board_group_list(const j::Value& array) {
  return intact_list<WorldBoardGroup>(array, "struct WorldBoardGroup", read_world_board_group_from_array,
                                      read_world_board_group_from_object);
}
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_tracked(const j::Value& value,
                                                                         j::UnknownKeySink& unknown_keys) {
  // Group elements go through deserialize_world_board_group_value, which tells arrays from objects
  // for each element.
  return read_tracked_elements<WorldBoardGroup>(value, unknown_keys, deserialize_world_board_group_value);
}
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text(j::TextCursor& text) {
  return text_list<WorldBoardGroup, read_world_board_group_text>(text);
}
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text(std::string_view text) {
  return whole_text<std::vector<WorldBoardGroup>, read_world_board_group_list_text>(text);
}
// The list reader named in the moment's group entry; apart from the forwarding step it equals the
// first one.
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text2(j::TextCursor& text) {
  return text_list<WorldBoardGroup, read_world_board_group_text2>(text);
}
Result<std::vector<WorldBoardGroup>> read_world_board_group_list_text2(std::string_view text) {
  return whole_text<std::vector<WorldBoardGroup>, read_world_board_group_list_text2>(text);
}

}  // namespace sorvel::model
