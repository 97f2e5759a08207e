// World records met outside the World document itself: the enumerations of the World and its
// maps, a studio map's story and custom style, relations, system rules, Wiki page blocks, an
// entry's series presence, a board node's canvas settings and the transcript segments of voice
// memos. Field order is the positional order and the written key order; the tables live in
// world.cpp.
//
// The World document itself is declared in world_document.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/world/maps/map_story.hpp"

namespace sorvel::model {

// ---------------------------------------------------------------------------------------------
// Enumerations, enumerators in declared order. Hyphenated words take underscores here; the
// stored words are in world.cpp.

enum class KnowledgeKind : std::uint8_t { knowledge, belief, disclosure };
SORVEL_JSON_ENUM(KnowledgeKind);
enum class KnowledgeAction : std::uint8_t { learn, forget, use, reveal };
SORVEL_JSON_ENUM(KnowledgeAction);
// Stored as the strings "true", "false" and "unknown", never as JSON booleans.
enum class KnowledgeTruth : std::uint8_t { true_, false_, unknown };
SORVEL_JSON_ENUM(KnowledgeTruth);
enum class WorldLinkMode : std::uint8_t { automatic, suggest, off };
SORVEL_JSON_ENUM(WorldLinkMode);
enum class WorldBoardNodeKind : std::uint8_t { note, entity, image, swatch, sample, junction };
SORVEL_JSON_ENUM(WorldBoardNodeKind);
enum class WorldBindingKind : std::uint8_t { entity, pin, event, section };
SORVEL_JSON_ENUM(WorldBindingKind);
// The position (0 to 3) of the binding kind a name gives, matched exactly; every reader of a
// binding kind finds its variant through it.
Result<std::size_t> world_binding_kind_index_from_name(std::string_view name);
enum class WorldBoardPort : std::uint8_t { top, right, bottom, left };
SORVEL_JSON_ENUM(WorldBoardPort);
enum class WorldPropertyType : std::uint8_t { text, number, date, select, entity };
SORVEL_JSON_ENUM(WorldPropertyType);
enum class MapKind : std::uint8_t { realm, city, village, dungeon, cave, glade, dwelling };
SORVEL_JSON_ENUM(MapKind);
enum class MapTheme : std::uint8_t {
  vellum,
  northern,
  gothic,
  folklore,
  imperial,
  modern,
  futuristic,
  blueprint,
  minimal
};
SORVEL_JSON_ENUM(MapTheme);
enum class MapFont : std::uint8_t {
  newsreader,
  lora,
  cormorant,
  fraunces,
  manrope,
  space_grotesk,
  spline_sans_mono
};
SORVEL_JSON_ENUM(MapFont);
enum class RecipeSize : std::uint8_t { small, medium, large };
SORVEL_JSON_ENUM(RecipeSize);
enum class RecipeWater : std::uint8_t { coast, island, inland };
SORVEL_JSON_ENUM(RecipeWater);
// The water of a recipe named "coast", "island" or "inland", byte for byte; any other name is
// the unknown-variant error listing the three.
Result<RecipeWater> recipe_water_from_name(std::string_view name);
enum class FeatureKind : std::uint8_t {
  land,
  water,
  river,
  road,
  wall,
  region,
  forest,
  mountain,
  settlement,
  building,
  room,
  corridor,
  door,
  stairs,
  landmark,
  contour,
  garden,
};
SORVEL_JSON_ENUM(FeatureKind);
enum class MapPlaceKind : std::uint8_t {
  settlement,
  city,
  village,
  building,
  monument,
  cave,
  dungeon,
  glade,
  castle,
  dwelling,
  forest,
  mountain,
  river,
  waterfall,
  crater,
  lake,
  ruins,
  volcano,
  bridge,
};
SORVEL_JSON_ENUM(MapPlaceKind);
enum class MapBuildingKind : std::uint8_t {
  house,
  town_hall,
  brewery,
  hospital,
  inn,
  tavern,
  bakery,
  blacksmith,
  market,
  shop,
  temple,
  library,
  school,
  guardhouse,
  barracks,
  stable,
  warehouse,
  windmill,
  granary,
  workshop,
};
SORVEL_JSON_ENUM(MapBuildingKind);
enum class MapItemKind : std::uint8_t {
  bed,
  table,
  bookshelf,
  hearth,
  hospital_bed,
  treatment_couch,
  desk,
  medicine_cabinet,
  brewing_vat,
  cask,
  oven,
  anvil,
  market_stall,
  altar,
  school_desk,
  equipment_rack,
  holding_cell,
  horse_stall,
  crate,
  grain_bin,
  millstone,
  workbench,
  washbasin,
  hay_bale,
  bench,
  counter,
  chest,
  chair,
  rug,
  torch,
  custom,
};
SORVEL_JSON_ENUM(MapItemKind);
enum class MapFloorKind : std::uint8_t { ground, upper, cellar, basement };
SORVEL_JSON_ENUM(MapFloorKind);
enum class MapCustomItemSymbol : std::uint8_t { crystal, orb, relic, device, portal, sigil, vessel, plant };
SORVEL_JSON_ENUM(MapCustomItemSymbol);
// The `format` of a portable World import.
enum class ImportFormat : std::uint8_t { portable, obsidian, notion, docx, scrivener };
SORVEL_JSON_ENUM(ImportFormat);

// ---------------------------------------------------------------------------------------------
// The first book of a series in which a World item may be shown (`firstVisibleIn`): null or
// absent gives none; otherwise a whole number of the unsigned 32-bit kind, and 0 is refused
// with "First permitted book must be a positive whole number". Used as the type of a
// `std::optional<std::uint32_t>` field: j::field<&T::m>("firstVisibleIn", j::optional_defaulted,
// {}, &first_permitted_book_ops).
Result<void> read_first_permitted_book(const json::Value& in, void* out);
Result<void> read_first_permitted_book_text(json::TextCursor& in, void* out);
json::Value first_permitted_book_value(const void* in);
inline constexpr json::CustomInfo first_permitted_book_info{"first permitted book",
                                                            &read_first_permitted_book,
                                                            &first_permitted_book_value,
                                                            nullptr,
                                                            nullptr,
                                                            nullptr,
                                                            nullptr,
                                                            &read_first_permitted_book_text};
inline constexpr json::TypeOps first_permitted_book_number_ops = json::custom_ops(&first_permitted_book_info);
inline constexpr json::TypeOps first_permitted_book_ops =
    json::holder_ops<std::optional<std::uint32_t>>(&first_permitted_book_number_ops);
// The same, for the readers whose JSON text is read through read_first_visible_in_str (a map's
// layers).
Result<void> read_first_permitted_book_str(json::TextCursor& in, void* out);
inline constexpr json::CustomInfo first_permitted_book_str_info{"first permitted book",
                                                                &read_first_permitted_book,
                                                                &first_permitted_book_value,
                                                                nullptr,
                                                                nullptr,
                                                                nullptr,
                                                                nullptr,
                                                                &read_first_permitted_book_str};
inline constexpr json::TypeOps first_permitted_book_str_number_ops =
    json::custom_ops(&first_permitted_book_str_info);
inline constexpr json::TypeOps first_permitted_book_str_ops =
    json::holder_ops<std::optional<std::uint32_t>>(&first_permitted_book_str_number_ops);
// The rule itself: null gives none. The holder's readers above call it, so every road reads
// `firstVisibleIn` through it: JSON text where the reader stands (its errors carry their place in
// the text), and one parsed value (buffered content is parsed first).
Result<std::optional<std::uint32_t>> read_first_visible_in_json(json::TextCursor& text);
// Its twin for JSON text held as a string, where the reader stands: the same rule and message.
Result<std::optional<std::uint32_t>> read_first_visible_in_str(json::TextCursor& text);
Result<std::optional<std::uint32_t>> validate_first_visible_in_value(const json::Value& in);

// One timed segment of a voice memo's transcript; unknown keys refused.
struct VoiceSegment {
  std::string id;
  std::uint32_t start_ms = 0;
  std::uint32_t end_ms = 0;
  std::string text;
  bool operator==(const VoiceSegment&) const = default;
};
SORVEL_JSON_RECORD(VoiceSegment);

// The nine colours of a map style, taken as they stand.
struct MapPalette {
  std::string paper;
  std::string land;
  std::string ink;
  std::string muted;
  std::string water;
  std::string water_line;
  std::string forest;
  std::string roof;
  std::string accent;
  bool operator==(const MapPalette&) const = default;
};
SORVEL_JSON_RECORD(MapPalette);

struct MapCustomStyle {
  std::string name;
  MapFont font = MapFont::newsreader;
  MapFont title_font = MapFont::newsreader;
  MapPalette colors;
  std::optional<bool> show_compass;
  std::optional<bool> show_region_outlines;
  std::optional<bool> paper_texture;
  std::optional<bool> show_frame;
  bool operator==(const MapCustomStyle&) const = default;
};
SORVEL_JSON_RECORD(MapCustomStyle);

// The story layer of a studio map, read through its wire form ("struct Wire"). A studio map reads
// it only after the story shape check and then runs the story's content check
// (model/world/maps/map_story_checks.hpp), which accepts only version 1.
struct MapStory {
  std::uint32_t version = 0;
  std::optional<std::vector<MapFeatureStory>> features;
  std::optional<std::vector<MapScene>> scenes;
  std::optional<std::vector<MapConstraint>> constraints;
  std::optional<std::vector<MapScaleAnchor>> anchors;
  std::optional<std::vector<MapStoryPlate>> plates;
  bool operator==(const MapStory&) const = default;
};
SORVEL_JSON_RECORD(MapStory);

// A typed link between two World entries; `kind` is free text.
struct WorldRelation {
  std::string id;
  std::string from;
  std::string to;
  std::string kind;
  std::optional<std::string> label;
  std::optional<std::string> inverse_label;
  bool operator==(const WorldRelation&) const = default;
};
SORVEL_JSON_RECORD(WorldRelation);

// The kind of the same relation read from `to` back to `from`: the kind words come in pairs
// ("parent_of" and "child_of", ...); "married_to", "sibling_of" and "custom" are their own
// inverses. Any other text, a known word in other letter case included, has none.
std::optional<std::string_view> inverse_relation_kind(std::string_view kind);

struct SystemLimit {
  std::string metric;
  double max = 0.0;
  bool operator==(const SystemLimit&) const = default;
};
SORVEL_JSON_RECORD(SystemLimit);

// One property an entry of a template's kind answers: its default is text in the form its type
// asks for; `options` are a select property's choices. Unknown keys skipped; the rules over a
// World's whole template list are in property_templates.hpp.
struct WorldProperty {
  std::string id;
  std::string label;
  WorldPropertyType type = WorldPropertyType::text;
  std::string prompt;
  std::string default_value;
  std::vector<std::string> options;
  std::string entity_kind;
  bool archived = false;
  bool operator==(const WorldProperty&) const = default;
};
SORVEL_JSON_RECORD(WorldProperty);

// The property template of one kind of entry; all four keys required.
struct WorldPropertyTemplate {
  std::string id;
  std::string kind;
  std::string name;
  std::vector<WorldProperty> fields;
  bool operator==(const WorldPropertyTemplate&) const = default;
};
SORVEL_JSON_RECORD(WorldPropertyTemplate);

// A timeline track of the World, perhaps tied to one book.
struct Track {
  std::string id;
  std::string name;
  std::optional<std::string> book;
  bool operator==(const Track&) const = default;
};
SORVEL_JSON_RECORD(Track);

struct SystemRule {
  std::string id;
  std::string name;
  std::string statement;
  std::optional<SystemLimit> limit;
  bool operator==(const SystemRule&) const = default;
};
SORVEL_JSON_RECORD(SystemRule);

// A block of an entry's Wiki page layout; `kind` and `firstVisibleIn` are judged by the layout
// checks, not here.
struct WikiPageBlock {
  std::string id;
  std::string kind;
  std::string title;
  std::string source_id;
  std::string text;
  std::vector<std::string> entry_ids;
  std::optional<std::uint32_t> first_visible_in;
  bool operator==(const WikiPageBlock&) const = default;
};
SORVEL_JSON_RECORD(WikiPageBlock);
// The position of a block's field for its key, byte for byte, or the unknown-field error listing
// the seven keys: every reader of a block finds its keys through it, so a block refuses any other
// key from every source.
Result<std::size_t> wiki_page_block_field_from_key(std::string_view key);

// An entry's presence across the books of a series (book numbers); nothing is required.
struct WorldSeriesPresence {
  std::optional<std::uint32_t> first_book;
  std::optional<std::uint32_t> deceased_from;
  std::vector<std::uint32_t> absent_books;
  bool operator==(const WorldSeriesPresence&) const = default;
};
SORVEL_JSON_RECORD(WorldSeriesPresence);

struct CanvasSourceReference {
  std::string board_id;
  std::string node_id;
  bool operator==(const CanvasSourceReference&) const = default;
};
SORVEL_JSON_RECORD(CanvasSourceReference);

struct CanvasImageCrop {
  double x = 0.0;
  double y = 0.0;
  double zoom = 0.0;
  bool operator==(const CanvasImageCrop&) const = default;
};
SORVEL_JSON_RECORD(CanvasImageCrop);

// The canvas settings of a board node; nothing is required, unknown keys are refused.
struct CanvasNodeExperience {
  std::optional<CanvasSourceReference> source_reference;
  std::optional<std::string> board_id;
  std::optional<std::string> profile_id;
  std::optional<bool> pinned;
  std::optional<CanvasImageCrop> crop;
  bool operator==(const CanvasNodeExperience&) const = default;
};
SORVEL_JSON_RECORD(CanvasNodeExperience);
// The number of a node setting key's field: sourceReference 0, boardId 1, profileId 2, pinned 3,
// crop 4; any other key is refused with the readers' unknown-field error listing the five keys.
Result<std::size_t> canvas_node_experience_field_from_key(std::string_view key);

// A World's boards by their `id`; a repeated id keeps the later board. The map refers into the
// list and must not outlive it. Any board type with a text `id` will do.
template <class Board>
std::unordered_map<std::string_view, const Board*> boards_by_id(const std::vector<Board>& boards) {
  std::unordered_map<std::string_view, const Board*> out;
  out.reserve(boards.size());
  for (const Board& b : boards) out.insert_or_assign(std::string_view(b.id), &b);
  return out;
}

// One writing-link rule of a book: `phrase` links to the entry `entityId`, within the section
// `sectionId` when there is one (an empty text is a scope, not none). Blank texts and repeated
// ids are judged with the whole `writingLinks` list (writing_links.hpp). Unknown keys skipped.
struct WorldLinkRule {
  std::string id;
  std::string phrase;
  std::string entity_id;
  std::optional<std::string> section_id;
  bool operator==(const WorldLinkRule&) const = default;
};
SORVEL_JSON_RECORD(WorldLinkRule);

// A book's automatic writing-link settings within a World; unknown keys skipped.
struct WorldLinkPreferences {
  std::string book_id;
  WorldLinkMode mode = WorldLinkMode::automatic;
  std::vector<WorldLinkRule> rules;
  bool operator==(const WorldLinkPreferences&) const = default;
};
SORVEL_JSON_RECORD(WorldLinkPreferences);

// A system of rules of the World. Keys outside its three go to the reading's collection of
// ignored paths (json::ReadOptions::unknown_keys) and are not read.
struct WorldSystem {
  std::string id;
  std::string name;
  std::vector<SystemRule> rules;
  bool operator==(const WorldSystem&) const = default;
};
SORVEL_JSON_RECORD(WorldSystem);

}  // namespace sorvel::model
