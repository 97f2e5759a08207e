/*
 * Turns parsed JSON values, and a few JSON texts, into World records by handing them to the JSON
 * engine with the wanted type as template argument. Readers taking a const value borrow it; those
 * taking an rvalue may use it up. Several readers send the object form through a separate function
 * and everything else straight to the engine. Enum readers go from a pending value to a name, then
 * to its position in the enum's table, then to the variant. Studio maps and property templates
 * pass a further step after the plain reading. Failures come back as the error of the Result.
 */
#include "model/world/records/parsed_value_readers.hpp"

#include <utility>

#include "json/field_identifiers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/world/maps/feature_label_readers.hpp"
#include "model/world/property_templates.hpp"
#include "model/world/records/element_keys.hpp"
#include "model/world/records/record_io.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The Result has two levels that callers must keep apart: a failed Result is a reading error,
// while a successful one may still hold an empty optional, meaning no theme.
Result<std::optional<WorldTheme>> read_world_theme(const j::Value& value) {
  return j::read_value<std::optional<WorldTheme>>(value);
}

Result<WorldTheme> deserialize_world_theme_value(const j::Value& value) {
  return j::read_record<WorldTheme>(value);
}
Result<WorldThemeColors> deserialize_world_theme_colors_value(const j::Value& value) {
  return j::read_record<WorldThemeColors>(value);
}
// Both branches end in the same `read_record` call, so the two forms are read alike. The split
// lets the object form be reached by itself; a rule put only into the object reader would not
// apply to the array form.
Result<WorldAtmosphere> deserialize_world_atmosphere_value(const j::Value& value) {
  if (value.is_object()) return read_world_atmosphere_from_value(value);
  return j::read_record<WorldAtmosphere>(value);
}
// Does not test that it was given an object; whatever arrives is passed on to `read_record`.
Result<WorldAtmosphere> read_world_atmosphere_from_value(const j::Value& object) {
  return j::read_record<WorldAtmosphere>(object);
}
Result<ChangeReviewDraft> deserialize_change_review_draft_value(const j::Value& value) {
  return j::read_record<ChangeReviewDraft>(value);
}
// A value that is neither object nor array is refused before the engine sees it, with a message
// naming the record. Both accepted forms are then read with the caller's sink attached.
Result<ChangeReviewRecord> deserialize_change_review_record_value(const j::Value& value,
                                                                  j::UnknownKeySink& unknown_keys) {
  if (!value.is_object() && !value.is_array())
    return make_error(j::invalid_type_message(value, "struct ChangeReviewRecord"));
  // The options hold only a pointer to the sink, which belongs to the caller and is needed just
  // for this call.
  j::ReadOptions options;
  options.unknown_keys = &unknown_keys;
  return j::read_value<ChangeReviewRecord>(value, options);
}
// Each record is read with a sink that puts its position first: a key "note" skipped in the third
// record reaches the caller's sink as the path 2, "note". The first record that fails ends the
// reading, and those already read are dropped.
Result<std::vector<ChangeReviewRecord>> read_change_review_records_tracked(const j::Value& value,
                                                                           j::UnknownKeySink& unknown_keys) {
  return read_tracked_elements<ChangeReviewRecord>(value, unknown_keys,
                                                   deserialize_change_review_record_value);
}
Result<MapRegion> deserialize_map_region_value(const j::Value& value) {
  return j::read_record<MapRegion>(value);
}
Result<MapLayer> deserialize_map_layer_value(const j::Value& value) {
  return j::read_record<MapLayer>(value);
}
Result<MapCreatorLayer> deserialize_map_creator_layer_value(const j::Value& value) {
  return j::read_record<MapCreatorLayer>(value);
}
Result<MapParent> deserialize_map_parent_value(const j::Value& value) {
  return j::read_record<MapParent>(value);
}
// Gives the map as it stands in the document, before `accept_studio_map` has seen it. Callers
// needing a `StudioMap` go through `read_studio_map`.
Result<StudioMapWire> deserialize_studio_map_wire_value(const j::Value& value) {
  return j::read_value<StudioMapWire>(value);
}
// Reading has two stages: the wire form first, then `accept_studio_map`, which turns it into the
// `StudioMap`. A wire error returns at once, so the second stage only ever gets a fully read wire.
Result<StudioMap> read_studio_map(const j::Value& value) {
  auto wire = deserialize_studio_map_wire_value(value);
  if (!wire) return std::move(wire).take_error();
  return accept_studio_map(std::move(wire).value());
}
// Chosen for a temporary or a moved value, whose contents the engine may take; the caller must not
// rely on them afterwards. It ends in the same `accept_studio_map` as the borrowing overload, so
// both apply the same acceptance.
Result<StudioMap> read_studio_map(j::Value&& value) {
  auto wire = j::take_value<StudioMapWire>(std::move(value));
  if (!wire) return std::move(wire).take_error();
  return accept_studio_map(std::move(wire).value());
}
Result<MapRecipe> deserialize_map_recipe_value(const j::Value& value) {
  return j::read_value<MapRecipe>(value);
}
Result<MapCustomStyle> read_map_custom_style_from_value(const j::Value& value) {
  return j::read_value<MapCustomStyle>(value);
}
Result<MapFeature> deserialize_map_feature_value(const j::Value& value) {
  return j::read_value<MapFeature>(value);
}
namespace {
// The position of the variant of E named `name`, or the unknown-variant error.
template <class E>
Result<std::size_t> variant_position(std::string_view name) {
  // The `Exact<E>` tag carries no data; its type picks the table of E by overload. An enum without
  // such a table does not compile here.
  return j::variant_number_of_name(*sorvel_json_enum(j::Exact<E>{}), name);
}
// The variant of E named `name`, found by `Position`; the value given with it (the one-key object
// form) must be null.
template <class E, Result<std::size_t> (*Position)(std::string_view) = &variant_position<E>>
Result<E> variant_named(std::string_view name, const j::Value& value) {
  // The name is judged before the value given with it, so an unknown name with a wrong value
  // reports the unknown name.
  auto position = Position(name);
  if (!position) return std::move(position).take_error();
  // A variant carries no data: the one-key object form passes with null, as in {"name": null}, and
  // is refused with 1 or {} in place of the null.
  if (!value.is_null()) return make_error(j::invalid_type_message(value, "unit"));
  // The position becomes the enumerator by cast, so the enum's values must run 0, 1, 2 in the
  // order of its name table: position 2 gives the enumerator of value 2. Reordering one without
  // the other would read names as the wrong variants.
  return static_cast<E>(position.value());
}
}  // namespace

