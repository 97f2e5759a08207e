// Field tables of the World records met outside the World document, and the words of the World
// and map enumerations.
#include "model/world/world.hpp"

#include "json/error_texts.hpp"
#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/text.hpp"
#include "model/world/maps/studio_map_parts.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/records/record_keys.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {


}  // namespace

// The pairs are searched in both directions by exact match, so one row serves both kinds:
// "child_of" meets the second test of the first row and gives "parent_of". The returned view
// points at a string literal, so it stays valid after the caller's kind is gone.
std::optional<std::string_view> inverse_relation_kind(std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
      {"parent_of", "child_of"},  {"grandparent_of", "grandchild_of"}, {"serves", "served_by"},
      {"rules", "ruled_by"},      {"member_of", "has_member"},         {"made", "made_by"},
      {"located_in", "contains"}, {"married_to", "married_to"},        {"sibling_of", "sibling_of"},
      {"custom", "custom"}};
  // No word stands in two rows, so the order of the rows does not affect the answer. A row that
  // pairs a word with itself, such as "married_to", answers at the first test; a new row must keep
  // its words unique.
  for (const auto& [a, b] : kPairs) {
    if (kind == a) return b;
    if (kind == b) return a;
  }
  // An unknown or empty kind has no inverse. "custom" is different: it is listed and is its own
  // inverse.
  return std::nullopt;
}

// Both the text road and the parsed-value road refuse 0 with this one text, so the message is the
// same however the number came in.
constexpr std::string_view kFirstBookNotPositive = "First permitted book must be a positive whole number";

// The one rule of every road: null is none; a whole number of 32 bits, 0 refused.
Result<std::optional<std::uint32_t>> read_first_visible_in_json(j::TextCursor& text) {
  // Reading into an optional lets null through as "none", while a wrong type or a number beyond 32
  // bits fails in the reader.
  auto book = j::read_text_at<std::optional<std::uint32_t>>(text);
  if (!book) return std::move(book).take_error();
  // Zero fits in 32 bits, so the reader accepts it and only this test refuses it. The first star
  // asks whether there is a number, the second reads it: null passes, 3 passes, 0 fails.
  if (*book && **book == 0) return j::text_error_here(text, kFirstBookNotPositive);
  return book;
}

// It hands over to the JSON reader rather than repeating the checks, so the two entry points
// cannot come to disagree.
Result<std::optional<std::uint32_t>> read_first_visible_in_str(j::TextCursor& text) {
  return read_first_visible_in_json(text);
}

// This is the parsed-value form of the same rule. Null is answered before the number is read,
// because the reader is asked for a bare 32-bit number here, not an optional one.
Result<std::optional<std::uint32_t>> first_visible_book_from(const j::Value& in) {
  if (in.is_null()) return std::optional<std::uint32_t>();
  auto book = j::read_value<std::uint32_t>(in);
  if (!book) return std::move(book).take_error();
  // A parsed value has no cursor, so this error carries the message alone, without a place in the
  // text.
  if (book.value() == 0) return make_error(std::string(kFirstBookNotPositive));
  return std::optional<std::uint32_t>(book.value());
}
Result<std::optional<std::uint32_t>> validate_first_visible_in_value(const j::Value& in) {
  return first_visible_book_from(in);
}

// The number inside a `firstVisibleIn` holder, which has taken null as none already.
Result<void> read_first_permitted_book(const j::Value& in, void* out) {
  // Null has to be refused here, because the validator below would accept it as an empty optional
  // and the dereference that follows would have no number to read. The message names the type the
  // holder expected.
  if (in.is_null()) return make_error(j::invalid_type_message(in, "u32"));
  auto book = validate_first_visible_in_value(in);
  // A failure leaves before out is written, so the caller's number keeps its earlier value. The
  // caller must pass a pointer to a std::uint32_t, as the cast cannot check it.
  if (!book) return std::move(book).take_error();
  *static_cast<std::uint32_t*>(out) = *book.value();
  return {};
}

