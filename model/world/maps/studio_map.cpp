// Field tables of the studio map, its generation settings, parent link and floor details, and the
// story reader that puts a studio map's story through its checks.
#include "model/world/maps/studio_map.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "model/world/maps/map_story_checks.hpp"
#include "model/world/maps/studio_map_parts.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

constexpr j::Presence kSome = j::optional_defaulted;  // absent or null: none

// A floor's kind is read by the kind's own reader from the detail's value.
constexpr j::NamedReaders kFloorKindReaders{
    &j::owned_reader<MapFloorKind, &deserialize_map_floor_kind_value>,
    &j::copied_reader<MapFloorKind, &deserialize_map_floor_kind_value>, nullptr, nullptr};
constexpr j::TypeOps kFloorKindOps = j::type_ops_v<MapFloorKind>;
[[maybe_unused]] const bool kFloorKindReadersNamed = j::read_through(kFloorKindOps, kFloorKindReaders);

// A floor detail is read only from an object, and written in its declared key order.
constexpr j::Field kFloorDetailFields[] = {
    j::field<&MapFloorDetail::elevation>("elevation"),
    j::field<&MapFloorDetail::kind>("kind", j::required, {}, &kFloorKindOps)};
constexpr j::RecordInfo kFloorDetailRecord{"MapFloorDetail", kFloorDetailFields,
                                           static_cast<std::uint32_t>(std::size(kFloorDetailFields)),
                                           j::refuse_unknown_keys()};
constexpr j::TypeOps kFloorDetailWrittenOps = j::record_ops(&kFloorDetailRecord);

// Every road reads a floor detail by its parsed-value reader, which is read_map_floor_detail.
Result<void> read_floor_detail(const j::Value& in, MapFloorDetail& out) {
  auto detail = deserialize_map_floor_detail_value(in);
  if (!detail) return std::move(detail).take_error();
  out = detail.value();
  return {};
}

j::Value floor_detail_value(const MapFloorDetail& in) {
  return j::engine::to_value(kFloorDetailWrittenOps, &in);
}

// The story: null is none; anything else goes through the shape check, the records and the
// content check, on every road (the text road parses the story first, so a key given twice keeps
// its last value).
Result<void> read_story(const j::Value& in, std::optional<MapStory>& out) {
  auto story = read_map_story_field(in);
  if (!story) return std::move(story).take_error();
  out = std::move(story).value();
  return {};
}

j::Value story_value(const std::optional<MapStory>& in) {
  return in ? write_map_story_records(*in) : j::Value();
}
bool no_story(const std::optional<MapStory>& story) { return !story; }

// Written by the story's own writers, left out when there is none.
constexpr j::TypeOps kStoryOps = j::type_ops_v<MapStory>;
constexpr j::TypeOps kOptionalStoryOps = j::holder_ops<std::optional<MapStory>>(&kStoryOps);
constexpr j::CustomInfo kStoryFieldInfo =
    j::make_custom<std::optional<MapStory>, &read_story, &story_value>("MapStory", &kOptionalStoryOps);
constexpr j::TypeOps kStoryFieldOps = j::custom_ops(&kStoryFieldInfo);
// The story's writers meet no error (see write_map_story), so there is none to pass on.
void story_text(const MapStory& story, std::string& out) { (void)write_map_story(story, out); }
void story_text_pretty(const MapStory& story, std::string& out, int depth) {
  (void)write_map_story_pretty(story, out, depth);
}
constexpr auto& kStoryWriters =
    j::named_writers_v<MapStory, &story_text, &story_text_pretty, &write_map_story_records>;

// The records a studio map holds are written by their own named writers, of the same form.
constexpr auto& kCustomStyleWriters =
    j::named_writers_v<MapCustomStyle, &write_map_custom_style_json, &write_map_custom_style_json_pretty,
                       &write_map_custom_style_value>;
constexpr j::TypeOps kCustomStyleOps = j::type_ops_v<MapCustomStyle>;
constexpr j::TypeOps kOptionalCustomStyleOps = j::holder_ops<std::optional<MapCustomStyle>>(&kCustomStyleOps);
constexpr auto& kRecipeWriters =
    j::named_writers_v<MapRecipe, &write_map_recipe_text, &write_map_recipe_text_pretty, &write_map_recipe>;
constexpr j::TypeOps kRecipeOps = j::type_ops_v<MapRecipe>;
constexpr auto& kFeatureWriters =
    j::named_writers_v<MapFeature, &write_map_feature_json, &write_map_feature_json_pretty,
                       &write_map_feature_value>;
constexpr j::TypeOps kFeatureOps = j::type_ops_v<MapFeature>;
constexpr j::TypeOps kFeaturesOps = j::holder_ops<std::vector<MapFeature>>(&kFeatureOps);
constexpr auto& kParentWriters = j::named_writers_v<MapParent, &write_map_parent_text,
                                                    &write_map_parent_text_pretty, &write_map_parent_value>;
