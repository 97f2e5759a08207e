// Field tables of the board records. Fields are in declared order, which is the positional order
// and, but for the board itself, the written key order.
#include "model/world/boards/board_records.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/world/boards/board_checks.hpp"
#include "model/world/boards/board_item_readers.hpp"
#include "model/world/boards/edge_and_ground_readers.hpp"
#include "model/world/records/key_readers.hpp"
#include "model/world/records/named_reader_ops.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "src/domain/canvas_room_checks/canvas_room_checks.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
constexpr j::Presence kPart = j::optional_defaulted;  // absent or null: none; may end an array
constexpr j::Presence kText = j::defaulted;           // absent: empty; null refused

// A board's and a moment's lists are read from parsed values by their list readers; a list
// handed over gives each card and group to the readers of a handed-over one.
template <class T>
Result<std::vector<T>> take_list(j::Value&& list, Result<T> (*from_array)(j::Value&&),
                                 Result<T> (*from_object)(j::Value&&)) {
  // A value that is no array is left to the general reader, which gives the answer for it;
  // as_array below may then count on an array.
  if (!list.is_array()) return j::take_value<std::vector<T>>(std::move(list));
  std::vector<T> out;
  for (j::Value& element : list.as_array()) {
    // A null function pointer means there is no named reader for that form, and the element falls
    // through to the general take_value, as do nulls, numbers and strings. Only one branch runs,
    // so the element is moved once.
    Result<T> one = element.is_array() && from_array     ? from_array(std::move(element))
                    : element.is_object() && from_object ? from_object(std::move(element))
                                                         : j::take_value<T>(std::move(element));
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return out;
}
// Both forms of a card have a named reader, so only elements of neither form reach the general
// one.
Result<std::vector<WorldBoardNode>> take_node_list(j::Value&& list) {
  return take_list<WorldBoardNode>(std::move(list), take_world_board_node_from_array,
                                   take_world_board_node_from_object);
}
// The null stands for the object form: a group object is taken by the general reader through the
// group's table, a group array by its named reader.
Result<std::vector<WorldBoardGroup>> take_group_list(j::Value&& list) {
  return take_list<WorldBoardGroup>(std::move(list), take_world_board_group_from_array, nullptr);
}
// The reader arguments run in a fixed order: borrowed, tracked, handed over, text. Swapping the
// text reader is all that sets the moment's entry apart. The words "a sequence" match what the
// list readers answer for a wrong outer value.
constexpr j::CustomInfo kNodeListInfo =
    named_reader_info<std::vector<WorldBoardNode>, read_world_board_node_list,
                      read_world_board_node_list_tracked, take_node_list, read_world_board_node_list_text>(
        "a sequence");
// Strokes, on every road from a parsed value, go through the one stroke list reader.
Result<std::vector<WorldBoardStroke>> take_stroke_list(j::Value&& list) {
  if (!list.is_array()) return j::take_value<std::vector<WorldBoardStroke>>(std::move(list));
  // Moves the elements out of the value, so `list` is spent afterwards. The stroke reader has an
  // overload for handed-over arrays, which is why strokes don't pass through take_list.
  return read_board_stroke_list_value(std::move(list.as_array()));
}
// Used by the board and the moment alike: strokes have one text list reader, so no second entry is
// needed as for cards and groups.
constexpr j::CustomInfo kStrokeListInfo =
    named_reader_info<std::vector<WorldBoardStroke>, read_world_board_stroke_list,
                      read_world_board_stroke_list_tracked, take_stroke_list,
                      read_world_board_stroke_list_text>("a sequence");
constexpr j::CustomInfo kGroupListInfo =
    named_reader_info<std::vector<WorldBoardGroup>, read_world_board_group_list,
                      read_world_board_group_list_tracked, take_group_list, read_world_board_group_list_text>(
        "a sequence");
// A moment read from JSON text reads its nodes and groups with the second text readers of each.
constexpr j::CustomInfo kMomentNodeListInfo =
    named_reader_info<std::vector<WorldBoardNode>, read_world_board_node_list,
                      read_world_board_node_list_tracked, take_node_list, read_world_board_node_list_text2>(
        "a sequence");
// Equal to kGroupListInfo but for the text reader, so a change to one of the first three readers
// here belongs in both entries.
constexpr j::CustomInfo kMomentGroupListInfo =
    named_reader_info<std::vector<WorldBoardGroup>, read_world_board_group_list,
                      read_world_board_group_list_tracked, take_group_list,
                      read_world_board_group_list_text2>("a sequence");
// A card's kind and shape are read by their own value readers on every road from a parsed value.
Result<WorldBoardShape> node_shape_value(const j::Value& value) {
  // The reader returns an optional, while the slot it fills is for a plain shape. This adapter
  // closes the gap: a failure is passed on, a shape is unwrapped, and null takes the path below.
  auto shape = deserialize_world_board_shape_from_value(value);
  if (!shape) return std::move(shape).take_error();
  if (!*shape) return j::read_value<WorldBoardShape>(value);  // null: the holder reads it as none
  // The first star opens the Result, the second the optional; both are known to hold something by
  // now.
  return **shape;
}
constexpr j::TypeOps kNodeKind = j::type_ops_v<WorldBoardNodeKind>;
constexpr j::TypeOps kNodeShape = j::type_ops_v<WorldBoardShape>;
// The holder keeps the address of kNodeShape, so that object must have static storage, and readers
// attached to the plain shape are reachable through the optional one.
constexpr j::TypeOps kOptionalNodeShape = j::holder_ops<std::optional<WorldBoardShape>>(&kNodeShape);
constexpr j::NamedReaders kNodeKindReaders{
    &j::owned_reader<WorldBoardNodeKind, &next_world_board_node_kind_value>,
    &j::borrowed_reader<WorldBoardNodeKind, &next_world_board_node_kind_value>,
    &j::borrowed_reader<WorldBoardNodeKind, &next_world_board_node_kind_value>, nullptr};
// Uses the adapter and not deserialize_world_board_shape_from_value itself, because these slots
// yield a WorldBoardShape and not an optional.
constexpr j::NamedReaders kNodeShapeReaders{&j::owned_reader<WorldBoardShape, &node_shape_value>,
                                            &j::borrowed_reader<WorldBoardShape, &node_shape_value>,
                                            &j::borrowed_reader<WorldBoardShape, &node_shape_value>, nullptr};
// In the tracked reading of a card's positional form, its shape element is taken by the
// element reader, null included; the other roads read the holder by its table.
constexpr j::NamedReaders kNodeShapeElementReaders{
    nullptr, nullptr, nullptr, nullptr,
    &j::element_reader<std::optional<WorldBoardShape>, &next_world_board_shape_element_tracked>};
// The attachments happen as a side effect of initialising this flag. A false from one call leaves
// the later ones undone, and cards must not be read from static initialisers of other source
// files, which may run before this.
[[maybe_unused]] const bool kNodeValueReadersNamed =
    j::read_through(kNodeKind, kNodeKindReaders) && j::read_through(kNodeShape, kNodeShapeReaders) &&
    j::read_through(kOptionalNodeShape, kNodeShapeElementReaders);
// A card's binding, an edge's look and a room's visual identity, from a parsed value, are read
// by their own readers.
constexpr j::TypeOps kBinding = j::type_ops_v<WorldBoardBinding>;
constexpr j::TypeOps kOptionalBinding = j::holder_ops<std::optional<WorldBoardBinding>>(&kBinding);
constexpr j::TypeOps kAppearance = j::type_ops_v<WorldBoardEdgeAppearance>;
constexpr j::TypeOps kOptionalAppearance =
    j::holder_ops<std::optional<WorldBoardEdgeAppearance>>(&kAppearance);
constexpr j::TypeOps kIdentity = j::type_ops_v<BoardVisualIdentity>;
constexpr j::TypeOps kOptionalIdentity = j::holder_ops<std::optional<BoardVisualIdentity>>(&kIdentity);
// An array, not an && chain: every initialiser is evaluated in order, so one false result doesn't
// keep the other readers from being attached.
[[maybe_unused]] const bool kPartReadersNamed[] = {
    j::read_through(kBinding, j::value_readers_v<WorldBoardBinding, &deserialize_world_board_binding_value>),
    j::read_through(
        kAppearance,
        j::value_readers_v<WorldBoardEdgeAppearance, &deserialize_world_board_edge_appearance_value>),
    j::read_through(kIdentity,
                    j::value_readers_v<BoardVisualIdentity, &deserialize_board_visual_identity_value>)};
// These entries are what the tables below refer to. They hold addresses of the infos above, so the
// infos must stay at namespace scope.
constexpr j::TypeOps kNodes = j::custom_ops(&kNodeListInfo);
constexpr j::TypeOps kStrokes = j::custom_ops(&kStrokeListInfo);
constexpr j::TypeOps kGroups = j::custom_ops(&kGroupListInfo);
constexpr j::TypeOps kMomentNodes = j::custom_ops(&kMomentNodeListInfo);
constexpr j::TypeOps kMomentGroups = j::custom_ops(&kMomentGroupListInfo);
}  // namespace

