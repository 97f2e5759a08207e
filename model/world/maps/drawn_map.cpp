// Field tables of the drawn map, its marks, the map creator's settings and the flattened picture.
#include "model/world/maps/drawn_map.hpp"

#include <type_traits>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record_entries.hpp"
#include "model/world/maps/studio_map_parts.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Maps the drawn map's records to JSON and picks the reader and writer each part goes through.
// Each record has one table giving its keys in order, with a presence rule, an omission rule and,
// where needed, the ops of the member. The table of StampDocument sits on top and reaches the
// marks, the studio map, the creator's settings and the picture through ops built earlier in the
// unnamed namespace. The constant bools beside those ops exist for the registration calls in their
// initialisers. Style maps take a route of their own, through a set of custom functions.
Result<Flattened> read_flattened_image(j::TextPosition& at) { return j::read_text_at<Flattened>(at); }
// Takes read_flattened_image as a template argument, so a picture that is present is read by the
// same function with or without the optional around it; null gives an empty optional.
Result<std::optional<Flattened>> read_optional_flattened(j::TextPosition& at) {
  return j::read_optional_text<Flattened, &read_flattened_image>(at);
}

namespace {

constexpr j::Presence kSome = j::optional_defaulted;  // absent or null: none
constexpr j::Presence kDefault = j::defaulted;        // absent: the default; null refused

// The match is exact, not a minimum: 1 passes, while 0 and 2 both return the unsupported-version
// message. Raising MAP_CREATOR_VERSION therefore also refuses settings written with the old
// number.
Result<void> check_creator_version(const std::uint32_t& version) {
  if (version != MAP_CREATOR_VERSION) return make_error(std::string(kUnsupportedMapCreatorVersion));
  return {};
}
// Runs as the version is read, so it answers before any later key or element is looked at.
constexpr j::TypeOps kCreatorVersionOps = j::checked_ops<std::uint32_t, &check_creator_version>();

// The studio map a drawn map holds is written by the studio map's own named writers.
constexpr auto& kStudioWriters = j::named_writers_v<StudioMap, &write_studio_map_text,
                                                    &write_studio_map_text_pretty, &write_studio_map_value>;
// This one constant goes to the holder below and to both registrations, so the optional studio
// map, its named writers and its named readers all rest on the same element ops.
constexpr j::TypeOps kStudioMapOps = j::type_ops_v<StudioMap>;
constexpr j::TypeOps kStudioOps = j::holder_ops<std::optional<StudioMap>>(&kStudioMapOps);
// The bool is never read; it is there so that write_through runs when it is initialised, hence
// maybe_unused.
[[maybe_unused]] const bool kStudioNamed = j::write_through(kStudioMapOps, kStudioWriters);
// ... and read from a parsed value as the wire record, then kept once it passes the check.
constexpr j::NamedReaders kStudioReaders{
    &j::owned_reader<StudioMap, static_cast<Result<StudioMap> (*)(j::Value&&)>(&read_studio_map)>,
    &j::borrowed_reader<StudioMap, static_cast<Result<StudioMap> (*)(const j::Value&)>(&read_studio_map)>, nullptr,
    nullptr};
// The casts above choose between the overloads of read_studio_map, the rvalue one for a value
// handed over and the const one for a value that stays; the bare name would be ambiguous as a
// template argument. The last two reader slots stay null.
[[maybe_unused]] const bool kStudioReadersNamed = j::read_through(kStudioMapOps, kStudioReaders);

// The marks, the creator's settings with its layers and style maps, and the flattened picture,
// from a parsed value, are read by their own readers.
constexpr j::TypeOps kStrokeOps = j::type_ops_v<MapStroke>;
// A list needs two ops, one for the element and one for the vector around it. The holder takes the
// element's address, so the element constant has to be declared first.
constexpr j::TypeOps kStrokesOps = j::holder_ops<std::vector<MapStroke>>(&kStrokeOps);
constexpr j::TypeOps kStampOps = j::type_ops_v<MapStamp>;
constexpr j::TypeOps kStampsOps = j::holder_ops<std::vector<MapStamp>>(&kStampOps);
constexpr j::TypeOps kLabelOps = j::type_ops_v<MapLabel>;
constexpr j::TypeOps kLabelsOps = j::holder_ops<std::vector<MapLabel>>(&kLabelOps);
constexpr j::TypeOps kCreatorOps = j::type_ops_v<MapCreatorSettings>;
// Held as an optional, not a list: StampDocument has at most one set of creator settings.
constexpr j::TypeOps kOptionalCreatorOps = j::holder_ops<std::optional<MapCreatorSettings>>(&kCreatorOps);
constexpr j::TypeOps kCreatorLayerOps = j::type_ops_v<MapCreatorLayer>;
constexpr j::TypeOps kCreatorLayersOps = j::holder_ops<std::vector<MapCreatorLayer>>(&kCreatorLayerOps);
constexpr j::TypeOps kFlattenedOps = j::type_ops_v<Flattened>;
// Both the picture and the optional around it get registered below, because the optional has a
// text reader of its own.
constexpr j::TypeOps kOptionalFlattenedOps = j::holder_ops<std::optional<Flattened>>(&kFlattenedOps);
// One array runs all the registrations, in the order listed. The marks, the settings and the
// layers get value readers only, Flattened gets value and text readers, and the optional picture a
// text reader alone.
[[maybe_unused]] const bool kNamedReaders[] = {
    j::read_through(kStrokeOps, j::value_readers_v<MapStroke, &deserialize_map_stroke_value>),
    j::read_through(kStampOps, j::value_readers_v<MapStamp, &deserialize_map_stamp_value>),
    j::read_through(kLabelOps, j::value_readers_v<MapLabel, &deserialize_map_label_value>),
    j::read_through(kCreatorOps,
                    j::value_readers_v<MapCreatorSettings, &deserialize_map_creator_settings_value>),
    j::read_through(kCreatorLayerOps,
                    j::value_readers_v<MapCreatorLayer, &deserialize_map_creator_layer_value>),
    j::read_through(
        kFlattenedOps,
        j::value_and_text_readers_v<Flattened, &deserialize_flattened_value, &read_flattened_image>),
    j::read_through(kOptionalFlattenedOps,
                    j::text_readers_v<std::optional<Flattened>, &read_optional_flattened>)};

// A style map: by read_map_creator_style_map from a parsed value handed over or kept intact; the
// tracked reading reports the keys its styles skip; JSON text is read in place.
template <class Style>
Result<void> read_style_map(const j::Value& in, void* out) {
  // Only the chosen branch is compiled for a given Style, so the lambda has a single return type
  // in each instantiation. Stroke styles go to read_map_stroke_styles_from_value, label styles to
  // the general template.
  auto styles = [&] {
    if constexpr (std::is_same_v<Style, MapCreatorStrokeStyle>) return read_map_stroke_styles_from_value(in);
    else return read_map_creator_style_map<Style>(in);
  }();
  // Returns before the assignment, so a failed read leaves the target map as it was; a good read
  // replaces its whole content. `out` must point to a std::map from std::string to this same
  // Style, as the cast cannot check it.
  if (!styles) return std::move(styles).take_error();
  *static_cast<std::map<std::string, Style>*>(out) = std::move(styles).value();
  return {};
}
// Goes through the engine with the plain map ops instead of read_style_map, which has no way to
// pass a sink on.
template <class Style>
Result<void> read_style_map_reporting(const j::Value& in, void* out, j::UnknownKeySink& sink) {
  j::ReadOptions options;
  options.unknown_keys = &sink;
  return j::engine::read_value(j::type_ops_v<std::map<std::string, Style>>, out, in, options);
}
// The value may be consumed here, but it is passed on as const, so nothing is moved out of it.
template <class Style>
Result<void> take_style_map(j::Value& in, void* out) {
  return read_style_map<Style>(in, out);
}
// The writing side: `in` must point to the same map type that read_style_map fills.
template <class Style>
j::Value style_map_value(const void* in) {
  return j::to_value(*static_cast<const std::map<std::string, Style>*>(in));
}
template <class Style>
constexpr j::CustomInfo style_map_info() {
  // These initialisers are matched by position, so their order must follow the members of
  // CustomInfo; `take` is set by name afterwards.
  j::CustomInfo info{"a map",
                     &read_style_map<Style>,
                     &style_map_value<Style>,
                     &j::type_ops_v<std::map<std::string, Style>>,
                     &read_style_map_reporting<Style>,
                     &j::type_ops_v<std::map<std::string, Style>>};
  info.take = &take_style_map<Style>;
  return info;
}
// Needs static storage: custom_ops takes its address in a constant expression, which a local
// object could not supply.
constexpr j::CustomInfo kStrokeStylesInfo = style_map_info<MapCreatorStrokeStyle>();
constexpr j::CustomInfo kLabelStylesInfo = style_map_info<MapCreatorLabelStyle>();
constexpr j::TypeOps kStrokeStylesOps = j::custom_ops(&kStrokeStylesInfo);
constexpr j::TypeOps kLabelStylesOps = j::custom_ops(&kLabelStylesInfo);

}  // namespace