// Gives the bare position of a name. Being a plain function, it can also be passed as the
// `Position` argument of `variant_named`, as the reader of the variant itself does below.
Result<std::size_t> feature_kind_variant_from_name(std::string_view name) {
  return variant_position<FeatureKind>(name);
}
Result<std::size_t> map_place_kind_variant_from_name(std::string_view name) {
  return variant_position<MapPlaceKind>(name);
}
Result<std::size_t> world_property_type_variant_from_name(std::string_view name) {
  return variant_position<WorldPropertyType>(name);
}
// Looks names up through `feature_kind_variant_from_name`, so a change to that lookup reaches this
// reader too.
Result<FeatureKind> feature_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<FeatureKind, &feature_kind_variant_from_name>(name, value);
}
Result<MapPlaceKind> map_place_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapPlaceKind, &map_place_kind_variant_from_name>(name, value);
}
// Names no lookup of its own, so `variant_named` falls back on
// `variant_position<MapBuildingKind>`. The same holds for the kinds below that pass only their
// type.
Result<MapBuildingKind> map_building_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapBuildingKind>(name, value);
}
Result<MapItemKind> map_item_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapItemKind>(name, value);
}
Result<MapCustomItemSymbol> map_custom_item_symbol_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapCustomItemSymbol>(name, value);
}
Result<MapKind> map_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapKind>(name, value);
}
Result<MapTheme> map_theme_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapTheme>(name, value);
}
Result<MapFont> map_font_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapFont>(name, value);
}
Result<MapFloorKind> map_floor_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapFloorKind>(name, value);
}
// `next_variant_value` takes the name and the value given with it out of the pending value and
// calls `map_kind_from_name` with both. The callback is a template argument, so its signature must
// stay a name and a const value.
Result<MapKind> deserialize_map_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapKind, &map_kind_from_name>(pending);
}
Result<MapTheme> deserialize_map_theme_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapTheme, &map_theme_from_name>(pending);
}
Result<MapFont> deserialize_map_font_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapFont, &map_font_from_name>(pending);
}
Result<RecipeSize> recipe_size_from_name(std::string_view name, const j::Value& value) {
  return variant_named<RecipeSize>(name, value);
}
// Borrows its value, where the map kind, theme and font readers take theirs over; the name lookup
// is the same.
Result<RecipeSize> deserialize_recipe_size_value(const j::Value& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<RecipeSize, &recipe_size_from_name>(pending);
}
// Read as a whole type by the engine, not by a name callback as the enums around it are.
Result<RecipeWater> deserialize_recipe_water_value(j::Value&& value) {
  return j::take_value<RecipeWater>(std::move(value));
}
Result<MapBuildingKind> deserialize_map_building_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapBuildingKind, &map_building_kind_from_name>(pending);
}
Result<FeatureKind> deserialize_feature_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<FeatureKind, &feature_kind_from_name>(pending);
}
// The full path of a name: `next_variant_value` calls `map_place_kind_from_name`, which asks
// `map_place_kind_variant_from_name` for the position, which looks it up in the enum's table; the
// position is then cast to the kind.
Result<MapPlaceKind> deserialize_map_place_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapPlaceKind, &map_place_kind_from_name>(pending);
}
Result<MapItemKind> deserialize_map_item_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapItemKind, &map_item_kind_from_name>(pending);
}
Result<MapCustomItemSymbol> deserialize_map_custom_item_symbol_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapCustomItemSymbol, &map_custom_item_symbol_from_name>(pending);
}
Result<MapFloorKind> deserialize_map_floor_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapFloorKind, &map_floor_kind_from_name>(pending);
}
// The one writer among these readers, the counterpart of `deserialize_recipe_size_value`.
j::Value write_recipe_size_value(RecipeSize size) { return j::to_value(size); }
Result<CompanionAsset> deserialize_companion_asset_value(const j::Value& value) {
  return j::read_record<CompanionAsset>(value);
}