// These words are what the JSON holds. Renaming one means that boards written with the old word no
// longer match, so treat them as part of the format.
SORVEL_JSON_ENUM_WORDS(WorldBoardEdgeRoute, "curved", "straight", "elbow");
SORVEL_JSON_ENUM_WORDS(WorldBoardEdgeKind, "reference", "story");
SORVEL_JSON_ENUM_WORDS(WorldBoardShape, "rectangle", "ellipse", "diamond");

// The order here is also the place of each field in a positional card, so a field inserted in the
// middle shifts all later ones. Null is allowed only for kPart fields: to reach shape in ninth
// place, a card writes "" for an empty text, entityId or color, but may write null for experience.
// Fields left out when empty or false read back the same, because absence gives that value.
SORVEL_JSON_RECORD_TABLE(WorldBoardNode, "WorldBoardNode", j::RecordOptions{},
                         j::field<&WorldBoardNode::experience>("experience", kPart),
                         j::field<&WorldBoardNode::id>("id"),
                         j::field<&WorldBoardNode::kind>("kind", j::required, {}, &kNodeKind),
                         j::field<&WorldBoardNode::x>("x"), j::field<&WorldBoardNode::y>("y"),
                         j::field<&WorldBoardNode::text>("text", kText, j::omit_empty),
                         j::field<&WorldBoardNode::entity_id>("entityId", kText, j::omit_empty),
                         j::field<&WorldBoardNode::color>("color", kText, j::omit_empty),
                         j::field<&WorldBoardNode::shape>("shape", kPart, {}, &kOptionalNodeShape),
                         j::field<&WorldBoardNode::w>("w", kPart), j::field<&WorldBoardNode::h>("h", kPart),
                         j::field<&WorldBoardNode::image>("image", kText, j::omit_empty),
                         j::field<&WorldBoardNode::studio_map_id>("studioMapId", kPart),
                         j::field<&WorldBoardNode::palette>("palette", kText, j::omit_empty),
                         j::field<&WorldBoardNode::sampled_from>("sampledFrom", kText, j::omit_empty),
                         j::field<&WorldBoardNode::frame>("frame", kText, j::omit_empty),
                         j::field<&WorldBoardNode::caption>("caption", kText, j::omit_empty),
                         j::field<&WorldBoardNode::rotation>("rotation", kPart),
                         j::field<&WorldBoardNode::binding>("binding", kPart, {}, &kOptionalBinding),
                         j::field<&WorldBoardNode::origin>("origin", kPart),
                         j::field<&WorldBoardNode::inbox>("inbox", kText, j::omit_false),
                         j::field<&WorldBoardNode::orphaned>("orphaned", kText, j::omit_false));