constexpr j::TypeOps kParentOps = j::type_ops_v<MapParent>;
constexpr j::TypeOps kOptionalParentOps = j::holder_ops<std::optional<MapParent>>(&kParentOps);
constexpr auto& kFloorDetailWriters =
    j::named_writers_v<MapFloorDetail, &write_map_floor_detail_json, &write_map_floor_detail_json_pretty,
                       &write_map_floor_detail_value>;
constexpr j::TypeOps kFloorDetailOps = j::type_ops_v<MapFloorDetail>;
constexpr j::TypeOps kFloorDetailListOps = j::holder_ops<std::vector<MapFloorDetail>>(&kFloorDetailOps);
constexpr j::TypeOps kFloorDetailsOps =
    j::holder_ops<std::optional<std::vector<MapFloorDetail>>>(&kFloorDetailListOps);

// The recipe size is its word; its value form comes from the size's own value writer.
void recipe_size_text(const RecipeSize& size, std::string& out) { j::write_compact(size, out); }
void recipe_size_text_pretty(const RecipeSize& size, std::string& out, int) { j::write_compact(size, out); }
constexpr auto& kRecipeSizeWriters =
    j::named_writers_v<RecipeSize, &recipe_size_text, &recipe_size_text_pretty, &write_recipe_size_value>;
constexpr j::TypeOps kRecipeSizeOps = j::type_ops_v<RecipeSize>;

// The enumerations of a studio map and its recipe, handed over in a parsed value, are read by
// their own readers.
constexpr j::NamedReaders kMapKindReaders{&j::owned_reader<MapKind, &deserialize_map_kind_value>,
                                          &j::copied_reader<MapKind, &deserialize_map_kind_value>, nullptr,
                                          nullptr};
constexpr j::TypeOps kMapKindOps = j::type_ops_v<MapKind>;
constexpr j::NamedReaders kMapThemeReaders{&j::owned_reader<MapTheme, &deserialize_map_theme_value>,
                                           &j::copied_reader<MapTheme, &deserialize_map_theme_value>, nullptr,
                                           nullptr};
constexpr j::TypeOps kMapThemeOps = j::type_ops_v<MapTheme>;
constexpr j::NamedReaders kRecipeSizeReaders{&j::owned_reader<RecipeSize, &deserialize_recipe_size_value>,
                                             &j::borrowed_reader<RecipeSize, &deserialize_recipe_size_value>,
                                             &j::borrowed_reader<RecipeSize, &deserialize_recipe_size_value>,
                                             nullptr};
constexpr j::NamedReaders kRecipeWaterReaders{&j::owned_reader<RecipeWater, &deserialize_recipe_water_value>,
                                              &j::copied_reader<RecipeWater, &deserialize_recipe_water_value>,
                                              nullptr, nullptr};
constexpr j::TypeOps kRecipeWaterOps = j::type_ops_v<RecipeWater>;
constexpr j::NamedReaders kBuildingKindReaders{
    &j::owned_reader<MapBuildingKind, &deserialize_map_building_kind_value>,
    &j::copied_reader<MapBuildingKind, &deserialize_map_building_kind_value>, nullptr, nullptr};
constexpr j::TypeOps kBuildingKindOps = j::type_ops_v<MapBuildingKind>;
constexpr j::TypeOps kOptionalBuildingKindOps =
    j::holder_ops<std::optional<MapBuildingKind>>(&kBuildingKindOps);
// A feature handed over gives its parts (the geometry's) to the feature's table.
Result<MapFeature> take_map_feature(j::Value&& value) { return j::take_value<MapFeature>(std::move(value)); }
constexpr j::NamedReaders kFeatureReaders{&j::owned_reader<MapFeature, &take_map_feature>,
                                          &j::borrowed_reader<MapFeature, &deserialize_map_feature_value>, nullptr,
                                          &j::text_reader<MapFeature, &read_map_feature_json>};
constexpr auto& kCustomStyleReaders =
    j::value_and_text_readers_v<MapCustomStyle, &read_map_custom_style_from_value,
                                &read_map_custom_style_json>;
[[maybe_unused]] const bool kNamedReaders[] = {
    j::read_through(kFeatureOps, kFeatureReaders),
    j::read_through(kCustomStyleOps, kCustomStyleReaders),
    j::read_through(kMapKindOps, kMapKindReaders),
    j::read_through(kMapThemeOps, kMapThemeReaders),
    j::read_through(kRecipeSizeOps, kRecipeSizeReaders),
    j::read_through(kRecipeWaterOps, kRecipeWaterReaders),
    j::read_through(kBuildingKindOps, kBuildingKindReaders),
    j::read_through(kParentOps, j::value_readers_v<MapParent, &deserialize_map_parent_value>),
    j::read_through(kRecipeOps, j::value_readers_v<MapRecipe, &deserialize_map_recipe_value>)};

