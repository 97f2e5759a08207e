// Field tables of the map records, the stroke-style map and the custom-item metadata.
#include "model/world/maps/map.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// The points of a scale and of a route, and the map creator's layers, from a parsed value, are
// read by their own readers.
constexpr j::TypeOps kPointOps = j::type_ops_v<MapPoint>;
// Used for the points of a route. A scale's `start` and `end` are single points and take kPointOps
// directly.
constexpr j::TypeOps kPointsOps = j::holder_ops<std::vector<MapPoint>>(&kPointOps);
// Kept only for the call in its initialiser, which ties the named point reader to kPointOps.
[[maybe_unused]] const bool kPointReadersNamed =
    j::read_through(kPointOps, j::value_readers_v<MapPoint, &deserialize_map_point_value>);
}  // namespace

// Only the words are given, not the enumerators, so they pair up by position: a new word must go
// in the same place as its enumerator, and reordering either side alone would change what stored
// text means.
SORVEL_JSON_ENUM_WORDS(MapConstraintKind, "north-of", "near", "far", "visible-from", "reachable");
SORVEL_JSON_ENUM_WORDS(MapAnchorKind, "entrance", "landmark");

// Same rule of position as for the two word lists above.
SORVEL_JSON_ENUM_WORDS(MapPerspective, "author", "reader", "character");

// An unset field and one set to false are different: `fill` set to false is written, an unset
// `fill` is not. A style with only a colour is written with the single key `color`.
SORVEL_JSON_RECORD_TABLE(MapCreatorStrokeStyle, "MapCreatorStrokeStyle", j::RecordOptions{},
                         j::field<&MapCreatorStrokeStyle::fill>("fill", j::optional_defaulted),
                         j::field<&MapCreatorStrokeStyle::color>("color", j::optional_defaulted),
                         j::field<&MapCreatorStrokeStyle::smoothing>("smoothing", j::optional_defaulted),
                         j::field<&MapCreatorStrokeStyle::taper>("taper", j::optional_defaulted));

// An absent `unit` reads as empty and an empty one is not written, so the two forms agree. Both
// ends go through kPointOps and so use the point reader registered above.
SORVEL_JSON_RECORD_TABLE(MapScaleCalibration, "MapScaleCalibration", j::RecordOptions{},
                         j::field<&MapScaleCalibration::start>("start", j::required, {}, &kPointOps),
                         j::field<&MapScaleCalibration::end>("end", j::required, {}, &kPointOps),
                         j::field<&MapScaleCalibration::distance>("distance"),
                         j::field<&MapScaleCalibration::unit>("unit", j::defaulted, j::omit_empty));

// The keys carry no presence rule and are required, so the initialisers of `visible` and `locked`
// never stand in for a missing key.
SORVEL_JSON_RECORD_TABLE(MapCreatorLayer, "MapCreatorLayer", j::RecordOptions{},
                         j::field<&MapCreatorLayer::id>("id"), j::field<&MapCreatorLayer::name>("name"),
                         j::field<&MapCreatorLayer::visible>("visible"),
                         j::field<&MapCreatorLayer::locked>("locked"));

// From here on the story records refuse unknown keys, so a misspelt `visble` is an error instead
// of a silently lost setting. Each field is optional because unset must stay distinct from false:
// it says nothing about that aspect.
SORVEL_JSON_RECORD_TABLE(MapAppearance, "MapAppearance", j::refuse_unknown_keys(),
                         j::field<&MapAppearance::name>("name", j::optional_defaulted),
                         j::field<&MapAppearance::visible>("visible", j::optional_defaulted),
                         j::field<&MapAppearance::blocked>("blocked", j::optional_defaulted));

// All four keys are required, `note` included, so a state that leaves it out fails to read.
SORVEL_JSON_RECORD_TABLE(MapFeatureState, "MapFeatureState", j::refuse_unknown_keys(),
                         j::field<&MapFeatureState::id>("id"), j::field<&MapFeatureState::basis>("basis"),
                         j::field<&MapFeatureState::appearance>("appearance"),
                         j::field<&MapFeatureState::note>("note"));

