// Field tables of the atlas map, its pins, layers and regions.
#include "model/world/maps/atlas_map.hpp"

#include "json/text.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
constexpr j::Presence kSome = j::optional_defaulted;  // absent or null: none
constexpr j::Presence kDefault = j::defaulted;        // absent: empty; null refused
}  // namespace

SORVEL_JSON_RECORD_TABLE(
    MapPin, "MapPin", j::RecordOptions{},
    j::field<&MapPin::first_visible_in>("firstVisibleIn", kSome, {}, &first_permitted_book_ops),
    j::field<&MapPin::id>("id"), j::field<&MapPin::x>("x"), j::field<&MapPin::y>("y"),
    j::field<&MapPin::label>("label", kDefault, j::omit_empty), j::field<&MapPin::entity>("entity", kSome),
    j::field<&MapPin::child_map>("childMap", kSome), j::field<&MapPin::layer>("layer", kSome));

SORVEL_JSON_RECORD_TABLE(MapLayer, "MapLayer", j::RecordOptions{},
                         j::field<&MapLayer::first_visible_in>("firstVisibleIn", kSome, {},
                                                               &first_permitted_book_ops),
                         j::field<&MapLayer::id>("id"), j::field<&MapLayer::name>("name"),
                         j::field<&MapLayer::image>("image", kSome),
                         j::field<&MapLayer::opacity>("opacity", kSome),
                         j::field<&MapLayer::hidden>("hidden", kDefault, j::omit_false),
                         j::field<&MapLayer::locked>("locked", kDefault, j::omit_false));

SORVEL_JSON_RECORD_TABLE(
    MapRegion, "MapRegion", j::RecordOptions{},
    j::field<&MapRegion::first_visible_in>("firstVisibleIn", kSome, {}, &first_permitted_book_ops),
    j::field<&MapRegion::id>("id"), j::field<&MapRegion::name>("name", kDefault, j::omit_empty),
    j::field<&MapRegion::points>("points", kDefault, j::omit_empty),
    j::field<&MapRegion::color>("color", kDefault, j::omit_empty),
    j::field<&MapRegion::fill_opacity>("fillOpacity", kSome), j::field<&MapRegion::entity>("entity", kSome),
    j::field<&MapRegion::layer>("layer", kSome));

namespace {
// A map's pins and scale in `world.json` text are read by their own readers.
constexpr j::NamedReaders kPinReaders{nullptr, nullptr, nullptr, &j::text_reader<MapPin, &read_map_pin_text>};
constexpr j::TypeOps kPinOps = j::type_ops_v<MapPin>;
constexpr j::TypeOps kPinsOps = j::holder_ops<std::vector<MapPin>>(&kPinOps);
constexpr j::NamedReaders kScaleReaders{
    nullptr, nullptr, nullptr, &j::text_reader<MapScaleCalibration, &read_map_scale_calibration_text>};
constexpr j::TypeOps kScaleOps = j::type_ops_v<MapScaleCalibration>;
constexpr j::TypeOps kOptionalScaleOps = j::holder_ops<std::optional<MapScaleCalibration>>(&kScaleOps);
[[maybe_unused]] const bool kNamedReaders[] = {j::read_through(kPinOps, kPinReaders),
                                               j::read_through(kScaleOps, kScaleReaders)};
}  // namespace

SORVEL_JSON_RECORD_TABLE(
    WorldMap, "WorldMap", j::RecordOptions{},
    j::field<&WorldMap::first_visible_in>("firstVisibleIn", kSome, {}, &first_permitted_book_ops),
    j::field<&WorldMap::id>("id"), j::field<&WorldMap::name>("name"), j::field<&WorldMap::image>("image"),
    j::field<&WorldMap::width>("width", kDefault, j::omit_when_equal(0)),
    j::field<&WorldMap::height>("height", kDefault, j::omit_when_equal(0)),
    j::field<&WorldMap::pins>("pins", kDefault, j::omit_empty, &kPinsOps),
    j::field<&WorldMap::layers>("layers", kDefault, j::omit_empty),
    j::field<&WorldMap::regions>("regions", kDefault, j::omit_empty),
    j::field<&WorldMap::routes>("routes", kDefault, j::omit_empty),
    j::field<&WorldMap::scale_calibration>("scaleCalibration", kSome, {}, &kOptionalScaleOps));

Result<WorldMap> read_world_map_text(j::TextPosition& at) { return j::read_text_at<WorldMap>(at); }
Result<MapPin> read_map_pin_text(j::TextPosition& at) { return j::read_text_at<MapPin>(at); }
Result<MapScaleCalibration> read_map_scale_calibration_text(j::TextPosition& at) {
  return j::read_text_at<MapScaleCalibration>(at);
}

Result<WorldMap> read_world_map_text(std::string_view text) { return j::read_text<WorldMap>(text); }
Result<MapPin> read_map_pin_text(std::string_view text) { return j::read_text<MapPin>(text); }
Result<MapScaleCalibration> read_map_scale_calibration_text(std::string_view text) {
  return j::read_text<MapScaleCalibration>(text);
}

}  // namespace sorvel::model