// The result is ordered by its text keys, not by the order in the document or by the numbers, so
// code that wants the facts by position has to sort them by value.
Result<std::map<std::string, std::uint32_t>> read_fact_positions_value(const j::Value& value) {
  return j::read_value<std::map<std::string, std::uint32_t>>(value);
}
Result<std::vector<WorldMap>> read_world_maps_value(const j::Value& value) {
  return j::read_value<std::vector<WorldMap>>(value);
}
// Goes through `read_property_templates_d` instead of the engine directly, because the list has
// rules over all templates together: a property ID repeated in two different templates is refused,
// which reading them one by one could not notice.
Result<std::vector<WorldPropertyTemplate>> read_world_property_templates_value(const j::Value& value) {
  return read_property_templates_d(value);
}
// A bare property list is not a template list, so `check_property_templates` does not run on it
// here.
Result<std::vector<WorldProperty>> read_world_properties_value(const j::Value& value) {
  return j::read_value<std::vector<WorldProperty>>(value);
}
Result<WorldProperty> deserialize_world_property_value(const j::Value& value) {
  return j::read_value<WorldProperty>(value);
}
// Only wraps the value; the reading is in `next_world_property_type_value`, which can also be
// called by code that already holds a pending value.
Result<WorldPropertyType> deserialize_world_property_type_value(const j::Value& value) {
  j::PendingValue pending(value);
  return next_world_property_type_value(pending);
}
Result<WorldPropertyType> world_property_type_from_name(std::string_view name, const j::Value& value) {
  return variant_named<WorldPropertyType, &world_property_type_variant_from_name>(name, value);
}
// The position comes from `world_binding_kind_index_from_name`, and `variant_named` casts it to
// the enum, so that index must equal the enumerator's value.
Result<WorldBindingKind> world_binding_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<WorldBindingKind, &world_binding_kind_index_from_name>(name, value);
}
Result<WorldPropertyType> next_world_property_type_value(j::PendingValue& pending) {
  return j::next_variant_value<WorldPropertyType, &world_property_type_from_name>(pending);
}
Result<BoardScene> deserialize_board_scene_value_2(const j::Value& value) {
  return j::read_value<BoardScene>(value);
}
// As with the theme, an empty optional in a successful Result means there is no ground, while a
// failed Result means it could not be read.
Result<std::optional<WorldBoardGround>> deserialize_board_ground_option_from_value(const j::Value& value) {
  return j::read_value<std::optional<WorldBoardGround>>(value);
}
// Takes the bare elements of the positional form and wraps them in a value, so they are read by
// the same engine call as an identity that arrives as a whole value.
Result<BoardVisualIdentity> read_board_visual_identity(const j::Array& elements) {
  return j::read_value<BoardVisualIdentity>(j::Value(elements));
}
// Only the form is decided here. A value that is neither object nor array also takes the second
// path, where the engine accepts or refuses it.
Result<WorldBoardBinding> deserialize_world_board_binding_value(const j::Value& value) {
  if (value.is_object()) return read_world_board_binding_from_value(value);
  return j::read_value<WorldBoardBinding>(value);
}
Result<WorldBoardEdgeAppearance> deserialize_world_board_edge_appearance_value(const j::Value& value) {
  if (value.is_object()) return read_world_board_edge_appearance_from_value(value);
  return j::read_value<WorldBoardEdgeAppearance>(value);
}
Result<BoardVisualIdentity> deserialize_board_visual_identity_value(const j::Value& value) {
  if (value.is_object()) return read_board_visual_identity_from_value(value);
  return j::read_value<BoardVisualIdentity>(value);
}
// Must call the engine directly: `deserialize_world_board_binding_value` sends objects here, so
// calling back to it would never end. The same holds for the other object readers paired with such
// a function.
Result<WorldBoardBinding> read_world_board_binding_from_value(const j::Value& object) {
  return j::read_value<WorldBoardBinding>(object);
}
Result<WorldBoardEdgeAppearance> read_world_board_edge_appearance_from_value(const j::Value& object) {
  return j::read_value<WorldBoardEdgeAppearance>(object);
}
Result<BoardVisualIdentity> read_board_visual_identity_from_value(const j::Value& object) {
  return j::read_value<BoardVisualIdentity>(object);
}
Result<WorldBindingKind> deserialize_world_binding_kind_value(const j::Value& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<WorldBindingKind, &world_binding_kind_from_name>(pending);
}

