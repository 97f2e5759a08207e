// Field tables of a studio map feature, its label, custom item and shape.
#include "model/world/maps/map_feature.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record_entries.hpp"
#include "json/table_forms.hpp"
#include "model/world/maps/feature_label_readers.hpp"
#include "model/world/maps/studio_map_parts.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Starts from the options that refuse unknown keys and only sets the variant mark on top, so the
// polygon, line and point tables below share one set of options. Dropping the starting call would
// lose the refusal of unknown keys for all three shapes.
constexpr j::RecordOptions shape_options() {
  j::RecordOptions o = j::refuse_unknown_keys();
  o.variant = true;
  return o;
}

// The custom item's written form: its one key, in the text forms and the value form alike.
constexpr j::Field kCustomItemFields[] = {j::field<&MapCustomItem::symbol>("symbol")};
// A plain record description kept apart from the item's custom table below: this one knows the key
// `symbol`, while the custom table knows which functions read and write. The field count is taken
// from the array, so a new field needs only an entry there.
constexpr j::RecordInfo kCustomItemRecord{"MapCustomItem", kCustomItemFields,
                                          static_cast<std::uint32_t>(std::size(kCustomItemFields)),
                                          j::refuse_unknown_keys()};
constexpr j::TypeOps kCustomItemWrittenOps = j::record_ops(&kCustomItemRecord);

// Every road, JSON text included (which parses the item first), reads it by its own reader.
Result<void> read_custom_item(const j::Value& in, MapCustomItem& out) {
  // The error is moved out and `out` is assigned only after a good read, so on failure the
  // caller's item keeps the value it had.
  auto item = read_map_custom_item(in);
  if (!item) return std::move(item).take_error();
  out = item.value();
  return {};
}

// Writes through the record operations rather than the type's own table, because that table names
// this very function as its value writer. The operations take the item by address, so they must
// describe exactly MapCustomItem.
j::Value custom_item_value(const MapCustomItem& in) {
  return j::engine::to_value(kCustomItemWrittenOps, &in);
}

}  // namespace

// Joins the two halves: reading goes to read_custom_item, the value form to custom_item_value, and
// the written form follows kCustomItemWrittenOps. All three have to agree on the key `symbol`, or
// an item that was written would not read back.
SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(MapCustomItem, "MapCustomItem", read_custom_item, custom_item_value,
                                    &kCustomItemWrittenOps);

// `x` and `y` carry no option and so are required, while the other three may be missing. For
// example {"x": 3, "y": 4} reads with rotation, hidden and manual unset, which is not the same as
// a `hidden` set to false.
SORVEL_JSON_RECORD_TABLE(FeatureLabel, "FeatureLabel", j::refuse_unknown_keys(),
                         j::field<&FeatureLabel::x>("x"), j::field<&FeatureLabel::y>("y"),
                         j::field<&FeatureLabel::rotation>("rotation", j::optional_defaulted),
                         j::field<&FeatureLabel::hidden>("hidden", j::optional_defaulted),
                         j::field<&FeatureLabel::manual>("manual", j::optional_defaulted));

Result<FeatureLabel> read_feature_label_from_value(const j::Value& object) {
  return j::table_forms::keyed_form<FeatureLabel>(object);
}

// A polygon's body and a line's body look the same, each with the single key `points`, so the body
// alone cannot tell them apart. The choice rests entirely on the `type` tag.
SORVEL_JSON_RECORD_TABLE(GeometryPolygon, "Geometry::Polygon", shape_options(),
                         j::field<&GeometryPolygon::points>("points"));
SORVEL_JSON_RECORD_TABLE(GeometryLine, "Geometry::Line", shape_options(),
                         j::field<&GeometryLine::points>("points"));
SORVEL_JSON_RECORD_TABLE(GeometryPoint, "Geometry::Point", shape_options(),
                         j::field<&GeometryPoint::point>("point"));
// The words stand in the order of the alternatives in Geometry's std::variant, so "line" is 1 and
// gives a GeometryLine. Reordering either list without the other would read one shape's body as
// another's.
SORVEL_JSON_TAGGED_TABLE(Geometry, "Geometry", "type", "polygon", "line", "point");
SORVEL_JSON_TAG_READER(Geometry, geometry_type_from_value);