namespace {
// The number inside the holder as read from text (the holder has taken null already).
Result<void> first_permitted_book_in_text(Result<std::optional<std::uint32_t>> book, j::TextCursor& in,
                                          void* out) {
  // There are two layers to unwrap, and the order matters: first the Result, which may hold an
  // error, then the optional, which may be empty after a null.
  if (!book) return std::move(book).take_error();
  // A null that still arrives here is a type error, since the holder has already dealt with its
  // own null; the number could not be taken from an empty optional.
  if (!*book) return j::text_error_here(in, j::invalid_type("null", "u32"));
  *static_cast<std::uint32_t*>(out) = **book;
  return {};
}
}  // namespace

// The reading happens while the arguments are evaluated, and the cursor is passed by reference, so
// the helper reports a stray null from where the reader left the cursor.
Result<void> read_first_permitted_book_text(j::TextCursor& in, void* out) {
  return first_permitted_book_in_text(read_first_visible_in_json(in), in, out);
}
// The twin of the function above for the str road; it shares the helper, so both treat null and
// write out alike.
Result<void> read_first_permitted_book_str(j::TextCursor& in, void* out) {
  return first_permitted_book_in_text(read_first_visible_in_str(in), in, out);
}

// The pointer must lead to a std::uint32_t. Writing applies no check of its own; the rule against
// 0 is kept by the readers.
j::Value first_permitted_book_value(const void* in) {
  return j::to_value(*static_cast<const std::uint32_t*>(in));
}

// In these lists the position of a word is the number of its enumerator, counted from 0, as the
// cast in recipe_water_from_name relies on. A word added or moved here must be matched in the
// enumeration.
SORVEL_JSON_ENUM_WORDS(KnowledgeKind, "knowledge", "belief", "disclosure");
SORVEL_JSON_ENUM_WORDS(KnowledgeAction, "learn", "forget", "use", "reveal");
SORVEL_JSON_ENUM_WORDS(KnowledgeTruth, "true", "false", "unknown");
SORVEL_JSON_ENUM_TYPED_WORDS(WorldLinkMode, "automatic", "suggest", "off");
SORVEL_JSON_ENUM_WORDS(WorldBoardNodeKind, "note", "entity", "image", "swatch", "sample", "junction");
SORVEL_JSON_ENUM_WORDS(WorldBindingKind, "entity", "pin", "event", "section");
// The lookup keeps its Result as it is, so a failure to match the name reaches the caller
// unchanged.
Result<std::size_t> world_binding_kind_index_from_name(std::string_view name) {
  return j::variant_number_of_name(sorvel_json_enum_info_WorldBindingKind, name);
}
namespace {
// The constant exists for its initializer, which registers the named lookup with the enumeration's
// info at static initialization; nothing reads the bool, hence maybe_unused. Static initializers
// in other translation units cannot count on this having run.
[[maybe_unused]] const bool kBindingKindNames =
    j::identify_variants_by(sorvel_json_enum_info_WorldBindingKind, world_binding_kind_index_from_name);
}  // namespace
SORVEL_JSON_ENUM_WORDS(WorldBoardPort, "top", "right", "bottom", "left");
SORVEL_JSON_ENUM_WORDS(WorldPropertyType, "text", "number", "date", "select", "entity");
SORVEL_JSON_ENUM_WORDS(MapKind, "realm", "city", "village", "dungeon", "cave", "glade", "dwelling");
SORVEL_JSON_ENUM_WORDS(MapTheme, "vellum", "northern", "gothic", "folklore", "imperial", "modern",
                       "futuristic", "blueprint", "minimal");
// Hyphenated words such as "space-grotesk" cannot be C++ identifiers, so the stored spelling has
// to be given here and cannot be taken from the enumerators.
SORVEL_JSON_ENUM_WORDS(MapFont, "newsreader", "lora", "cormorant", "fraunces", "manrope", "space-grotesk",
                       "spline-sans-mono");
SORVEL_JSON_ENUM_WORDS(RecipeSize, "small", "medium", "large");
SORVEL_JSON_ENUM_WORDS(RecipeWater, "coast", "island", "inland");

