// Field tables of the studio map, its generation settings, parent link and floor details, and the
// story reader that puts a studio map's story through its checks.
#include "model/world/maps/studio_map.hpp"

#include "model/world/maps/map_story_checks.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

constexpr j::Presence kSome = j::optional_defaulted;  // absent or null: none

// A floor detail is read only from an object, and written in its declared key order.
constexpr j::Field kFloorDetailFields[] = {j::field<&MapFloorDetail::elevation>("elevation"),
                                           j::field<&MapFloorDetail::kind>("kind")};
constexpr j::RecordInfo kFloorDetailRecord{"MapFloorDetail", kFloorDetailFields,
                                           static_cast<std::uint32_t>(std::size(kFloorDetailFields)),
                                           j::refuse_unknown_keys()};
constexpr j::TypeOps kFloorDetailWrittenOps = j::record_ops(&kFloorDetailRecord);

Result<void> read_floor_detail(const j::Value& in, MapFloorDetail& out) {
  auto detail = read_map_floor_detail(in);
  if (!detail) return std::move(detail).take_error();
  out = detail.value();
  return {};
}

j::Value floor_detail_value(const MapFloorDetail& in) {
  return j::engine::to_value(kFloorDetailWrittenOps, &in);
}

// The story: shape check, records, content check, on every road (the text road parses the story
// first, so a key given twice keeps its last value).
Result<void> read_story(const j::Value& in, MapStory& out) {
  auto story = read_map_story_field(in);
  if (!story) return std::move(story).take_error();
  out = std::move(story).value();
  return {};
}

j::Value story_value(const MapStory& in) { return j::to_value(in); }

constexpr j::CustomInfo kStoryInfo =
    j::make_custom<MapStory, &read_story, &story_value>("MapStory", &j::type_ops_v<MapStory>);
constexpr j::TypeOps kStoryOps = j::custom_ops(&kStoryInfo);
constexpr j::TypeOps kOptionalStoryOps = j::holder_ops<std::optional<MapStory>>(&kStoryOps);

Result<void> check_kept_studio_map(StudioMap& map) { return validate_map_studio(map); }

constexpr j::RecordOptions kept_options() {
  j::RecordOptions o = j::refuse_unknown_keys();
  o.check = j::check<&check_kept_studio_map>();
  return o;
}

}  // namespace

SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(MapFloorDetail, "MapFloorDetail", read_floor_detail, floor_detail_value,
                                    &kFloorDetailWrittenOps);

Result<MapFloorDetail> read_map_floor_detail(const j::Value& detail) {
  if (!detail.is_object()) return make_error("Floor details must be an object");
  // The detail is one whole value first: a key its text gave twice counts once, with its last value.
  MapFloorDetail out;
  if (auto r = j::engine::read_value(kFloorDetailWrittenOps, &out, detail, {}); !r)
    return std::move(r).take_error();
  return out;
}

SORVEL_JSON_RECORD_TABLE(MapParent, "MapParent", j::refuse_unknown_keys(),
                         j::field<&MapParent::map_id>("mapId"),
                         j::field<&MapParent::feature_id>("featureId"));

SORVEL_JSON_RECORD_TABLE(MapRecipe, "MapRecipe", j::refuse_unknown_keys(), j::field<&MapRecipe::seed>("seed"),
                         j::field<&MapRecipe::size>("size"), j::field<&MapRecipe::water>("water"),
                         j::field<&MapRecipe::density>("density"),
                         j::field<&MapRecipe::levels>("levels", kSome),
                         j::field<&MapRecipe::building_kind>("buildingKind", kSome));

// The one field list of the studio map; the wire record and the kept one share it, the kept one
// adding the check.
SORVEL_JSON_RECORD_TABLE(
    StudioMapWire, "StudioMapWire", j::refuse_unknown_keys(), j::field<&StudioMapWire::version>("version"),
    j::field<&StudioMapWire::generator_version>("generatorVersion"), j::field<&StudioMapWire::kind>("kind"),
    j::field<&StudioMapWire::theme>("theme"), j::field<&StudioMapWire::custom_style>("customStyle", kSome),
    j::field<&StudioMapWire::width>("width"), j::field<&StudioMapWire::height>("height"),
    j::field<&StudioMapWire::recipe>("recipe"), j::field<&StudioMapWire::features>("features"),
    j::field<&StudioMapWire::parent>("parent", kSome), j::field<&StudioMapWire::show_grid>("showGrid", kSome),
    j::field<&StudioMapWire::show_labels>("showLabels", kSome),
    j::field<&StudioMapWire::floors>("floors", kSome),
    j::field<&StudioMapWire::floor_details>("floorDetails", kSome),
    j::field<&StudioMapWire::active_floor>("activeFloor", kSome),
    j::field<&StudioMapWire::story>("story", kSome, {}, &kOptionalStoryOps));

constexpr j::RecordInfo sorvel_json_record_info_StudioMap{
    "StudioMapWire", sorvel_json_fields_StudioMapWire,
    static_cast<std::uint32_t>(std::size(sorvel_json_fields_StudioMapWire)), kept_options()};

Result<StudioMap> accept_studio_map(StudioMapWire wire) {
  if (auto r = validate_map_studio(wire); !r) return std::move(r).take_error();
  return StudioMap{std::move(wire)};
}

}  // namespace sorvel::model
