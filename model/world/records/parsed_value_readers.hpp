// Named entry points for reading World records from an already parsed JSON value: the theme
// with its colours and atmosphere, change reviews, the pieces of maps, companion assets, an
// entry's fact positions and the lists of maps and properties. Each one reads through its
// record's own declaration, so it accepts, refuses and reports exactly as every other road does;
// the checks that belong to a record (the theme's, the property templates') run here too.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/pending_value.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/bible/companion.hpp"
#include "model/world/boards/board.hpp"
#include "model/world/building/theme.hpp"
#include "model/world/building/wiki_layouts.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/maps/atlas_map.hpp"
#include "model/world/maps/drawn_map.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/maps/map_story.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// The first book in which an atlas map, layer, pin or region may be shown (`firstVisibleIn`):
// null gives none, 0 is refused. Every `firstVisibleIn` field reads its number through it.
Result<std::optional<std::uint32_t>> first_visible_book_from(const json::Value& in);

// A theme, checked; null is no theme.
Result<std::optional<WorldTheme>> read_world_theme(const json::Value& value);

Result<WorldTheme> deserialize_world_theme_value(const json::Value& value);
Result<WorldThemeColors> deserialize_world_theme_colors_value(const json::Value& value);
Result<WorldAtmosphere> deserialize_world_atmosphere_value(const json::Value& value);
Result<ChangeReviewDraft> deserialize_change_review_draft_value(const json::Value& value);
// One element of a World's `changeReviews` in the tracked reading: an object by key, an array by
// position, anything else the wrong type ("struct ChangeReviewRecord"); each key the review
// skips goes to `unknown_keys` under its path.
Result<ChangeReviewRecord> deserialize_change_review_record_value(const json::Value& value,
                                                                  json::UnknownKeySink& unknown_keys);
// The World's `changeReviews` in the tracked reading: an array (else "expected a sequence"),
// each element read by deserialize_change_review_record_value in order, its keys reported under
// its position; the first failing element ends the list.
Result<std::vector<ChangeReviewRecord>> read_change_review_records_tracked(
    const json::Value& value, json::UnknownKeySink& unknown_keys);
Result<MapRegion> deserialize_map_region_value(const json::Value& value);
Result<MapLayer> deserialize_map_layer_value(const json::Value& value);
Result<MapCreatorLayer> deserialize_map_creator_layer_value(const json::Value& value);
Result<MapParent> deserialize_map_parent_value(const json::Value& value);
// A drawn map's `studio`: the wire record as read, then the kept studio map once it has passed
// the studio map check (the check's message otherwise).
Result<StudioMapWire> deserialize_studio_map_wire_value(const json::Value& value);
Result<StudioMap> read_studio_map(const json::Value& value);
// The same from a value handed over, whose parts move into the studio map.
Result<StudioMap> read_studio_map(json::Value&& value);
Result<MapRecipe> deserialize_map_recipe_value(const json::Value& value);
Result<MapCustomStyle> read_map_custom_style_from_value(const json::Value& value);
Result<MapFeature> deserialize_map_feature_value(const json::Value& value);

// The studio map's enumerations from a value handed over (consumed): the word, or an object
// holding only the word as its key with null as its value.
Result<MapKind> deserialize_map_kind_value(json::Value&& value);
Result<MapTheme> deserialize_map_theme_value(json::Value&& value);
Result<MapFont> deserialize_map_font_value(json::Value&& value);
Result<RecipeWater> deserialize_recipe_water_value(json::Value&& value);
Result<MapBuildingKind> deserialize_map_building_kind_value(json::Value&& value);
Result<FeatureKind> deserialize_feature_kind_value(json::Value&& value);
Result<MapPlaceKind> deserialize_map_place_kind_value(json::Value&& value);
Result<MapItemKind> deserialize_map_item_kind_value(json::Value&& value);
Result<MapCustomItemSymbol> deserialize_map_custom_item_symbol_value(json::Value&& value);
Result<MapFloorKind> deserialize_map_floor_kind_value(json::Value&& value);
// The recipe size as its word, a JSON string.
json::Value write_recipe_size_value(RecipeSize size);
Result<CompanionAsset> deserialize_companion_asset_value(const json::Value& value);