// The number found is the word's position, so "coast" gives 0, "island" 1 and "inland" 2, and the
// cast turns it into the enumerator. This holds only while the enumeration keeps the same order.
Result<RecipeWater> recipe_water_from_name(std::string_view name) {
  auto number = j::variant_number_of_name(sorvel_json_enum_info_RecipeWater, name);
  if (!number) return std::move(number).take_error();
  return static_cast<RecipeWater>(*number);
}
namespace {
// Every reader of a recipe's water, from text or from a parsed value, in the name and in the
// one-key object form, matches its name with recipe_water_from_name.
Result<std::size_t> water_number_of_name(std::string_view name) {
  // The name goes to the enumerator and back to its number, so "island" becomes 1, then the
  // enumerator, then 1 again. The detour keeps one function in charge of matching while giving the
  // index that the registration takes.
  auto water = recipe_water_from_name(name);
  if (!water) return std::move(water).take_error();
  return static_cast<std::size_t>(water.value());
}
// Running this initializer is what puts water_number_of_name in place for the enumeration; without
// it the function above would have no caller here.
[[maybe_unused]] const bool kWaterNames =
    j::identify_variants_by(sorvel_json_enum_info_RecipeWater, water_number_of_name);
}  // namespace
SORVEL_JSON_ENUM_WORDS(FeatureKind, "land", "water", "river", "road", "wall", "region", "forest", "mountain",
                       "settlement", "building", "room", "corridor", "door", "stairs", "landmark", "contour",
                       "garden");
// Several words also occur in FeatureKind but at other positions: "settlement" is 0 here and 8
// there. Convert between the two by name, never by number.
SORVEL_JSON_ENUM_WORDS(MapPlaceKind, "settlement", "city", "village", "building", "monument", "cave",
                       "dungeon", "glade", "castle", "dwelling", "forest", "mountain", "river", "waterfall",
                       "crater", "lake", "ruins", "volcano", "bridge");
SORVEL_JSON_ENUM_WORDS(MapBuildingKind, "house", "town-hall", "brewery", "hospital", "inn", "tavern",
                       "bakery", "blacksmith", "market", "shop", "temple", "library", "school", "guardhouse",
                       "barracks", "stable", "warehouse", "windmill", "granary", "workshop");
SORVEL_JSON_ENUM_WORDS(MapItemKind, "bed", "table", "bookshelf", "hearth", "hospital-bed", "treatment-couch",
                       "desk", "medicine-cabinet", "brewing-vat", "cask", "oven", "anvil", "market-stall",
                       "altar", "school-desk", "equipment-rack", "holding-cell", "horse-stall", "crate",
                       "grain-bin", "millstone", "workbench", "washbasin", "hay-bale", "bench", "counter",
                       "chest", "chair", "rug", "torch", "custom");
SORVEL_JSON_ENUM_WORDS(MapFloorKind, "ground", "upper", "cellar", "basement");
SORVEL_JSON_ENUM_WORDS(MapCustomItemSymbol, "crystal", "orb", "relic", "device", "portal", "sigil", "vessel",
                       "plant");
// The order differs from the alternatives of WorldSourceReport: "docx" is 3 here, while
// DocxImportReport is alternative 1 there. An index of one must not be used for the other.
SORVEL_JSON_ENUM_WORDS(ImportFormat, "portable", "obsidian", "notion", "docx", "scrivener");

// With j::refuse_unknown_keys() a key outside the table is an error, whereas the tables with plain
// j::RecordOptions{} do not ask for that.
SORVEL_JSON_RECORD_TABLE(VoiceSegment, "VoiceSegment", j::refuse_unknown_keys(),
                         j::field<&VoiceSegment::id>("id"), j::field<&VoiceSegment::start_ms>("startMs"),
                         j::field<&VoiceSegment::end_ms>("endMs"), j::field<&VoiceSegment::text>("text"));

// None of the colours is marked as defaulted, so this table supplies no fallback for one that is
// left out.
SORVEL_JSON_RECORD_TABLE(MapPalette, "MapPalette", j::refuse_unknown_keys(),
                         j::field<&MapPalette::paper>("paper"), j::field<&MapPalette::land>("land"),
                         j::field<&MapPalette::ink>("ink"), j::field<&MapPalette::muted>("muted"),
                         j::field<&MapPalette::water>("water"),
                         j::field<&MapPalette::water_line>("waterLine"),
                         j::field<&MapPalette::forest>("forest"), j::field<&MapPalette::roof>("roof"),
                         j::field<&MapPalette::accent>("accent"));

