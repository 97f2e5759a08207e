// Field tables of the atlas map, its pins, layers and regions.
#include "model/world/maps/atlas_map.hpp"

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
constexpr j::Presence kSome = j::optional_defaulted;  // absent or null: none
constexpr j::Presence kDefault = j::defaulted;        // absent: empty; null refused
// A region's points, from a parsed value, are read by the point's own reader.
constexpr j::TypeOps kPointOps = j::type_ops_v<MapPoint>;
// Holds the address of the element's ops, so kPointOps must be declared first and last as long as
// this constant; the other list ops below are built the same way.
constexpr j::TypeOps kPointsOps = j::holder_ops<std::vector<MapPoint>>(&kPointOps);
}  // namespace

// The order of the entries fixes the array form: [null, "p1", 0.25, 0.5, "Gate", null, null, null]
// is pin p1 at a quarter of the width and half the height, with no first book, entity, child map
// or layer. Moving an entry changes what stored arrays mean.
SORVEL_JSON_RECORD_TABLE(
    MapPin, "MapPin", j::RecordOptions{},
    j::field<&MapPin::first_visible_in>("firstVisibleIn", kSome, {}, &first_permitted_book_ops),
    j::field<&MapPin::id>("id"), j::field<&MapPin::x>("x"), j::field<&MapPin::y>("y"),
    j::field<&MapPin::label>("label", kDefault, j::omit_empty), j::field<&MapPin::entity>("entity", kSome),
    j::field<&MapPin::child_map>("childMap", kSome), j::field<&MapPin::layer>("layer", kSome));

// `firstVisibleIn` uses the str ops here, unlike the other three tables, so that entry is not
// interchangeable with theirs. A false flag is not written and an absent one reads as false, so
// the value survives a round trip.
SORVEL_JSON_RECORD_TABLE(MapLayer, "MapLayer", j::RecordOptions{},
                         j::field<&MapLayer::first_visible_in>("firstVisibleIn", kSome, {},
                                                               &first_permitted_book_str_ops),
                         j::field<&MapLayer::id>("id"), j::field<&MapLayer::name>("name"),
                         j::field<&MapLayer::image>("image", kSome),
                         j::field<&MapLayer::opacity>("opacity", kSome),
                         j::field<&MapLayer::hidden>("hidden", kDefault, j::omit_false),
                         j::field<&MapLayer::locked>("locked", kDefault, j::omit_false));

// `fillOpacity` is optional rather than defaulted, which keeps a stored 0 apart from no value at
// all. `points` names its ops so that its elements reach the point's own reader.
SORVEL_JSON_RECORD_TABLE(
    MapRegion, "MapRegion", j::RecordOptions{},
    j::field<&MapRegion::first_visible_in>("firstVisibleIn", kSome, {}, &first_permitted_book_ops),
    j::field<&MapRegion::id>("id"), j::field<&MapRegion::name>("name", kDefault, j::omit_empty),
    j::field<&MapRegion::points>("points", kDefault, j::omit_empty, &kPointsOps),
    j::field<&MapRegion::color>("color", kDefault, j::omit_empty),
    j::field<&MapRegion::fill_opacity>("fillOpacity", kSome), j::field<&MapRegion::entity>("entity", kSome),
    j::field<&MapRegion::layer>("layer", kSome));