[[maybe_unused]] const bool kNamedWriters[] = {j::write_through(kCustomStyleOps, kCustomStyleWriters),
                                               j::write_through(kRecipeOps, kRecipeWriters),
                                               j::write_through(kFeatureOps, kFeatureWriters),
                                               j::write_through(kParentOps, kParentWriters),
                                               j::write_through(kFloorDetailOps, kFloorDetailWriters),
                                               j::write_through(kRecipeSizeOps, kRecipeSizeWriters),
                                               j::write_through(kStoryOps, kStoryWriters)};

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
  j::Value owned(detail);
  if (auto r = j::engine::take_value(kFloorDetailWrittenOps, &out, owned); !r)
    return std::move(r).take_error();
  return out;
}
// The parsed-value name of the same reader, not a second copy of it; the studio map's readers call
// it for every element of `floorDetails`.
Result<MapFloorDetail> deserialize_map_floor_detail_value(const j::Value& detail) {
  return read_map_floor_detail(detail);
}

SORVEL_JSON_RECORD_TABLE(MapParent, "MapParent", j::refuse_unknown_keys(),
                         j::field<&MapParent::map_id>("mapId"),
                         j::field<&MapParent::feature_id>("featureId"));

SORVEL_JSON_RECORD_TABLE(MapRecipe, "MapRecipe", j::refuse_unknown_keys(), j::field<&MapRecipe::seed>("seed"),
                         j::field<&MapRecipe::size>("size", j::required, {}, &kRecipeSizeOps),
                         j::field<&MapRecipe::water>("water", j::required, {}, &kRecipeWaterOps),
                         j::field<&MapRecipe::density>("density"),
                         j::field<&MapRecipe::levels>("levels", kSome),
                         j::field<&MapRecipe::building_kind>("buildingKind", kSome, {},
                                                             &kOptionalBuildingKindOps));

// The one field list of the studio map; the wire record and the kept one share it, the kept one
// adding the check.
SORVEL_JSON_RECORD_TABLE(
    StudioMapWire, "StudioMapWire", j::refuse_unknown_keys(), j::field<&StudioMapWire::version>("version"),
    j::field<&StudioMapWire::generator_version>("generatorVersion"),
    j::field<&StudioMapWire::kind>("kind", j::required, {}, &kMapKindOps),
    j::field<&StudioMapWire::theme>("theme", j::required, {}, &kMapThemeOps),
    j::field<&StudioMapWire::custom_style>("customStyle", kSome, {}, &kOptionalCustomStyleOps),
    j::field<&StudioMapWire::width>("width"), j::field<&StudioMapWire::height>("height"),
    j::field<&StudioMapWire::recipe>("recipe", j::required, {}, &kRecipeOps),
    j::field<&StudioMapWire::features>("features", j::required, {}, &kFeaturesOps),
    j::field<&StudioMapWire::parent>("parent", kSome, {}, &kOptionalParentOps),
    j::field<&StudioMapWire::show_grid>("showGrid", kSome),
    j::field<&StudioMapWire::show_labels>("showLabels", kSome),
    j::field<&StudioMapWire::floors>("floors", kSome),
    j::field<&StudioMapWire::floor_details>("floorDetails", kSome, {}, &kFloorDetailsOps),
    j::field<&StudioMapWire::active_floor>("activeFloor", kSome),
    j::field<&StudioMapWire::story>("story", kSome, j::omit_if<std::optional<MapStory>, &no_story>(),
                                    &kStoryFieldOps));

constexpr j::RecordInfo sorvel_json_record_info_StudioMap{
    "StudioMapWire", sorvel_json_fields_StudioMapWire,
    static_cast<std::uint32_t>(std::size(sorvel_json_fields_StudioMapWire)), kept_options()};

Result<std::size_t> studio_map_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_StudioMapWire, key);
}
Result<std::size_t> map_recipe_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_MapRecipe, key);
}
namespace {
[[maybe_unused]] const bool kStudioMapKeys[] = {
    j::identify_fields_by(sorvel_json_record_info_StudioMapWire, studio_map_field_from_key),
    j::identify_fields_by(sorvel_json_record_info_StudioMap, studio_map_field_from_key),
    j::identify_fields_by(sorvel_json_record_info_MapRecipe, map_recipe_field_from_key)};
}  // namespace

Result<StudioMap> accept_studio_map(StudioMapWire wire) {
  if (auto r = validate_map_studio(wire); !r) return std::move(r).take_error();
  return StudioMap{std::move(wire)};
}

}  // namespace sorvel::model