Result<WorldMap> deserialize_world_map_value(const j::Value& value) {
  return j::read_record<WorldMap>(value);
}
Result<MapPin> deserialize_map_pin_value(const j::Value& value) { return j::read_record<MapPin>(value); }
Result<MapScaleCalibration> deserialize_map_scale_calibration_value(const j::Value& value) {
  return j::read_record<MapScaleCalibration>(value);
}
Result<MapPoint> deserialize_map_point_value(const j::Value& value) {
  return j::read_record<MapPoint>(value);
}
// The route's own split by form; its points and other parts are left to the engine's reading of
// `MapRoute`.
Result<MapRoute> deserialize_map_route_value(const j::Value& value) {
  if (value.is_object()) return read_map_route_from_value(value);
  return j::read_record<MapRoute>(value);
}
Result<MapRoute> read_map_route_from_value(const j::Value& object) { return j::read_record<MapRoute>(object); }

// Both paths read `WorldCalendar` the same way, so a calendar gives the same result whether a
// caller uses this function or, for an object, the object reader directly.
Result<WorldCalendar> deserialize_world_calendar_value(const j::Value& value) {
  if (value.is_object()) return read_world_calendar_from_value(value);
  return j::read_value<WorldCalendar>(value);
}
Result<WorldCalendar> read_world_calendar_from_value(const j::Value& object) {
  return j::read_value<WorldCalendar>(object);
}
Result<CalendarMonth> deserialize_calendar_month_value(const j::Value& value) {
  if (value.is_object()) return read_calendar_month_from_value(value);
  return j::read_value<CalendarMonth>(value);
}
Result<CalendarMonth> read_calendar_month_from_value(const j::Value& object) {
  return j::read_value<CalendarMonth>(object);
}
Result<LeapRule> deserialize_leap_rule_value(const j::Value& value) { return j::read_value<LeapRule>(value); }
Result<Moon> deserialize_moon_value(const j::Value& value) { return j::read_value<Moon>(value); }
Result<Era> deserialize_era_value(const j::Value& value) {
  if (value.is_object()) return read_era_from_value(value);
  return j::read_value<Era>(value);
}
Result<Era> read_era_from_value(const j::Value& object) { return j::read_value<Era>(object); }
Result<WorldEvent> deserialize_world_event_value(const j::Value& value) {
  if (value.is_object()) return read_world_event_from_value(value);
  return j::read_value<WorldEvent>(value);
}
Result<WorldEvent> read_world_event_from_value(const j::Value& object) {
  return j::read_value<WorldEvent>(object);
}
Result<WorldVoiceMemo> deserialize_world_voice_memo_value(const j::Value& value) {
  if (value.is_object()) return read_world_voice_memo_from_value(value);
  return j::read_value<WorldVoiceMemo>(value);
}
Result<WorldVoiceMemo> read_world_voice_memo_from_value(const j::Value& object) {
  return j::read_value<WorldVoiceMemo>(object);
}