Result<std::map<std::string, std::uint32_t>> read_fact_positions_value(const json::Value& value);
Result<std::vector<WorldMap>> read_world_maps_value(const json::Value& value);
// Read, then held to the property template rules.
Result<std::vector<WorldPropertyTemplate>> read_world_property_templates_value(const json::Value& value);
Result<std::vector<WorldProperty>> read_world_properties_value(const json::Value& value);
Result<WorldProperty> deserialize_world_property_value(const json::Value& value);
Result<WorldPropertyType> deserialize_world_property_type_value(const json::Value& value);
// A property type named by `name`, given with `value` as in its one-key object form (null for
// every type, which carries nothing).
Result<WorldPropertyType> world_property_type_from_name(std::string_view name, const json::Value& value);
// The kind of a board binding named `name` (exactly one of the four names), accepted only when the
// value given with it is null (a bare name gives null).
Result<WorldBindingKind> world_binding_kind_from_name(std::string_view name, const json::Value& value);
// The pending value of an object member as a property type: a word, or an object whose one key
// names the type; anything else expects "string or map"; a value already taken is missing.
Result<WorldPropertyType> next_world_property_type_value(json::PendingValue& pending);
// A room's book scene inside the World's tracked reading: by position or by key.
Result<BoardScene> deserialize_board_scene_value_2(const json::Value& value);
// A board's or a moment's ground; null is none.
Result<std::optional<WorldBoardGround>> deserialize_board_ground_option_from_value(const json::Value& value);
// A visual identity from the elements of its positional form.
Result<BoardVisualIdentity> read_board_visual_identity(const json::Array& elements);
// A board card's binding, an edge's look, a room's visual identity and the theme's atmosphere:
// an object by key (the readers below), an array by position, anything else the record's wrong
// type.
Result<WorldBoardBinding> deserialize_world_board_binding_value(const json::Value& value);
Result<WorldBoardEdgeAppearance> deserialize_world_board_edge_appearance_value(const json::Value& value);
Result<BoardVisualIdentity> deserialize_board_visual_identity_value(const json::Value& value);
Result<WorldBoardBinding> read_world_board_binding_from_value(const json::Value& object);
Result<WorldBoardEdgeAppearance> read_world_board_edge_appearance_from_value(const json::Value& object);
Result<BoardVisualIdentity> read_board_visual_identity_from_value(const json::Value& object);
Result<WorldAtmosphere> read_world_atmosphere_from_value(const json::Value& object);
// A binding's kind: the name, or an object holding only the name as its key with null as its value.
Result<WorldBindingKind> deserialize_world_binding_kind_value(const json::Value& value);

// Atlas maps and their pieces.
Result<WorldMap> deserialize_world_map_value(const json::Value& value);
Result<MapPin> deserialize_map_pin_value(const json::Value& value);
Result<MapScaleCalibration> deserialize_map_scale_calibration_value(const json::Value& value);
Result<MapPoint> deserialize_map_point_value(const json::Value& value);
Result<MapRoute> deserialize_map_route_value(const json::Value& value);
// The route from a parsed object, by key; the entry above sends an object here.
Result<MapRoute> read_map_route_from_value(const json::Value& object);

// The calendar and its parts.
Result<WorldCalendar> deserialize_world_calendar_value(const json::Value& value);
Result<CalendarMonth> deserialize_calendar_month_value(const json::Value& value);
Result<LeapRule> deserialize_leap_rule_value(const json::Value& value);
Result<Moon> deserialize_moon_value(const json::Value& value);
Result<Era> deserialize_era_value(const json::Value& value);
// The calendar, its months and eras from parsed objects, by key; their entries send an object here.
Result<WorldCalendar> read_world_calendar_from_value(const json::Value& object);
Result<CalendarMonth> read_calendar_month_from_value(const json::Value& object);
Result<Era> read_era_from_value(const json::Value& object);
// The World's events and an entry's voice memos: an object by key (the readers below), an array
// by position, anything else the record's wrong type.
Result<WorldEvent> deserialize_world_event_value(const json::Value& value);
Result<WorldVoiceMemo> deserialize_world_voice_memo_value(const json::Value& value);
Result<WorldEvent> read_world_event_from_value(const json::Value& object);
Result<WorldVoiceMemo> read_world_voice_memo_from_value(const json::Value& object);

// Drawn maps of the map creator and their marks.
Result<StampDocument> deserialize_stamp_document_value(const json::Value& value);
Result<MapCreatorSettings> deserialize_map_creator_settings_value(const json::Value& value);
Result<Flattened> deserialize_flattened_value(const json::Value& value);
Result<MapStroke> deserialize_map_stroke_value(const json::Value& value);
Result<MapStamp> deserialize_map_stamp_value(const json::Value& value);
Result<MapLabel> deserialize_map_label_value(const json::Value& value);
// The label from a parsed object, by key; the entry above sends an object here.
Result<MapLabel> read_map_label_from_value(const json::Value& object);
// `strokeStyles` (Style = MapCreatorStrokeStyle) or `labelStyles` (MapCreatorLabelStyle): a JSON
// object of style records by name.
template <class Style>
Result<std::map<std::string, Style>> read_map_creator_style_map(const json::Value& value);
extern template Result<std::map<std::string, MapCreatorStrokeStyle>> read_map_creator_style_map(
    const json::Value& value);
extern template Result<std::map<std::string, MapCreatorLabelStyle>> read_map_creator_style_map(
    const json::Value& value);