// The member is called private_ because `private` is a C++ keyword; the JSON key has no
// underscore. Only `featureId` is required.
SORVEL_JSON_RECORD_TABLE(MapFeatureStory, "MapFeatureStory", j::refuse_unknown_keys(),
                         j::field<&MapFeatureStory::feature_id>("featureId"),
                         j::field<&MapFeatureStory::proposition_id>("propositionId", j::optional_defaulted),
                         j::field<&MapFeatureStory::private_>("private", j::optional_defaulted),
                         j::field<&MapFeatureStory::when_true>("whenTrue", j::optional_defaulted),
                         j::field<&MapFeatureStory::when_false>("whenFalse", j::optional_defaulted),
                         j::field<&MapFeatureStory::states>("states", j::optional_defaulted));

// `point` goes through kMapPairOps, as the two points of a MapScaleAnchor do, and not through the
// kPointOps of scales and routes.
SORVEL_JSON_RECORD_TABLE(MapActorPosition, "MapActorPosition", j::refuse_unknown_keys(),
                         j::field<&MapActorPosition::actor_id>("actorId"),
                         j::field<&MapActorPosition::point>("point", j::required, {}, &kMapPairOps),
                         j::field<&MapActorPosition::floor>("floor"));

// Only `entityId` may be missing, so an actor can stand in a scene without being linked to an
// entity.
SORVEL_JSON_RECORD_TABLE(MapSceneActor, "MapSceneActor", j::refuse_unknown_keys(),
                         j::field<&MapSceneActor::id>("id"), j::field<&MapSceneActor::name>("name"),
                         j::field<&MapSceneActor::entity_id>("entityId", j::optional_defaulted));

// `positions` must be given, while `closedDoorIds` may be absent or null. Any rule that a position
// names an actor of the scene lies outside this table.
SORVEL_JSON_RECORD_TABLE(MapSceneBeat, "MapSceneBeat", j::refuse_unknown_keys(),
                         j::field<&MapSceneBeat::id>("id"), j::field<&MapSceneBeat::name>("name"),
                         j::field<&MapSceneBeat::seconds>("seconds"),
                         j::field<&MapSceneBeat::positions>("positions"),
                         j::field<&MapSceneBeat::closed_door_ids>("closedDoorIds", j::optional_defaulted));

// The book, the section and both measures of distance and pace are optional, so a scene can be
// read without being placed in a text or timed. `actors` and `beats` are required keys.
SORVEL_JSON_RECORD_TABLE(MapScene, "MapScene", j::refuse_unknown_keys(), j::field<&MapScene::id>("id"),
                         j::field<&MapScene::name>("name"),
                         j::field<&MapScene::book_id>("bookId", j::optional_defaulted),
                         j::field<&MapScene::section_id>("sectionId", j::optional_defaulted),
                         j::field<&MapScene::actors>("actors"), j::field<&MapScene::beats>("beats"),
                         j::field<&MapScene::metres_per_unit>("metresPerUnit", j::optional_defaulted),
                         j::field<&MapScene::walking_metres_per_second>("walkingMetresPerSecond",
                                                                        j::optional_defaulted));

// Only `perspective` is required. The table does not tie it to `characterId`: a view is read
// whether or not the two fit together.
SORVEL_JSON_RECORD_TABLE(MapStoryView, "MapStoryView", j::refuse_unknown_keys(),
                         j::field<&MapStoryView::perspective>("perspective"),
                         j::field<&MapStoryView::character_id>("characterId", j::optional_defaulted),
                         j::field<&MapStoryView::at>("at", j::optional_defaulted),
                         j::field<&MapStoryView::floor>("floor", j::optional_defaulted));