Result<StampDocument> deserialize_stamp_document_value(const j::Value& value) {
  return j::read_value<StampDocument>(value);
}
Result<MapCreatorSettings> deserialize_map_creator_settings_value(const j::Value& value) {
  return j::read_value<MapCreatorSettings>(value);
}
Result<Flattened> deserialize_flattened_value(const j::Value& value) {
  return j::read_value<Flattened>(value);
}
Result<MapStroke> deserialize_map_stroke_value(const j::Value& value) {
  return j::read_value<MapStroke>(value);
}
Result<MapStamp> deserialize_map_stamp_value(const j::Value& value) { return j::read_value<MapStamp>(value); }
Result<MapLabel> deserialize_map_label_value(const j::Value& value) {
  if (value.is_object()) return read_map_label_from_value(value);
  return j::read_value<MapLabel>(value);
}
Result<MapLabel> read_map_label_from_value(const j::Value& object) { return j::read_value<MapLabel>(object); }
// The definition is in a source file, so other source files can use it only for the styles
// instantiated explicitly below. A further style needs its own instantiation line, or its callers
// fail to link.
template <class Style>
Result<std::map<std::string, Style>> read_map_creator_style_map(const j::Value& value) {
  return j::read_value<std::map<std::string, Style>>(value);
}
// No parameter mentions `Style`; the compiler deduces it from the return type written here.
template Result<std::map<std::string, MapCreatorStrokeStyle>> read_map_creator_style_map(
    const j::Value& value);
Result<std::map<std::string, MapCreatorStrokeStyle>> read_map_stroke_styles_from_value(const j::Value& object) {
  // The style must be spelled out, since the argument is a plain value and gives nothing to deduce
  // it from.
  return read_map_creator_style_map<MapCreatorStrokeStyle>(object);
}
template Result<std::map<std::string, MapCreatorLabelStyle>> read_map_creator_style_map(
    const j::Value& value);

// Objects are handed to `read_feature_label_from_value`; the array form and whatever else arrives
// are read by the engine here.
Result<FeatureLabel> deserialize_feature_label_value(const j::Value& value) {
  if (value.is_object()) return read_feature_label_from_value(value);
  return j::read_value<FeatureLabel>(value);
}