// The omitted values equal the member initialisers, so leaving them out loses nothing: a stroke
// with width 0 and closed false is written with `id`, `kind` and `points` alone and reads back
// equal. Changing an initialiser means changing its omission rule too.
SORVEL_JSON_RECORD_TABLE(MapStroke, "MapStroke", j::RecordOptions{}, j::field<&MapStroke::id>("id"),
                         j::field<&MapStroke::kind>("kind"),
                         j::field<&MapStroke::points>("points", j::required, {}, &kMapPairsOps),
                         j::field<&MapStroke::width>("width", kDefault, j::omit_when_equal_float(0.0)),
                         j::field<&MapStroke::closed>("closed", kDefault, j::omit_false));

// Scale is left out at 1, not 0. A stamp with scale 1, rotation 90 and variant 0 writes only
// `rotation` after its four required keys.
SORVEL_JSON_RECORD_TABLE(MapStamp, "MapStamp", j::RecordOptions{}, j::field<&MapStamp::id>("id"),
                         j::field<&MapStamp::style>("style"), j::field<&MapStamp::x>("x"),
                         j::field<&MapStamp::y>("y"),
                         j::field<&MapStamp::scale>("scale", kDefault, j::omit_when_equal_float(1.0)),
                         j::field<&MapStamp::rotation>("rotation", kDefault, j::omit_when_equal_float(0.0)),
                         j::field<&MapStamp::variant>("variant", kDefault, j::omit_when_equal(0)));