namespace {
// Views the same bytes without a copy, as key_bytes does in the other direction. The result is
// valid only as long as the storage behind the argument.
std::string_view key_text(std::span<const std::uint8_t> key) {
  return {reinterpret_cast<const char*>(key.data()), key.size()};
}
std::span<const std::uint8_t> key_bytes(std::string_view key) {
  return {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()};
}
}  // namespace

// A polygon and a line share the one key of their bodies; the point's is its own.
Result<std::size_t> geometry_points_field_from_key(std::string_view key) {
  // The polygon's table answers for lines too, which holds because both have `points` as their
  // only field, number 0. For either shape "points" gives 0 and "point" is refused. A key added to
  // just one of them would need a lookup of its own.
  return j::field_number_of_key(sorvel_json_record_info_GeometryPolygon, key);
}
Result<std::size_t> geometry_points_field_from_key(std::span<const std::uint8_t> key) {
  return geometry_points_field_from_key(key_text(key));
}
Result<std::size_t> geometry_point_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_GeometryPoint, key);
}
Result<std::size_t> geometry_point_field_from_key(std::span<const std::uint8_t> key) {
  return geometry_point_field_from_key(key_text(key));
}

namespace {
// A shape's body is always read as content buffered after its tag: its keys as it holds them.
Result<std::size_t> buffered_points_key(std::string_view key) {
  // Turning the key into bytes selects the span overload, the form meant for keys of buffered
  // content. The signature still takes a string_view because that is what identify_fields_by is
  // given for the tables below.
  return geometry_points_field_from_key(key_bytes(key));
}
Result<std::size_t> buffered_point_key(std::string_view key) {
  return geometry_point_field_from_key(key_bytes(key));
}
// The array exists for the calls in its initializer, which tie each shape's table to its key
// lookup; no code here reads the results. Polygon and line are given the same function, the point
// its own. Removing an entry as unused would also remove that tie.
[[maybe_unused]] const bool kGeometryKeys[] = {
    j::identify_fields_by(sorvel_json_record_info_GeometryPolygon, buffered_points_key),
    j::identify_fields_by(sorvel_json_record_info_GeometryLine, buffered_points_key),
    j::identify_fields_by(sorvel_json_record_info_GeometryPoint, buffered_point_key)};
}  // namespace

// From text an item kind is its word; the optional field's null is its reader's.
Result<MapItemKind> read_map_item_kind(j::TextPosition& at) { return j::read_text_at<MapItemKind>(at); }
// The bare word reader is passed in as a template argument, so the required and the optional form
// accept the same words and differ only in how they treat null.
Result<std::optional<MapItemKind>> read_optional_item_kind(j::TextPosition& at) {
  return j::read_optional_text<MapItemKind, &read_map_item_kind>(at);
}