// Two kinds of leaving out meet here. `size` and `curve` read as 0 when absent, are not written at
// 0 and refuse null; `font` takes null as none. The 0.0 in the omission rules must stay equal to
// the member initialisers.
SORVEL_JSON_RECORD_TABLE(MapLabel, "MapLabel", j::RecordOptions{}, j::field<&MapLabel::id>("id"),
                         j::field<&MapLabel::text>("text"), j::field<&MapLabel::x>("x"),
                         j::field<&MapLabel::y>("y"),
                         j::field<&MapLabel::size>("size", j::defaulted, j::omit_when_equal_float(0.0)),
                         j::field<&MapLabel::curve>("curve", j::defaulted, j::omit_when_equal_float(0.0)),
                         j::field<&MapLabel::font>("font", j::optional_defaulted));

// Both coordinates are required and other keys are skipped, so a point with x 1, y 2 and z 3 reads
// as (1, 2).
SORVEL_JSON_RECORD_TABLE(MapPoint, "MapPoint", j::RecordOptions{}, j::field<&MapPoint::x>("x"),
                         j::field<&MapPoint::y>("y"));

// The order of the rows also gives the field numbers that field_visitor_id_b returns, so inserting
// a row shifts the numbers after it. Name, points, colour and line style are left out when empty,
// and the optional fields when unset: a route with just an id is written with `id` alone.
// `firstVisibleIn` has ops of its own, first_permitted_book_ops.
SORVEL_JSON_RECORD_TABLE(MapRoute, "MapRoute", j::RecordOptions{},
                         j::field<&MapRoute::first_visible_in>("firstVisibleIn", j::optional_defaulted, {},
                                                               &first_permitted_book_ops),
                         j::field<&MapRoute::id>("id"),
                         j::field<&MapRoute::name>("name", j::defaulted, j::omit_empty),
                         j::field<&MapRoute::points>("points", j::defaulted, j::omit_empty, &kPointsOps),
                         j::field<&MapRoute::color>("color", j::defaulted, j::omit_empty),
                         j::field<&MapRoute::line_style>("lineStyle", j::defaulted, j::omit_empty),
                         j::field<&MapRoute::width>("width", j::optional_defaulted),
                         j::field<&MapRoute::entity>("entity", j::optional_defaulted),
                         j::field<&MapRoute::layer>("layer", j::optional_defaulted),
                         j::field<&MapRoute::departs_event_id>("departsEventId", j::optional_defaulted),
                         j::field<&MapRoute::arrives_event_id>("arrivesEventId", j::optional_defaulted),
                         j::field<&MapRoute::mode>("mode", j::optional_defaulted),
                         j::field<&MapRoute::terrain>("terrain", j::optional_defaulted));

// Looks the key up in the info made by the MapRoute table, so it must follow that table. `id`
// gives 1, `terrain` 12 and an unknown key 13, the number of fields.
std::size_t field_visitor_id_b(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_MapRoute, key);
}
namespace {
// The 13 must equal the number of fields in the table, since that is what the lookup returns for a
// key it does not know. If a fourteenth field were added and this stayed, the new field's own
// number would be 13 and it would be taken for an unknown key.
[[maybe_unused]] const bool kMapRouteKeys =
    j::identify_fields_by(sorvel_json_record_info_MapRoute, j::skip_other_key<&field_visitor_id_b, 13>);
}  // namespace

namespace {
// A constraint's and an anchor's kind are read by their own word readers from a parsed value.
constexpr j::TypeOps kConstraintKindOps = j::type_ops_v<MapConstraintKind>;
// Passed both to read_through below and to the `kind` row of MapScaleAnchor, which is how that
// field reaches its word reader.
constexpr j::TypeOps kAnchorKindOps = j::type_ops_v<MapAnchorKind>;
// One function fills both slots, once through owned_reader and once through copied_reader, where
// the studio map has a separate overload for each. The remaining two slots are null.
constexpr j::NamedReaders kConstraintKindReaders{
    &j::owned_reader<MapConstraintKind, &deserialize_map_constraint_kind_value>,
    &j::copied_reader<MapConstraintKind, &deserialize_map_constraint_kind_value>, nullptr, nullptr};
constexpr j::NamedReaders kAnchorKindReaders{
    &j::owned_reader<MapAnchorKind, &deserialize_map_anchor_kind_value>,
    &j::copied_reader<MapAnchorKind, &deserialize_map_anchor_kind_value>, nullptr, nullptr};
// Holds the results of two registrations that are wanted for their effect alone.
[[maybe_unused]] const bool kStoryKindReadersNamed[] = {
    j::read_through(kConstraintKindOps, kConstraintKindReaders),
    j::read_through(kAnchorKindOps, kAnchorKindReaders)};
}  // namespace