namespace {
// The split by form written once for several types. `FromObject` is fixed at compile time and must
// return a Result of the same T, so a reader of another type does not compile.
template <class T, Result<T> (*FromObject)(const j::Value&)>
Result<T> object_or_array(const j::Value& value) {
  if (value.is_object()) return FromObject(value);
  return j::read_value<T>(value);
}
}  // namespace
Result<MapConstraint> deserialize_map_constraint_value(const j::Value& value) {
  return object_or_array<MapConstraint, &read_map_constraint_from_value>(value);
}
// Hands the value over instead of borrowing it, so the scene may take its contents; the caller
// should treat the value as used up.
Result<MapScene> deserialize_map_scene_value(j::Value&& value) { return j::take_value<MapScene>(std::move(value)); }
Result<MapScaleAnchor> deserialize_map_scale_anchor_value(const j::Value& value) {
  return object_or_array<MapScaleAnchor, &read_map_scale_anchor_from_value>(value);
}
Result<MapStoryPlate> deserialize_map_story_plate_value(const j::Value& value) {
  return object_or_array<MapStoryPlate, &read_map_story_plate_from_value>(value);
}
Result<Wire> deserialize_custom_item_wire_value(const j::Value& value) {
  return object_or_array<Wire, &read_custom_item_wire_from_value>(value);
}
// Named as a template argument further up, before this definition, so it has to be declared ahead
// of that use.
Result<MapConstraint> read_map_constraint_from_value(const j::Value& object) {
  return j::read_value<MapConstraint>(object);
}
Result<MapScaleAnchor> read_map_scale_anchor_from_value(const j::Value& object) {
  return j::read_value<MapScaleAnchor>(object);
}
Result<MapStoryPlate> read_map_story_plate_from_value(const j::Value& object) {
  return j::read_value<MapStoryPlate>(object);
}
Result<Wire> read_custom_item_wire_from_value(const j::Value& object) { return j::read_value<Wire>(object); }
namespace {
// Local to this source file, unlike the name readers of the other enums; it can still serve as a
// template argument of `next_variant_value`.
Result<MapConstraintKind> map_constraint_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapConstraintKind>(name, value);
}
Result<MapAnchorKind> map_anchor_kind_from_name(std::string_view name, const j::Value& value) {
  return variant_named<MapAnchorKind>(name, value);
}
}  // namespace
Result<MapConstraintKind> deserialize_map_constraint_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapConstraintKind, &map_constraint_kind_from_name>(pending);
}
Result<MapAnchorKind> deserialize_map_anchor_kind_value(j::Value&& value) {
  j::PendingValue pending(value);
  return j::next_variant_value<MapAnchorKind, &map_anchor_kind_from_name>(pending);
}

// `read_world_link_rule` is overloaded for a parsed value, a text and a text position; the
// argument's type alone decides which one runs.
Result<WorldLinkRule> deserialize_world_link_rule_value(const j::Value& value) {
  return read_world_link_rule(value);
}
Result<WorldProperty> read_world_property_text(std::string_view text) { return read_world_property(text); }
Result<WorldPropertyTemplate> read_world_property_template_text(std::string_view text) {
  return read_world_property_template(text);
}
Result<WorldLinkRule> read_world_link_rule_text2(std::string_view text) { return read_world_link_rule(text); }

// The overloads taking a position read from where the caller stands in a larger text. The position
// comes by non-const reference, so the caller's own one is used, not a copy.
Result<WorldProperty> read_world_property_text(j::TextPosition& at) { return read_world_property(at); }
Result<WorldPropertyTemplate> read_world_property_template_text(j::TextPosition& at) {
  return read_world_property_template(at);
}
Result<WorldLinkRule> read_world_link_rule_text2(j::TextPosition& at) { return read_world_link_rule(at); }

// Reads from text directly, with no parsed value in between. An empty optional in a successful
// Result stands for no atmosphere.
Result<std::optional<WorldAtmosphere>> read_optional_world_atmosphere_text(std::string_view text) {
  return j::read_text<std::optional<WorldAtmosphere>>(text);
}
// Reads a plain atmosphere at the cursor, not an optional one, so a caller that allows none has to
// handle that before calling.
Result<WorldAtmosphere> read_world_atmosphere_text(j::TextCursor& text) {
  return j::read_text_at<WorldAtmosphere>(text);
}

Result<CanvasNodeExperience> deserialize_canvas_node_experience_value(const j::Value& value) {
  return j::read_value<CanvasNodeExperience>(value);
}

}  // namespace sorvel::model