// Unset differs from zero or false here: a rotation of 0 or a halo of false that was set is still
// written, unlike the rotation of a stamp.
SORVEL_JSON_RECORD_TABLE(MapCreatorLabelStyle, "MapCreatorLabelStyle", j::RecordOptions{},
                         j::field<&MapCreatorLabelStyle::role>("role", kSome),
                         j::field<&MapCreatorLabelStyle::rotation>("rotation", kSome),
                         j::field<&MapCreatorLabelStyle::halo>("halo", kSome));

// `version` stands first so that settings in written order are refused before their layers or
// styles are read. No key has an omission rule, so empty lists and maps are written as well.
SORVEL_JSON_RECORD_TABLE(
    MapCreatorSettings, "MapCreatorSettings", j::RecordOptions{},
    j::field<&MapCreatorSettings::version>("version", j::required, {}, &kCreatorVersionOps),
    j::field<&MapCreatorSettings::palette>("palette"),
    j::field<&MapCreatorSettings::layers>("layers", j::required, {}, &kCreatorLayersOps),
    j::field<&MapCreatorSettings::object_layers>("objectLayers"),
    j::field<&MapCreatorSettings::stroke_styles>("strokeStyles", j::required, {}, &kStrokeStylesOps),
    j::field<&MapCreatorSettings::label_styles>("labelStyles", j::required, {}, &kLabelStylesOps));

// A missing key fails the picture, whereas a missing `flattened` in the StampDocument only means
// there is none.
SORVEL_JSON_RECORD_TABLE(Flattened, "Flattened", j::RecordOptions{}, j::field<&Flattened::image>("image"),
                         j::field<&Flattened::fingerprint>("fingerprint"),
                         j::field<&Flattened::width_px>("widthPx"),
                         j::field<&Flattened::height_px>("heightPx"));

// The three optional parts come before `id`, and moving a row changes both the written order and
// the positional one. An empty list of marks is left out and an absent one reads as empty, so the
// two agree; a null list is refused, while a null `studio`, `creator` or `flattened` means none.
SORVEL_JSON_RECORD_TABLE(StampDocument, "StampDocument", j::RecordOptions{},
                         j::field<&StampDocument::terrain_v2>("terrainV2", kSome),
                         j::field<&StampDocument::studio>("studio", kSome, {}, &kStudioOps),
                         j::field<&StampDocument::creator>("creator", kSome, {}, &kOptionalCreatorOps),
                         j::field<&StampDocument::id>("id"), j::field<&StampDocument::name>("name"),
                         j::field<&StampDocument::width_in>("widthIn"),
                         j::field<&StampDocument::height_in>("heightIn"),
                         j::field<&StampDocument::paper>("paper", kSome),
                         j::field<&StampDocument::border>("border", kSome),
                         j::field<&StampDocument::strokes>("strokes", kDefault, j::omit_empty, &kStrokesOps),
                         j::field<&StampDocument::stamps>("stamps", kDefault, j::omit_empty, &kStampsOps),
                         j::field<&StampDocument::labels>("labels", kDefault, j::omit_empty, &kLabelsOps),
                         j::field<&StampDocument::flattened>("flattened", kSome, {}, &kOptionalFlattenedOps));

}  // namespace sorvel::model