namespace {
// A custom style's colours are written by the palette's own writer, of the same form.
void palette_text(const MapPalette& palette, std::string& out) { write_map_palette(palette, out); }
// The depth is passed on so that a palette nested in a style is indented from its own place rather
// than from the margin.
void palette_text_pretty(const MapPalette& palette, std::string& out, int depth) {
  write_map_palette(palette, out, true, depth);
}
// write_map_palette is overloaded, so these small functions each fix one form, compact text,
// indented text or value, whose address can be a template argument.
j::Value palette_value(const MapPalette& palette) { return write_map_palette(palette); }
constexpr auto& kPaletteWriters =
    j::named_writers_v<MapPalette, &palette_text, &palette_text_pretty, &palette_value>;
// This is an object of its own, apart from j::type_ops_v<MapPalette>, and the writers are attached
// to it. Only a field given its address, as colors is below, is sure to go through them.
constexpr j::TypeOps kPaletteOps = j::type_ops_v<MapPalette>;
[[maybe_unused]] const bool kPaletteNamed = j::write_through(kPaletteOps, kPaletteWriters);
// A custom style's fonts in a parsed value, handed over or borrowed, are read by the font's own
// reader.
constexpr j::NamedReaders kFontReaders{&j::owned_reader<MapFont, &deserialize_map_font_value>,
                                       &j::copied_reader<MapFont, &deserialize_map_font_value>, nullptr,
                                       nullptr};
constexpr j::TypeOps kFontOps = j::type_ops_v<MapFont>;
// One registration serves both font and titleFont, since the two fields point at the same
// kFontOps.
[[maybe_unused]] const bool kFontNamed = j::read_through(kFontOps, kFontReaders);
}  // namespace

// The name, both fonts and the colours are expected, while the four display switches may be
// missing. Dropping an ops pointer from a field would still compile but would cut it off from the
// reader or writer attached above.
SORVEL_JSON_RECORD_TABLE(MapCustomStyle, "MapCustomStyle", j::refuse_unknown_keys(),
                         j::field<&MapCustomStyle::name>("name"),
                         j::field<&MapCustomStyle::font>("font", j::required, {}, &kFontOps),
                         j::field<&MapCustomStyle::title_font>("titleFont", j::required, {}, &kFontOps),
                         j::field<&MapCustomStyle::colors>("colors", j::required, {}, &kPaletteOps),
                         j::field<&MapCustomStyle::show_compass>("showCompass", j::optional_defaulted),
                         j::field<&MapCustomStyle::show_region_outlines>("showRegionOutlines",
                                                                         j::optional_defaulted),
                         j::field<&MapCustomStyle::paper_texture>("paperTexture", j::optional_defaulted),
                         j::field<&MapCustomStyle::show_frame>("showFrame", j::optional_defaulted));