// A kind of `reference` isn't written, so an absent kind has to read back as `reference`; the
// member's default must agree with the word named here. Route, ports, bend and appearance may be
// null, while label, relation and intent may be absent but not null.
SORVEL_JSON_RECORD_TABLE(
    WorldBoardEdge, "WorldBoardEdge", j::RecordOptions{},
    j::field<&WorldBoardEdge::appearance>("appearance", kPart, {}, &kOptionalAppearance),
    j::field<&WorldBoardEdge::route>("route", kPart), j::field<&WorldBoardEdge::from_port>("fromPort", kPart),
    j::field<&WorldBoardEdge::to_port>("toPort", kPart),
    j::field<&WorldBoardEdge::bend>("bend", kPart, {}, &kOptionalBoardPointOps),
    j::field<&WorldBoardEdge::id>("id"), j::field<&WorldBoardEdge::from>("from"),
    j::field<&WorldBoardEdge::to>("to"), j::field<&WorldBoardEdge::label>("label", kText, j::omit_empty),
    j::field<&WorldBoardEdge::kind>("kind", kText, j::omit_when_word(WorldBoardEdgeKind::reference)),
    j::field<&WorldBoardEdge::relation>("relation", kText, j::omit_empty),
    j::field<&WorldBoardEdge::intent>("intent", kText, j::omit_empty));