namespace {
// A feature's custom item, shape and label are written by their own named writers, of the same form.
constexpr auto& kCustomItemWriters =
    j::named_writers_v<MapCustomItem, &write_map_custom_item_json, &write_map_custom_item_json_pretty,
                       &write_map_custom_item_value>;
// This object stands at namespace scope because the optional form on the next line is a constant
// built from its address, which needs static storage. The geometry, label and enumeration
// operations below follow the same pattern.
constexpr j::TypeOps kCustomItemOps = j::type_ops_v<MapCustomItem>;
constexpr j::TypeOps kOptionalCustomItemOps = j::holder_ops<std::optional<MapCustomItem>>(&kCustomItemOps);
constexpr auto& kGeometryWriters =
    j::named_writers_v<Geometry, &write_geometry_json, &write_geometry_json_pretty, &write_geometry>;
constexpr j::TypeOps kGeometryOps = j::type_ops_v<Geometry>;
constexpr auto& kLabelWriters =
    j::named_writers_v<FeatureLabel, &write_feature_label_json, &write_feature_label_json_pretty,
                       &write_feature_label_value>;
constexpr j::TypeOps kLabelOps = j::type_ops_v<FeatureLabel>;
constexpr j::TypeOps kOptionalLabelOps = j::holder_ops<std::optional<FeatureLabel>>(&kLabelOps);
// A feature's shape and enumerations in a parsed value are read by their own readers: the shape on
// every road, the enumerations when the value is handed over.
constexpr j::NamedReaders kGeometryReaders{&j::owned_reader<Geometry, &read_geometry_content>,
                                           &j::borrowed_reader<Geometry, &read_geometry_borrowed>,
                                           &j::borrowed_reader<Geometry, &read_geometry_map>,
                                           &j::text_reader<Geometry, &read_geometry_json>};
// Both value slots lead to the same deserialize function: a handed-over value is passed on, a
// borrowed one goes through the copying adapter. The two null slots name no reader of this file
// for the remaining roads. The place and building kinds are set up alike.
constexpr j::NamedReaders kFeatureKindReaders{&j::owned_reader<FeatureKind, &deserialize_feature_kind_value>,
                                              &j::copied_reader<FeatureKind, &deserialize_feature_kind_value>,
                                              nullptr, nullptr};
constexpr j::TypeOps kFeatureKindOps = j::type_ops_v<FeatureKind>;
constexpr j::NamedReaders kPlaceKindReaders{
    &j::owned_reader<MapPlaceKind, &deserialize_map_place_kind_value>,
    &j::copied_reader<MapPlaceKind, &deserialize_map_place_kind_value>, nullptr, nullptr};
constexpr j::TypeOps kPlaceKindOps = j::type_ops_v<MapPlaceKind>;
constexpr j::TypeOps kOptionalPlaceKindOps = j::holder_ops<std::optional<MapPlaceKind>>(&kPlaceKindOps);
constexpr j::NamedReaders kBuildingKindReaders{
    &j::owned_reader<MapBuildingKind, &deserialize_map_building_kind_value>,
    &j::copied_reader<MapBuildingKind, &deserialize_map_building_kind_value>, nullptr, nullptr};
constexpr j::TypeOps kBuildingKindOps = j::type_ops_v<MapBuildingKind>;
constexpr j::TypeOps kOptionalBuildingKindOps =
    j::holder_ops<std::optional<MapBuildingKind>>(&kBuildingKindOps);
// Unlike the other enumerations, the item kind also fills the text slot, with read_map_item_kind.
constexpr j::NamedReaders kItemKindReaders{&j::owned_reader<MapItemKind, &deserialize_map_item_kind_value>,
                                           &j::copied_reader<MapItemKind, &deserialize_map_item_kind_value>,
                                           nullptr, &j::text_reader<MapItemKind, &read_map_item_kind>};
constexpr j::TypeOps kItemKindOps = j::type_ops_v<MapItemKind>;
constexpr j::TypeOps kOptionalItemKindOps = j::holder_ops<std::optional<MapItemKind>>(&kItemKindOps);
constexpr auto& kLabelReaders =
    j::value_and_text_readers_v<FeatureLabel, &deserialize_feature_label_value, &read_feature_label_json>;
// A custom item handed over in a parsed value is read by the custom item's own reader.
constexpr j::NamedReaders kCustomItemReaders{
    &j::owned_reader<MapCustomItem, &deserialize_map_custom_item_value>,
    &j::borrowed_reader<MapCustomItem, &deserialize_map_custom_item_value>,
    &j::borrowed_reader<MapCustomItem, &deserialize_map_custom_item_value>, nullptr};
// Readers are attached to the inner operations, and the optional fields reach them through their
// holders. The item kind is the exception: its optional form gets a text reader as well, since
// read_optional_item_kind deals with null and word together. As with the key ties above, the calls
// matter and the stored results do not.
[[maybe_unused]] const bool kNamedReaders[] = {
    j::read_through(kLabelOps, kLabelReaders),
    j::read_through(kCustomItemOps, kCustomItemReaders),
    j::read_through(kGeometryOps, kGeometryReaders),
    j::read_through(kFeatureKindOps, kFeatureKindReaders),
    j::read_through(kPlaceKindOps, kPlaceKindReaders),
    j::read_through(kBuildingKindOps, kBuildingKindReaders),
    j::read_through(kItemKindOps, kItemKindReaders),
    j::read_through(kOptionalItemKindOps,
                    j::text_readers_v<std::optional<MapItemKind>, &read_optional_item_kind>)};
// Only the item, the shape and the label have writers named here; no enumeration is listed.
[[maybe_unused]] const bool kNamedWriters[] = {j::write_through(kCustomItemOps, kCustomItemWriters),
                                               j::write_through(kGeometryOps, kGeometryWriters),
                                               j::write_through(kLabelOps, kLabelWriters)};
}  // namespace