namespace {
// The story layer's scenes, constraints, anchors and plates, from a parsed value, are read by
// their own readers.
constexpr j::TypeOps kSceneOps = j::type_ops_v<MapScene>;
// The field is an optional vector of scenes, so its description is built in three layers, each
// pointing at the one inside: optional, list, element. That chain is how reading the field arrives
// at the reader attached to kSceneOps.
constexpr j::TypeOps kSceneListOps = j::holder_ops<std::vector<MapScene>>(&kSceneOps);
constexpr j::TypeOps kScenesOps = j::holder_ops<std::optional<std::vector<MapScene>>>(&kSceneListOps);
constexpr j::TypeOps kConstraintOps = j::type_ops_v<MapConstraint>;
constexpr j::TypeOps kConstraintListOps = j::holder_ops<std::vector<MapConstraint>>(&kConstraintOps);
constexpr j::TypeOps kConstraintsOps =
    j::holder_ops<std::optional<std::vector<MapConstraint>>>(&kConstraintListOps);
constexpr j::TypeOps kAnchorOps = j::type_ops_v<MapScaleAnchor>;
constexpr j::TypeOps kAnchorListOps = j::holder_ops<std::vector<MapScaleAnchor>>(&kAnchorOps);
constexpr j::TypeOps kAnchorsOps = j::holder_ops<std::optional<std::vector<MapScaleAnchor>>>(&kAnchorListOps);
// Plates follow the same three layers as scenes. Each layer keeps the address of the inner one, so
// all of them must be objects with static lifetime.
constexpr j::TypeOps kPlateOps = j::type_ops_v<MapStoryPlate>;
constexpr j::TypeOps kPlateListOps = j::holder_ops<std::vector<MapStoryPlate>>(&kPlateOps);
constexpr j::TypeOps kPlatesOps = j::holder_ops<std::optional<std::vector<MapStoryPlate>>>(&kPlateListOps);
// A scene is handed to its reader, a value kept intact as a copy.
constexpr j::NamedReaders kSceneReaders{&j::owned_reader<MapScene, &deserialize_map_scene_value>,
                                        &j::copied_reader<MapScene, &deserialize_map_scene_value>, nullptr,
                                        nullptr};
// The array only gathers four registrations, run in the order written. Each is made on the
// element's ops, not on the list's, so the named reader is called for each element.
[[maybe_unused]] const bool kStoryReadersNamed[] = {
    j::read_through(kSceneOps, kSceneReaders),
    j::read_through(kConstraintOps, j::value_readers_v<MapConstraint, &deserialize_map_constraint_value>),
    j::read_through(kAnchorOps, j::value_readers_v<MapScaleAnchor, &deserialize_map_scale_anchor_value>),
    j::read_through(kPlateOps, j::value_readers_v<MapStoryPlate, &deserialize_map_story_plate_value>)};
}  // namespace

// The record's name is "Wire", not MapStory, so a search by type name misses it. Presence::Auto
// and the empty braces fill the places before the ops pointer, which is the last argument;
// features has no such pointer and is read in the general way.
SORVEL_JSON_RECORD_TABLE(MapStory, "Wire", j::refuse_unknown_keys(), j::field<&MapStory::version>("version"),
                         j::field<&MapStory::features>("features"),
                         j::field<&MapStory::scenes>("scenes", j::Presence::Auto, {}, &kScenesOps),
                         j::field<&MapStory::constraints>("constraints", j::Presence::Auto, {},
                                                          &kConstraintsOps),
                         j::field<&MapStory::anchors>("anchors", j::Presence::Auto, {}, &kAnchorsOps),
                         j::field<&MapStory::plates>("plates", j::Presence::Auto, {}, &kPlatesOps));

SORVEL_JSON_RECORD_TABLE(WorldRelation, "WorldRelation", j::RecordOptions{},
                         j::field<&WorldRelation::id>("id"), j::field<&WorldRelation::from>("from"),
                         j::field<&WorldRelation::to>("to"), j::field<&WorldRelation::kind>("kind"),
                         j::field<&WorldRelation::label>("label", j::optional_defaulted),
                         j::field<&WorldRelation::inverse_label>("inverseLabel", j::optional_defaulted));

// A key that matches no field is answered with kNoField as a success instead of an error, which
// suits a table that does not refuse unknown keys. "label" gives 4, counting from 0; "colour"
// gives kNoField.
Result<std::size_t> world_relation_field_from_key(std::string_view key) {
  auto field = j::field_number_of_key(sorvel_json_record_info_WorldRelation, key);
  return field ? field : Result<std::size_t>(j::kNoField);
}
// Registers the lookup above with the record's info, so the kNoField answer for foreign keys
// applies when the record's fields are identified.
[[maybe_unused]] const bool kWorldRelationKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldRelation, world_relation_field_from_key);

namespace {
// A property's type, a template's properties and the rules of writing links, from a parsed
// value, are read by their own readers, and the properties and rules from JSON text too.
constexpr j::TypeOps kPropertyTypeOps = j::type_ops_v<WorldPropertyType>;
constexpr j::TypeOps kPropertyOps = j::type_ops_v<WorldProperty>;
// Two layers are enough here and for the link rules, because both fields are plain vectors and not
// optional ones.
constexpr j::TypeOps kPropertiesOps = j::holder_ops<std::vector<WorldProperty>>(&kPropertyOps);
constexpr j::TypeOps kLinkRuleOps = j::type_ops_v<WorldLinkRule>;
constexpr j::TypeOps kLinkRulesOps = j::holder_ops<std::vector<WorldLinkRule>>(&kLinkRuleOps);
[[maybe_unused]] const bool kPropertyReadersNamed[] = {
    j::read_through(kPropertyTypeOps,
                    j::value_readers_v<WorldPropertyType, &deserialize_world_property_type_value>),
    j::read_through(kPropertyOps,
                    j::value_and_text_readers_v<WorldProperty, &deserialize_world_property_value,
                                                &read_world_property_text>),
    j::read_through(kLinkRuleOps,
                    j::value_and_text_readers_v<WorldLinkRule, &deserialize_world_link_rule_value,
                                                &read_world_link_rule_text2>)};
}  // namespace