// `distance` is optional for every kind: the table does not ask for it even when the kind is
// `near` or `far`.
SORVEL_JSON_RECORD_TABLE(MapConstraint, "MapConstraint", j::refuse_unknown_keys(),
                         j::field<&MapConstraint::id>("id"),
                         j::field<&MapConstraint::kind>("kind", j::required, {}, &kConstraintKindOps),
                         j::field<&MapConstraint::feature_id>("featureId"),
                         j::field<&MapConstraint::target_id>("targetId"),
                         j::field<&MapConstraint::distance>("distance", j::optional_defaulted));

// All seven keys are required, so an anchor always names both ends: its own feature and point, and
// the target's map, feature and point.
SORVEL_JSON_RECORD_TABLE(MapScaleAnchor, "MapScaleAnchor", j::refuse_unknown_keys(),
                         j::field<&MapScaleAnchor::id>("id"),
                         j::field<&MapScaleAnchor::feature_id>("featureId"),
                         j::field<&MapScaleAnchor::target_map_id>("targetMapId"),
                         j::field<&MapScaleAnchor::target_feature_id>("targetFeatureId"),
                         j::field<&MapScaleAnchor::kind>("kind", j::required, {}, &kAnchorKindOps),
                         j::field<&MapScaleAnchor::point>("point", j::required, {}, &kMapPairOps),
                         j::field<&MapScaleAnchor::target_point>("targetPoint", j::required, {},
                                                                 &kMapPairOps));

// `view` is a whole MapStoryView nested in the plate, so an unknown key inside it is refused too.
SORVEL_JSON_RECORD_TABLE(MapStoryPlate, "MapStoryPlate", j::refuse_unknown_keys(),
                         j::field<&MapStoryPlate::id>("id"), j::field<&MapStoryPlate::name>("name"),
                         j::field<&MapStoryPlate::view>("view"),
                         j::field<&MapStoryPlate::monochrome>("monochrome", j::optional_defaulted));

namespace {
// A custom item's symbol is read by the symbol's own reader from the item's value.
constexpr j::NamedReaders kSymbolReaders{
    &j::owned_reader<MapCustomItemSymbol, &deserialize_map_custom_item_symbol_value>,
    &j::copied_reader<MapCustomItemSymbol, &deserialize_map_custom_item_symbol_value>, nullptr, nullptr};
// Shared by the registration below and the `symbol` row of the Wire table.
constexpr j::TypeOps kSymbolOps = j::type_ops_v<MapCustomItemSymbol>;
[[maybe_unused]] const bool kSymbolReadersNamed = j::read_through(kSymbolOps, kSymbolReaders);
}  // namespace

// The key is required although the member starts as crystal, so an empty object fails and does not
// turn into a crystal. A second key next to `symbol` fails as well.
SORVEL_JSON_RECORD_TABLE(Wire, "Wire", j::refuse_unknown_keys(),
                         j::field<&Wire::symbol>("symbol", j::required, {}, &kSymbolOps));

Result<MapCustomItemSymbol> read_custom_item_metadata(const j::Value& metadata) {
  // Comes first because records can also be given by position as an array; this keeps every form
  // but an object away from the record reader and gives one clear message for all of them.
  if (!metadata.is_object()) return make_error("Custom item metadata must be an object");
  auto wire = deserialize_custom_item_wire_value(metadata);
  // The reader's own error is passed on unchanged, so an unknown key or a bad symbol keeps its
  // specific message.
  if (!wire) return std::move(wire).take_error();
  return wire.value().symbol;
}

}  // namespace sorvel::model