// Only id, name, x and y are demanded. Member lists may be absent and then are empty; whether the
// ids in them exist once and form no cycle is left to check_canvas_groups, after the whole board
// is read.
SORVEL_JSON_RECORD_TABLE(WorldBoardGroup, "WorldBoardGroup", j::RecordOptions{},
                         j::field<&WorldBoardGroup::id>("id"), j::field<&WorldBoardGroup::name>("name"),
                         j::field<&WorldBoardGroup::x>("x"), j::field<&WorldBoardGroup::y>("y"),
                         j::field<&WorldBoardGroup::node_ids>("nodeIds", kText, j::omit_empty),
                         j::field<&WorldBoardGroup::group_ids>("groupIds", kText, j::omit_empty),
                         j::field<&WorldBoardGroup::collapsed>("collapsed", kText, j::omit_false),
                         j::field<&WorldBoardGroup::note>("note", kText, j::omit_empty));

// `identity` and `entities` take null as none; a positional moment that ends before them has
// neither (and fails at `id`, position 2).
SORVEL_JSON_RECORD_TABLE(BoardMoment, "BoardMoment", j::refuse_unknown_keys(),
                         j::field<&BoardMoment::identity>("identity", kPart, {}, &kOptionalIdentity),
                         j::field<&BoardMoment::entities>("entities", kPart),
                         j::field<&BoardMoment::id>("id"), j::field<&BoardMoment::name>("name"),
                         j::field<&BoardMoment::basis>("basis"),
                         j::field<&BoardMoment::nodes>("nodes", kText, {}, &kMomentNodes),
                         j::field<&BoardMoment::edges>("edges", kText),
                         j::field<&BoardMoment::groups>("groups", kText, j::omit_empty, &kMomentGroups),
                         j::field<&BoardMoment::strokes>("strokes", kText, j::omit_empty, &kStrokes),
                         j::field<&BoardMoment::ground>("ground", kPart),
                         j::field<&BoardMoment::atmosphere>("atmosphere", kPart));