// The defaulted fields are paired with an omit flag, so an empty or false member is left out and
// comes back as its default. A property with only id, label and type set is written with those
// three keys.
SORVEL_JSON_RECORD_TABLE(WorldProperty, "WorldProperty", j::RecordOptions{},
                         j::field<&WorldProperty::id>("id"), j::field<&WorldProperty::label>("label"),
                         j::field<&WorldProperty::type>("type", j::required, {}, &kPropertyTypeOps),
                         j::field<&WorldProperty::prompt>("prompt", j::defaulted, j::omit_empty),
                         j::field<&WorldProperty::default_value>("defaultValue", j::defaulted, j::omit_empty),
                         j::field<&WorldProperty::options>("options", j::defaulted, j::omit_empty),
                         j::field<&WorldProperty::entity_kind>("entityKind", j::defaulted, j::omit_empty),
                         j::field<&WorldProperty::archived>("archived", j::defaulted, j::omit_false));

// As with relations, an unmatched key becomes kNoField and not a failure: "type" gives 2, a
// foreign key gives kNoField.
Result<std::size_t> world_property_field_from_key(std::string_view key) {
  auto field = j::field_number_of_key(sorvel_json_record_info_WorldProperty, key);
  return field ? field : Result<std::size_t>(j::kNoField);
}
[[maybe_unused]] const bool kWorldPropertyKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldProperty, world_property_field_from_key);

// fields points at kPropertiesOps, so each property of a template passes through the readers
// attached to kPropertyOps.
SORVEL_JSON_RECORD_TABLE(WorldPropertyTemplate, "WorldPropertyTemplate", j::RecordOptions{},
                         j::field<&WorldPropertyTemplate::id>("id"),
                         j::field<&WorldPropertyTemplate::kind>("kind"),
                         j::field<&WorldPropertyTemplate::name>("name"),
                         j::field<&WorldPropertyTemplate::fields>("fields", j::required, {},
                                                                  &kPropertiesOps));

SORVEL_JSON_RECORD_TABLE(Track, "Track", j::RecordOptions{}, j::field<&Track::id>("id"),
                         j::field<&Track::name>("name"),
                         j::field<&Track::book>("book", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(SystemLimit, "SystemLimit", j::RecordOptions{},
                         j::field<&SystemLimit::metric>("metric"), j::field<&SystemLimit::max>("max"));

// limit is the only member that may be missing, so a rule can consist of its statement alone.
SORVEL_JSON_RECORD_TABLE(SystemRule, "SystemRule", j::RecordOptions{}, j::field<&SystemRule::id>("id"),
                         j::field<&SystemRule::name>("name"), j::field<&SystemRule::statement>("statement"),
                         j::field<&SystemRule::limit>("limit", j::optional_defaulted));

// Only id and kind are unflagged; a block that holds just those and a text is written with three
// keys. Any key outside the table is refused.
SORVEL_JSON_RECORD_TABLE(WikiPageBlock, "WikiPageBlock", j::refuse_unknown_keys(),
                         j::field<&WikiPageBlock::id>("id"), j::field<&WikiPageBlock::kind>("kind"),
                         j::field<&WikiPageBlock::title>("title", j::defaulted, j::omit_empty),
                         j::field<&WikiPageBlock::source_id>("sourceId", j::defaulted, j::omit_empty),
                         j::field<&WikiPageBlock::text>("text", j::defaulted, j::omit_empty),
                         j::field<&WikiPageBlock::entry_ids>("entryIds", j::defaulted, j::omit_empty),
                         j::field<&WikiPageBlock::first_visible_in>("firstVisibleIn", j::optional_defaulted));

// The result is returned as it is, without the change to kNoField made for relations and
// properties, because this table refuses unknown keys and a failed match has to stay a failure.
Result<std::size_t> wiki_page_block_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_WikiPageBlock, key);
}
namespace {
[[maybe_unused]] const bool kWikiPageBlockKeys =
    j::identify_fields_by(sorvel_json_record_info_WikiPageBlock, wiki_page_block_field_from_key);
}  // namespace