// The order of the entries fixes the field numbers: `id` is 0, `kind` 1, `geometry` 6 and
// `stairLinkId` 19. Moving an entry changes the positional form and the written key order as well.
// The fields that pass an operations pointer are those with readers or writers named above;
// leaving the pointer out would cut the field off from them. An optional member needs the
// operations of its optional form, not the inner ones.
SORVEL_JSON_RECORD_TABLE(
    MapFeature, "MapFeature", j::refuse_unknown_keys(), j::field<&MapFeature::id>("id"),
    j::field<&MapFeature::kind>("kind", j::required, {}, &kFeatureKindOps),
    j::field<&MapFeature::place_kind>("placeKind", j::optional_defaulted, {}, &kOptionalPlaceKindOps),
    j::field<&MapFeature::building_kind>("buildingKind", j::optional_defaulted, {},
                                         &kOptionalBuildingKindOps),
    j::field<&MapFeature::item_kind>("itemKind", j::optional_defaulted, {}, &kOptionalItemKindOps),
    j::field<&MapFeature::custom_item>("customItem", j::optional_defaulted, {}, &kOptionalCustomItemOps),
    j::field<&MapFeature::geometry>("geometry", j::required, {}, &kGeometryOps),
    j::field<&MapFeature::name>("name", j::optional_defaulted),
    j::field<&MapFeature::description>("description", j::optional_defaulted),
    j::field<&MapFeature::label>("label", j::optional_defaulted, {}, &kOptionalLabelOps),
    j::field<&MapFeature::variant>("variant", j::optional_defaulted),
    j::field<&MapFeature::size>("size", j::optional_defaulted),
    j::field<&MapFeature::rotation>("rotation", j::optional_defaulted),
    j::field<&MapFeature::locked>("locked", j::optional_defaulted),
    j::field<&MapFeature::name_locked>("nameLocked", j::optional_defaulted),
    j::field<&MapFeature::entity_id>("entityId", j::optional_defaulted),
    j::field<&MapFeature::child_map_id>("childMapId", j::optional_defaulted),
    j::field<&MapFeature::floor>("floor", j::optional_defaulted),
    j::field<&MapFeature::target_floor>("targetFloor", j::optional_defaulted),
    j::field<&MapFeature::stair_link_id>("stairLinkId", j::optional_defaulted));

// Gives the entry's place in the table above, so "floor" is 17 and "targetFloor" 18, while "Floor"
// is refused because the case differs.
Result<std::size_t> map_feature_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_MapFeature, key);
}
// The custom style's table is not written in this file, but its key lookup and the tie below are,
// as are the palette's. The numbers follow the field order of those tables.
Result<std::size_t> map_custom_style_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_MapCustomStyle, key);
}
Result<std::size_t> map_palette_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_MapPalette, key);
}
// Ties the feature's table to the lookup above, so that its readers find keys through that one
// function. The style and the palette are tied in the same way below.
[[maybe_unused]] const bool kMapFeatureKeys =
    j::identify_fields_by(sorvel_json_record_info_MapFeature, map_feature_field_from_key);
[[maybe_unused]] const bool kMapCustomStyleKeys =
    j::identify_fields_by(sorvel_json_record_info_MapCustomStyle, map_custom_style_field_from_key);
[[maybe_unused]] const bool kMapPaletteKeys =
    j::identify_fields_by(sorvel_json_record_info_MapPalette, map_palette_field_from_key);

}  // namespace sorvel::model