// Studio map pieces.
// The map creator's stroke styles, by name, from a parsed object.
Result<std::map<std::string, MapCreatorStrokeStyle>> read_map_stroke_styles_from_value(const json::Value& object);
Result<FeatureLabel> deserialize_feature_label_value(const json::Value& value);
// The story layer's constraints, anchors and plates and a custom item's metadata: an object by
// key (the readers below), an array by position, anything else the record's wrong type.
Result<MapConstraint> deserialize_map_constraint_value(const json::Value& value);
// A scene of the story layer from a value handed over (released by the call): an array by
// position, an object by key, anything else the record's wrong type ("struct MapScene").
Result<MapScene> deserialize_map_scene_value(json::Value&& value);
Result<MapScaleAnchor> deserialize_map_scale_anchor_value(const json::Value& value);
Result<MapStoryPlate> deserialize_map_story_plate_value(const json::Value& value);
Result<Wire> deserialize_custom_item_wire_value(const json::Value& value);
Result<MapConstraint> read_map_constraint_from_value(const json::Value& object);
Result<MapScaleAnchor> read_map_scale_anchor_from_value(const json::Value& object);
Result<MapStoryPlate> read_map_story_plate_from_value(const json::Value& object);
Result<Wire> read_custom_item_wire_from_value(const json::Value& object);
// A constraint's and an anchor's kind from a value handed over: the word, or an object holding
// only the word as its key with null as its value.
Result<MapConstraintKind> deserialize_map_constraint_kind_value(json::Value&& value);
Result<MapAnchorKind> deserialize_map_anchor_kind_value(json::Value&& value);
// A feature's kinds and a custom item's symbol named by `name`, given with `value` as in their
// one-key object form (absent or null); the value readers above take the name and the value
// through them.
Result<FeatureKind> feature_kind_from_name(std::string_view name, const json::Value& value = json::Value());
Result<MapPlaceKind> map_place_kind_from_name(std::string_view name,
                                              const json::Value& value = json::Value());
Result<MapBuildingKind> map_building_kind_from_name(std::string_view name,
                                                    const json::Value& value = json::Value());
Result<MapItemKind> map_item_kind_from_name(std::string_view name, const json::Value& value = json::Value());
Result<MapCustomItemSymbol> map_custom_item_symbol_from_name(std::string_view name,
                                                             const json::Value& value = json::Value());
// The studio map's kind and theme, a custom style's fonts and a floor's kind, the same way; the
// value readers of the four enumerations take the name and the value through them.
Result<MapKind> map_kind_from_name(std::string_view name, const json::Value& value = json::Value());
Result<MapTheme> map_theme_from_name(std::string_view name, const json::Value& value = json::Value());
Result<MapFont> map_font_from_name(std::string_view name, const json::Value& value = json::Value());
Result<MapFloorKind> map_floor_kind_from_name(std::string_view name,
                                              const json::Value& value = json::Value());
// The size of a generated studio map by its name, with the value that came with it (the one-key
// object form, which may hold only null); the recipe's size is read from a parsed value through it.
Result<RecipeSize> recipe_size_from_name(std::string_view name, const json::Value& value = json::Value());
// Read from a borrowed value: the owned and borrowed roads share it.
Result<RecipeSize> deserialize_recipe_size_value(const json::Value& value);
// The position of the variant named `name` in declared order, byte for byte, or the unknown-variant
// error listing every name in that order. The by-name lookups of the three enumerations find the
// variant through them.
Result<std::size_t> feature_kind_variant_from_name(std::string_view name);
Result<std::size_t> map_place_kind_variant_from_name(std::string_view name);
Result<std::size_t> world_property_type_variant_from_name(std::string_view name);

// Link rules from a parsed value; properties, templates and link rules from JSON text.
Result<WorldLinkRule> deserialize_world_link_rule_value(const json::Value& value);
Result<WorldProperty> read_world_property_text(std::string_view text);
Result<WorldPropertyTemplate> read_world_property_template_text(std::string_view text);
Result<WorldLinkRule> read_world_link_rule_text2(std::string_view text);
// The same where the JSON text reader of a list or a record stands: the elements of the World's
// templates, a template's properties and a book's link rules.
Result<WorldProperty> read_world_property_text(json::TextPosition& at);
Result<WorldPropertyTemplate> read_world_property_template_text(json::TextPosition& at);
Result<WorldLinkRule> read_world_link_rule_text2(json::TextPosition& at);

// The `atmosphere` of a theme in JSON text: the literal null is none; anything else is read by
// read_world_atmosphere_text where the reader stands.
Result<std::optional<WorldAtmosphere>> read_optional_world_atmosphere_text(std::string_view text);
Result<WorldAtmosphere> read_world_atmosphere_text(json::TextCursor& text);

// A card's canvas settings from a parsed value: an array by position, an object by key.
Result<CanvasNodeExperience> deserialize_canvas_node_experience_value(const json::Value& value);

}  // namespace sorvel::model
