// Field tables of the drawn map, its marks, the map creator's settings and the flattened picture.
#include "model/world/maps/drawn_map.hpp"

#include "json/named_writers.hpp"
#include "model/world/maps/studio_map_parts.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

constexpr j::Presence kSome = j::optional_defaulted;  // absent or null: none
constexpr j::Presence kDefault = j::defaulted;        // absent: the default; null refused

Result<void> check_creator_version(const std::uint32_t& version) {
  if (version != MAP_CREATOR_VERSION) return make_error(std::string(kUnsupportedMapCreatorVersion));
  return {};
}
// Runs as the version is read, so it answers before any later key or element is looked at.
constexpr j::TypeOps kCreatorVersionOps = j::checked_ops<std::uint32_t, &check_creator_version>();

// The studio map a drawn map holds is written by the studio map's own named writers.
constexpr auto& kStudioWriters = j::named_writers_v<StudioMap, &write_studio_map_text,
                                                    &write_studio_map_text_pretty, &write_studio_map_value>;
constexpr j::TypeOps kStudioMapOps = j::type_ops_v<StudioMap>;
constexpr j::TypeOps kStudioOps = j::holder_ops<std::optional<StudioMap>>(&kStudioMapOps);
[[maybe_unused]] const bool kStudioNamed = j::write_through(kStudioMapOps, kStudioWriters);

}  // namespace

SORVEL_JSON_RECORD_TABLE(MapStroke, "MapStroke", j::RecordOptions{}, j::field<&MapStroke::id>("id"),
                         j::field<&MapStroke::kind>("kind"),
                         j::field<&MapStroke::points>("points", j::required, {}, &kMapPairsOps),
                         j::field<&MapStroke::width>("width", kDefault, j::omit_when_equal_float(0.0)),
                         j::field<&MapStroke::closed>("closed", kDefault, j::omit_false));

SORVEL_JSON_RECORD_TABLE(MapStamp, "MapStamp", j::RecordOptions{}, j::field<&MapStamp::id>("id"),
                         j::field<&MapStamp::style>("style"), j::field<&MapStamp::x>("x"),
                         j::field<&MapStamp::y>("y"),
                         j::field<&MapStamp::scale>("scale", kDefault, j::omit_when_equal_float(1.0)),
                         j::field<&MapStamp::rotation>("rotation", kDefault, j::omit_when_equal_float(0.0)),
                         j::field<&MapStamp::variant>("variant", kDefault, j::omit_when_equal(0)));

SORVEL_JSON_RECORD_TABLE(MapCreatorLabelStyle, "MapCreatorLabelStyle", j::RecordOptions{},
                         j::field<&MapCreatorLabelStyle::role>("role", kSome),
                         j::field<&MapCreatorLabelStyle::rotation>("rotation", kSome),
                         j::field<&MapCreatorLabelStyle::halo>("halo", kSome));

SORVEL_JSON_RECORD_TABLE(MapCreatorSettings, "MapCreatorSettings", j::RecordOptions{},
                         j::field<&MapCreatorSettings::version>("version", j::required, {},
                                                                &kCreatorVersionOps),
                         j::field<&MapCreatorSettings::palette>("palette"),
                         j::field<&MapCreatorSettings::layers>("layers"),
                         j::field<&MapCreatorSettings::object_layers>("objectLayers"),
                         j::field<&MapCreatorSettings::stroke_styles>("strokeStyles"),
                         j::field<&MapCreatorSettings::label_styles>("labelStyles"));

SORVEL_JSON_RECORD_TABLE(Flattened, "Flattened", j::RecordOptions{}, j::field<&Flattened::image>("image"),
                         j::field<&Flattened::fingerprint>("fingerprint"),
                         j::field<&Flattened::width_px>("widthPx"),
                         j::field<&Flattened::height_px>("heightPx"));

SORVEL_JSON_RECORD_TABLE(StampDocument, "StampDocument", j::RecordOptions{},
                         j::field<&StampDocument::terrain_v2>("terrainV2", kSome),
                         j::field<&StampDocument::studio>("studio", kSome, {}, &kStudioOps),
                         j::field<&StampDocument::creator>("creator", kSome),
                         j::field<&StampDocument::id>("id"), j::field<&StampDocument::name>("name"),
                         j::field<&StampDocument::width_in>("widthIn"),
                         j::field<&StampDocument::height_in>("heightIn"),
                         j::field<&StampDocument::paper>("paper", kSome),
                         j::field<&StampDocument::border>("border", kSome),
                         j::field<&StampDocument::strokes>("strokes", kDefault, j::omit_empty),
                         j::field<&StampDocument::stamps>("stamps", kDefault, j::omit_empty),
                         j::field<&StampDocument::labels>("labels", kDefault, j::omit_empty),
                         j::field<&StampDocument::flattened>("flattened", kSome));

}  // namespace sorvel::model