namespace {
// A map's pins, layers, regions, routes and scale are read by their own readers: from a parsed
// value, and the pins and scale from `world.json` text too.
constexpr auto& kPinReaders =
    j::value_and_text_readers_v<MapPin, &deserialize_map_pin_value, &read_map_pin_text>;
constexpr j::TypeOps kPinOps = j::type_ops_v<MapPin>;
// The list ops wrap the ops of one element, and the WorldMap table names the list ops. The
// element's named reader is attached to kPinOps, so the list reaches it through that pointer.
constexpr j::TypeOps kPinsOps = j::holder_ops<std::vector<MapPin>>(&kPinOps);
constexpr auto& kScaleReaders =
    j::value_and_text_readers_v<MapScaleCalibration, &deserialize_map_scale_calibration_value,
                                &read_map_scale_calibration_text>;
constexpr j::TypeOps kScaleOps = j::type_ops_v<MapScaleCalibration>;
// Wraps an optional instead of a list: the holder deals with the missing scale, and kScaleOps with
// one that is present.
constexpr j::TypeOps kOptionalScaleOps = j::holder_ops<std::optional<MapScaleCalibration>>(&kScaleOps);
constexpr j::TypeOps kLayerOps = j::type_ops_v<MapLayer>;
constexpr j::TypeOps kLayersOps = j::holder_ops<std::vector<MapLayer>>(&kLayerOps);
constexpr j::TypeOps kRegionOps = j::type_ops_v<MapRegion>;
constexpr j::TypeOps kRegionsOps = j::holder_ops<std::vector<MapRegion>>(&kRegionOps);
constexpr j::TypeOps kRouteOps = j::type_ops_v<MapRoute>;
constexpr j::TypeOps kRoutesOps = j::holder_ops<std::vector<MapRoute>>(&kRouteOps);
// The array is not read anywhere; it exists so that its initialisers make the read_through calls,
// each pairing one element type's ops with its readers. A new element type with its own reader
// needs an entry here as well as its ops. The point's ops, declared at the top for regions, are
// paired here too.
[[maybe_unused]] const bool kNamedReaders[] = {
    j::read_through(kPinOps, kPinReaders),
    j::read_through(kScaleOps, kScaleReaders),
    j::read_through(kPointOps, j::value_readers_v<MapPoint, &deserialize_map_point_value>),
    j::read_through(kLayerOps, j::value_readers_v<MapLayer, &deserialize_map_layer_value>),
    j::read_through(kRegionOps, j::value_readers_v<MapRegion, &deserialize_map_region_value>),
    j::read_through(kRouteOps, j::value_readers_v<MapRoute, &deserialize_map_route_value>)};
}  // namespace

// Stands after the ops constants because its entries take their addresses. {"id": "m1", "name":
// "Coast", "image": "c.png"} is a complete map: the lists come out empty, the sizes 0 and the
// scale absent, and writing it gives the same three keys. A null is accepted for
// `scaleCalibration` but refused for `width` or `pins`.
SORVEL_JSON_RECORD_TABLE(
    WorldMap, "WorldMap", j::RecordOptions{},
    j::field<&WorldMap::first_visible_in>("firstVisibleIn", kSome, {}, &first_permitted_book_ops),
    j::field<&WorldMap::id>("id"), j::field<&WorldMap::name>("name"), j::field<&WorldMap::image>("image"),
    j::field<&WorldMap::width>("width", kDefault, j::omit_when_equal(0)),
    j::field<&WorldMap::height>("height", kDefault, j::omit_when_equal(0)),
    j::field<&WorldMap::pins>("pins", kDefault, j::omit_empty, &kPinsOps),
    j::field<&WorldMap::layers>("layers", kDefault, j::omit_empty, &kLayersOps),
    j::field<&WorldMap::regions>("regions", kDefault, j::omit_empty, &kRegionsOps),
    j::field<&WorldMap::routes>("routes", kDefault, j::omit_empty, &kRoutesOps),
    j::field<&WorldMap::scale_calibration>("scaleCalibration", kSome, {}, &kOptionalScaleOps));

Result<WorldMap> read_world_map_text(j::TextPosition& at) { return j::read_text_at<WorldMap>(at); }
// This overload and the scale's below also serve the maps that hold them, through kPinReaders and
// kScaleReaders, so a change here reaches pins inside a map's list.
Result<MapPin> read_map_pin_text(j::TextPosition& at) { return j::read_text_at<MapPin>(at); }
Result<MapScaleCalibration> read_map_scale_calibration_text(j::TextPosition& at) {
  return j::read_text_at<MapScaleCalibration>(at);
}

// These overloads take a text that holds the one record and nothing else, where those above start
// inside a larger text.
Result<WorldMap> read_world_map_text(std::string_view text) { return j::read_text<WorldMap>(text); }
Result<MapPin> read_map_pin_text(std::string_view text) { return j::read_text<MapPin>(text); }
Result<MapScaleCalibration> read_map_scale_calibration_text(std::string_view text) {
  return j::read_text<MapScaleCalibration>(text);
}

}  // namespace sorvel::model