// The two book numbers are optional, while absentBooks is a list for which empty already means
// none, so it is defaulted and omitted when empty.
SORVEL_JSON_RECORD_TABLE(WorldSeriesPresence, "WorldSeriesPresence", j::RecordOptions{},
                         j::field<&WorldSeriesPresence::first_book>("firstBook", j::optional_defaulted),
                         j::field<&WorldSeriesPresence::deceased_from>("deceasedFrom", j::optional_defaulted),
                         j::field<&WorldSeriesPresence::absent_books>("absentBooks", j::defaulted,
                                                                      j::omit_empty));

SORVEL_JSON_RECORD_TABLE(CanvasSourceReference, "CanvasSourceReference", j::refuse_unknown_keys(),
                         j::field<&CanvasSourceReference::board_id>("boardId"),
                         j::field<&CanvasSourceReference::node_id>("nodeId"));

SORVEL_JSON_RECORD_TABLE(CanvasImageCrop, "CanvasImageCrop", j::refuse_unknown_keys(),
                         j::field<&CanvasImageCrop::x>("x"), j::field<&CanvasImageCrop::y>("y"),
                         j::field<&CanvasImageCrop::zoom>("zoom"));

// Each field may be missing, but the nested source reference and crop have strict tables of their
// own, so a foreign key inside either is refused as well.
SORVEL_JSON_RECORD_TABLE(CanvasNodeExperience, "CanvasNodeExperience", j::refuse_unknown_keys(),
                         j::field<&CanvasNodeExperience::source_reference>("sourceReference",
                                                                           j::optional_defaulted),
                         j::field<&CanvasNodeExperience::board_id>("boardId", j::optional_defaulted),
                         j::field<&CanvasNodeExperience::profile_id>("profileId", j::optional_defaulted),
                         j::field<&CanvasNodeExperience::pinned>("pinned", j::optional_defaulted),
                         j::field<&CanvasNodeExperience::crop>("crop", j::optional_defaulted));

// A failed match is passed on here too, in keeping with the strict table; "crop" gives 4.
Result<std::size_t> canvas_node_experience_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_CanvasNodeExperience, key);
}
[[maybe_unused]] const bool kCanvasNodeExperienceKeys = j::identify_fields_by(
    sorvel_json_record_info_CanvasNodeExperience, canvas_node_experience_field_from_key);

SORVEL_JSON_RECORD_TABLE(WorldLinkRule, "WorldLinkRule", j::RecordOptions{},
                         j::field<&WorldLinkRule::id>("id"), j::field<&WorldLinkRule::phrase>("phrase"),
                         j::field<&WorldLinkRule::entity_id>("entityId"),
                         j::field<&WorldLinkRule::section_id>("sectionId", j::optional_defaulted));

// rules is required, so preferences without any rule still hold an empty array. Its ops pointer
// leads each rule to the named value and text readers.
SORVEL_JSON_RECORD_TABLE(WorldLinkPreferences, "WorldLinkPreferences", j::RecordOptions{},
                         j::field<&WorldLinkPreferences::book_id>("bookId"),
                         j::field<&WorldLinkPreferences::mode>("mode"),
                         j::field<&WorldLinkPreferences::rules>("rules", j::required, {}, &kLinkRulesOps));

// Unlike the rules of WorldLinkPreferences, an empty list is left out here and a missing key reads
// as an empty list.
SORVEL_JSON_RECORD_TABLE(WorldSystem, "WorldSystem", j::RecordOptions{}, j::field<&WorldSystem::id>("id"),
                         j::field<&WorldSystem::name>("name"),
                         j::field<&WorldSystem::rules>("rules", j::defaulted, j::omit_empty));

}  // namespace sorvel::model