// Unknown keys refuse the record, unlike on cards and groups, so a new field must be added here
// before any data carries it. The identity uses the same entry as a moment's, and an empty list of
// moments isn't written.
SORVEL_JSON_RECORD_TABLE(CanvasBoardExperience, "CanvasBoardExperience", j::refuse_unknown_keys(),
                         j::field<&CanvasBoardExperience::variant_group_id>("variantGroupId", kPart),
                         j::field<&CanvasBoardExperience::parent_board_id>("parentBoardId", kPart),
                         j::field<&CanvasBoardExperience::scene>("scene", kPart),
                         j::field<&CanvasBoardExperience::atmosphere>("atmosphere", kPart),
                         j::field<&CanvasBoardExperience::identity>("identity", kPart, {},
                                                                    &kOptionalIdentity),
                         j::field<&CanvasBoardExperience::moments>("moments", kText, j::omit_empty));

// Returns a failed lookup as it is, without turning it into kNoField. That fits the moment's
// table, which refuses unknown keys.
Result<std::size_t> board_moment_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_BoardMoment, key);
}
Result<std::size_t> canvas_board_experience_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_CanvasBoardExperience, key);
}
namespace {
// Attaches the two lookups above to their tables; as an array, both calls are made whatever the
// first returns.
[[maybe_unused]] const bool kRoomKeys[] = {
    j::identify_fields_by(sorvel_json_record_info_BoardMoment, board_moment_field_from_key),
    j::identify_fields_by(sorvel_json_record_info_CanvasBoardExperience,
                          canvas_board_experience_field_from_key)};
// Every reader of an edge and of its look, from text or from a parsed value, finds keys and
// words through the named lookups.
[[maybe_unused]] const bool kEdgeLookups[] = {
    j::identify_fields_by(sorvel_json_record_info_WorldBoardEdge, world_board_edge_field_from_key),
    j::identify_fields_by(sorvel_json_record_info_WorldBoardEdgeAppearance,
                          board_edge_appearance_field_visitor),
    j::identify_variants_by(sorvel_json_enum_info_WorldBoardEdgeKind, world_board_edge_kind_number),
    j::identify_variants_by(sorvel_json_enum_info_EdgeArrows, arrowhead_variant_visitor),
    j::identify_variants_by(sorvel_json_enum_info_EdgePattern, line_pattern_variant_visitor),
    j::identify_variants_by(sorvel_json_enum_info_EdgeTone, accent_colour_variant_visitor),
    j::identify_variants_by(sorvel_json_enum_info_EdgeWeight, stroke_weight_variant_visitor)};
}  // namespace

namespace {

// The stored order of a board's keys, with what each leaves out.
constexpr j::Field kWorldBoardStored[] = {
    j::field<&WorldBoard::experience>("experience", kPart),
    j::field<&WorldBoard::strokes>("strokes", kText, j::omit_empty, &kStrokes),
    j::field<&WorldBoard::groups>("groups", kText, j::omit_empty, &kGroups),
    j::field<&WorldBoard::id>("id"),
    j::field<&WorldBoard::name>("name"),
    j::field<&WorldBoard::nodes>("nodes", kText, j::omit_empty, &kNodes),
    j::field<&WorldBoard::edges>("edges", kText, j::omit_empty),
    j::field<&WorldBoard::pan>("pan", kPart, {}, &kOptionalBoardPointOps),
    j::field<&WorldBoard::zoom>("zoom", kPart),
    j::field<&WorldBoard::ground>("ground", kPart),
    j::field<&WorldBoard::entity_id>("entityId", kText, j::omit_empty),
};
// The count is taken from the array, so a field added there is written without a second edit. Its
// address goes into the board's options, which is why it is a namespace-scope constant.
constexpr j::RecordInfo kWorldBoardStoredInfo{
    "WorldBoard", kWorldBoardStored, static_cast<std::uint32_t>(std::size(kWorldBoardStored)), {}};

// Adapts world_board_from_wire, which consumes a board and returns one, to a check that works in
// place. The board is moved out, judged and moved back. After a refusal `read` is left moved-from,
// so the caller must drop it and use only the error.
Result<void> keep_read_board(WorldBoard& read) {
  Result<WorldBoard> kept = world_board_from_wire(std::move(read));
  if (!kept) return std::move(kept).take_error();
  read = std::move(kept).value();
  return {};
}

// Read in the wire order, checked as soon as it is read, written in the stored order.
constexpr j::RecordOptions board_options() {
  j::RecordOptions o;
  // Ties the check to the table itself, so a board read through this table is validated whether it
  // stands alone or in a list.
  o.check = j::check<&keep_read_board>();
  // Separates writing from reading: without it the board would be written by the wire table, in
  // that order and without the rules for leaving out empty fields.
  o.written_as = &kWorldBoardStoredInfo;
  return o;
}

}  // namespace

// Takes the board over and returns it only if validate_canvas_board accepts it; otherwise the
// board is dropped and the first refusal's message goes back.
Result<WorldBoard> world_board_from_wire(WorldBoard&& wire) {
  WorldBoard board = std::move(wire);
  if (Result<void> valid = validate_canvas_board(board); !valid) return std::move(valid).take_error();
  return board;
}

// Reading follows this order, writing kWorldBoardStored. Strokes, for example, are seventh in a
// positional board but second among the written keys. Both lists now hold the same eleven fields
// and must be changed together: a field added only here would be read and then lost on writing. No
// omit rules stand here since this table isn't used to write.
SORVEL_JSON_RECORD_TABLE(WorldBoard, "BoardWire", board_options(),
                         j::field<&WorldBoard::experience>("experience", kPart),
                         j::field<&WorldBoard::id>("id"), j::field<&WorldBoard::name>("name"),
                         j::field<&WorldBoard::nodes>("nodes", kText, {}, &kNodes),
                         j::field<&WorldBoard::edges>("edges", kText),
                         j::field<&WorldBoard::groups>("groups", kText, {}, &kGroups),
                         j::field<&WorldBoard::strokes>("strokes", kText, {}, &kStrokes),
                         j::field<&WorldBoard::pan>("pan", kPart, {}, &kOptionalBoardPointOps),
                         j::field<&WorldBoard::zoom>("zoom", kPart),
                         j::field<&WorldBoard::ground>("ground", kPart),
                         j::field<&WorldBoard::entity_id>("entityId", kText));

// The nesting check is passed along with the list type because each board's own check sees a
// single board, while a parentBoardId points beyond the board that holds it.
Result<std::vector<WorldBoard>> read_world_boards(json::TextCursor& text) {
  return key_readers::from_text<std::vector<WorldBoard>>(json::type_ops_v<std::vector<WorldBoard>>,
                                                         &domain::check_canvas_room_nesting, text);
}
// For a value the caller no longer needs: its contents may be moved into the boards, so it
// shouldn't be read afterwards.
Result<std::vector<WorldBoard>> read_world_boards(json::Value&& value) {
  return key_readers::taken<std::vector<WorldBoard>>(json::type_ops_v<std::vector<WorldBoard>>,
                                                     &domain::check_canvas_room_nesting, std::move(value));
}
// Leaves the value unchanged and gives no sink, so skipped keys go unreported; nesting is checked
// just as on the other roads.
Result<std::vector<WorldBoard>> read_world_boards(const json::Value& value) {
  return key_readers::borrowed<std::vector<WorldBoard>>(json::type_ops_v<std::vector<WorldBoard>>,
                                                        &domain::check_canvas_room_nesting, value);
}
// The same borrowed reading with a sink. The overload takes a reference, so a caller of this form
// can't leave the sink out by passing null.
Result<std::vector<WorldBoard>> read_world_boards(const json::Value& value,
                                                  json::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<std::vector<WorldBoard>>(
      json::type_ops_v<std::vector<WorldBoard>>, &domain::check_canvas_room_nesting, value, &unknown_keys);
}

}  // namespace sorvel::model
