// Field tables of the style family: style profiles with their parts, chapter designs, and the
// print and EPUB export settings.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record_entries.hpp"
#include "json/table_forms.hpp"
#include "json/text.hpp"
#include "model/book/key_tables.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/heading_element_layout.hpp"
#include "model/style/style_profile.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "model/style/readers/artwork_layer_readers.hpp"
#include "model/style/readers/element_readers.hpp"
#include "model/style/readers/export_settings_readers.hpp"
#include "model/style/readers/page_furniture_readers.hpp"
#include "model/style/readers/typography_rule_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
using j::take_value_as;

// The readers of a field whose JSON text goes through a named reader and whose parsed values
// are read by the table.
template <class T, Result<T> (*Text)(j::TextPosition&)>
constexpr j::NamedReaders kTextReaders{nullptr, nullptr, nullptr, &j::text_reader<T, Text>};

}  // namespace

// ---- style profile parts ---------------------------------------------------------------------

SORVEL_JSON_RECORD_TABLE(PageSettings, "PageSettings", j::RecordOptions{},
                         j::field<&PageSettings::trim_width_in>("trimWidthIn"),
                         j::field<&PageSettings::trim_height_in>("trimHeightIn"),
                         j::field<&PageSettings::margin_top_in>("marginTopIn"),
                         j::field<&PageSettings::margin_bottom_in>("marginBottomIn"),
                         j::field<&PageSettings::margin_inside_in>("marginInsideIn"),
                         j::field<&PageSettings::margin_outside_in>("marginOutsideIn"));

// The order of the entries is part of the format: keys are written in this order and an array is
// read by position, so swapping `lineHeightMultiplier` and `paragraphSpacingEm` would send the
// fourth element of an array to the other member.
SORVEL_JSON_RECORD_TABLE(
    TypographySettings, "TypographySettings", j::RecordOptions{},
    j::field<&TypographySettings::body_font_family>("bodyFontFamily"),
    j::field<&TypographySettings::heading_font_family>("headingFontFamily"),
    j::field<&TypographySettings::base_font_size_pt>("baseFontSizePt"),
    j::field<&TypographySettings::line_height_multiplier>("lineHeightMultiplier"),
    j::field<&TypographySettings::paragraph_spacing_em>("paragraphSpacingEm"),
    j::field<&TypographySettings::first_line_indent_em>("firstLineIndentEm"),
    j::field<&TypographySettings::drop_first_line_indent_after_heading>("dropFirstLineIndentAfterHeading"),
    j::field<&TypographySettings::body_alignment>("bodyAlignment", j::optional_defaulted),
    j::field<&TypographySettings::small_caps_tracking_em>("smallCapsTrackingEm", j::optional_defaulted),
    j::field<&TypographySettings::figure_style>("figureStyle", j::optional_defaulted));

// Holds the same seven keys in the same order as the start of TypographySettings, but the four
// measures are marked j::optional here. A key renamed in one table has to be renamed in the other
// if the two are to keep matching.
SORVEL_JSON_RECORD_TABLE(
    EbookTypographyOverride, "EbookTypographyOverride", j::RecordOptions{},
    j::field<&EbookTypographyOverride::body_font_family>("bodyFontFamily"),
    j::field<&EbookTypographyOverride::heading_font_family>("headingFontFamily"),
    j::field<&EbookTypographyOverride::base_font_size_pt>("baseFontSizePt", j::optional),
    j::field<&EbookTypographyOverride::line_height_multiplier>("lineHeightMultiplier", j::optional),
    j::field<&EbookTypographyOverride::paragraph_spacing_em>("paragraphSpacingEm", j::optional),
    j::field<&EbookTypographyOverride::first_line_indent_em>("firstLineIndentEm", j::optional),
    j::field<&EbookTypographyOverride::drop_first_line_indent_after_heading>(
        "dropFirstLineIndentAfterHeading"));

SORVEL_JSON_RECORD_TABLE(HeadingStyleRule, "HeadingStyleRule", j::RecordOptions{},
                         j::field<&HeadingStyleRule::level>("level"),
                         j::field<&HeadingStyleRule::font_size_pt>("fontSizePt"),
                         j::field<&HeadingStyleRule::font_weight>("fontWeight"),
                         j::field<&HeadingStyleRule::spacing_before_em>("spacingBeforeEm"),
                         j::field<&HeadingStyleRule::spacing_after_em>("spacingAfterEm"),
                         j::field<&HeadingStyleRule::uppercase>("uppercase"),
                         j::field<&HeadingStyleRule::small_caps>("smallCaps"),
                         j::field<&HeadingStyleRule::text_align>("textAlign"),
                         j::field<&HeadingStyleRule::font_family>("fontFamily"),
                         j::field<&HeadingStyleRule::tracking_em>("trackingEm", j::optional_defaulted));

// A heading rule from a parsed value: an object goes to its keyed reader, anything else to the
// table (an array by position, other values refused).
Result<HeadingStyleRule> read_heading_style_rule_from_value(const j::Value& value) {
  if (value.is_object()) return read_heading_style_rule_from_value_2(value);
  // The fallback names the type and not kHeadingRuleOps, because this function is registered on
  // kHeadingRuleOps below; reading through that description here would come straight back to this
  // function.
  return j::read_value<HeadingStyleRule>(value);
}

SORVEL_JSON_RECORD_TABLE(
    DropCapSettings, "DropCapSettings", j::RecordOptions{}, j::field<&DropCapSettings::enabled>("enabled"),
    j::field<&DropCapSettings::lines>("lines"), j::field<&DropCapSettings::font_family>("fontFamily"),
    j::field<&DropCapSettings::font_color>("fontColor"), j::field<&DropCapSettings::style>("style"),
    j::field<&DropCapSettings::auto_fit_lines>("autoFitLines"), j::field<&DropCapSettings::gap_pt>("gapPt"));

namespace {
// A profile's `dropCap` from a parsed value goes through its readers, by either form; null is
// the holder's, and means none.
constexpr j::TypeOps kDropCapOps = j::type_ops_v<DropCapSettings>;
// The holder is built on the address of kDropCapOps, so a reader registered on kDropCapOps also
// serves the optional around it. That address must be usable in a constant expression, which is
// why both are constants at namespace scope.
constexpr j::TypeOps kOptionalDropCapOps = j::holder_ops<std::optional<DropCapSettings>>(&kDropCapOps);
// The bool is there so that read_through runs when the file's namespace-scope objects are
// initialised; nothing reads its value. Code in another file that reads a profile during its own
// static initialisation cannot count on the reader being in place.
[[maybe_unused]] const bool kDropCapReadersNamed =
    j::read_through(kDropCapOps, j::value_readers_v<DropCapSettings, &read_drop_cap_settings_value>);
}  // namespace

SORVEL_JSON_RECORD_TABLE(FirstParagraphStyle, "FirstParagraphStyle", j::RecordOptions{},
                         j::field<&FirstParagraphStyle::no_indent>("noIndent"),
                         j::field<&FirstParagraphStyle::small_caps>("smallCaps"),
                         j::field<&FirstParagraphStyle::all_caps_first_line>("allCapsFirstLine"));

namespace {
// The profile's typography, e-book values, heading rules and first paragraph go through their
// readers; the holders' nulls are theirs.
constexpr j::TypeOps kTypographyOps = j::type_ops_v<TypographySettings>;
// A copy of the type's description, separate from j::type_ops_v itself. Readers registered on the
// copy take effect where a field table names it, as `ebookTypography` does through its holder, and
// not for plain reads of the type.
constexpr j::TypeOps kEbookTypographyOps = j::type_ops_v<EbookTypographyOverride>;
// Null is settled at this level and gives none; another value goes on to kEbookTypographyOps.
// kDesignListReadersNamed later adds a borrowing entry for the whole optional, while handed-over
// and text values still pass through both levels.
constexpr j::TypeOps kOptionalEbookTypographyOps =
    j::holder_ops<std::optional<EbookTypographyOverride>>(&kEbookTypographyOps);
constexpr j::TypeOps kHeadingRuleOps = j::type_ops_v<HeadingStyleRule>;
// One rule is read through kHeadingRuleOps, the whole array through the list readers registered on
// this description at the end of the file, so a change to how a rule is read has to hold on both
// paths.
constexpr j::TypeOps kHeadingRulesOps = j::holder_ops<std::vector<HeadingStyleRule>>(&kHeadingRuleOps);
constexpr j::TypeOps kFirstParagraphOps = j::type_ops_v<FirstParagraphStyle>;
// Whether there is a first paragraph style at all is decided here, so
// read_first_paragraph_style_value need not treat null as none.
constexpr j::TypeOps kOptionalFirstParagraphOps =
    j::holder_ops<std::optional<FirstParagraphStyle>>(&kFirstParagraphOps);
// The e-book values handed over keep to the consuming road, their texts moved.
constexpr j::NamedReaders kEbookTypographyReaders{
    &j::owned_reader<EbookTypographyOverride, &take_ebook_typography_override_value>,
    &j::borrowed_reader<EbookTypographyOverride, &read_ebook_typography_override_value>, nullptr,
    &j::text_reader<EbookTypographyOverride, &read_ebook_typography_override_2>};
// The calls are joined by &&, so they run from left to right, and one that returned false would
// keep the later ones from running.
[[maybe_unused]] const bool kProfilePartReadersNamed =
    j::read_through(kTypographyOps,
                    j::value_and_text_readers_v<TypographySettings, &deserialize_typography_settings_value,
                                                &read_typography_settings_2>) &&
    j::read_through(kEbookTypographyOps, kEbookTypographyReaders) &&
    j::read_through(kHeadingRuleOps,
                    j::value_and_text_readers_v<HeadingStyleRule, &read_heading_style_rule_from_value,
                                                &read_heading_style_rule_2>) &&
    j::read_through(kFirstParagraphOps,
                    j::value_and_text_readers_v<FirstParagraphStyle, &read_first_paragraph_style_value,
                                                &read_first_paragraph_style_2>);
}  // namespace
// A profile's typography read from a parsed value: an array by position, an object by its keys,
// anything else refused as "struct TypographySettings".
SORVEL_JSON_NAMED_TEXT_READER(kTypographyOps, TypographySettings, read_typography_settings_2)
SORVEL_JSON_NAMED_TEXT_READER(kEbookTypographyOps, EbookTypographyOverride, read_ebook_typography_override_2)
SORVEL_JSON_NAMED_TEXT_READER(kHeadingRuleOps, HeadingStyleRule, read_heading_style_rule_2)
SORVEL_JSON_NAMED_TEXT_READER(kFirstParagraphOps, FirstParagraphStyle, read_first_paragraph_style_2)

SORVEL_JSON_RECORD_TABLE(PageFurnitureStyle, "PageFurnitureStyle", j::RecordOptions{},
                         j::field<&PageFurnitureStyle::show_page_numbers>("showPageNumbers"),
                         j::field<&PageFurnitureStyle::page_number_position>("pageNumberPosition"),
                         j::field<&PageFurnitureStyle::page_number_font_family>("pageNumberFontFamily",
                                                                                j::optional_defaulted),
                         j::field<&PageFurnitureStyle::page_number_numeral_system>("pageNumberNumeralSystem",
                                                                                   j::optional_defaulted),
                         j::field<&PageFurnitureStyle::footer_rule>("footerRule"),
                         j::field<&PageFurnitureStyle::show_running_headers>("showRunningHeaders"),
                         j::field<&PageFurnitureStyle::header_rule>("headerRule"));

// An element of `customFonts` may be an array, and then these four entries name its positions 0 to
// 3.
SORVEL_JSON_RECORD_TABLE(CustomFont, "CustomFont", j::RecordOptions{}, j::field<&CustomFont::name>("name"),
                         j::field<&CustomFont::asset_id>("assetId"), j::field<&CustomFont::weight>("weight"),
                         j::field<&CustomFont::style>("style"));

SORVEL_JSON_RECORD_TABLE(BlockStyleRules, "BlockStyleRules", j::RecordOptions{},
                         j::field<&BlockStyleRules::version>("version", j::optional_defaulted),
                         j::field<&BlockStyleRules::quote>("quote", j::optional_defaulted),
                         j::field<&BlockStyleRules::epigraph>("epigraph", j::optional_defaulted),
                         j::field<&BlockStyleRules::verse>("verse", j::optional_defaulted),
                         j::field<&BlockStyleRules::letter>("letter", j::optional_defaulted),
                         j::field<&BlockStyleRules::table>("table", j::optional_defaulted));

// The two template arguments are the keyed and the positional reader. Registered on
// kPresentationOps, this function serves a preset's look as well as the values of `byKind`.
Result<StoryBlockPresentation> read_story_block_presentation_from_value_2(const j::Value& value) {
  return j::deserialize_record_value_by<StoryBlockPresentation, &read_story_block_presentation_from_value,
                                        &visit_story_block_presentation_2>(value);
}

namespace {
// A preset's look and the per-kind looks go through the look readers.
constexpr j::TypeOps kPresentationOps = j::type_ops_v<StoryBlockPresentation>;
// One kPresentationOps is shared by the preset's `presentation` field and by the map's values
// here, so a reader registered on it once reaches looks in both places.
constexpr j::TypeOps kPresentationMapOps =
    j::holder_ops<std::map<std::string, StoryBlockPresentation>>(&kPresentationOps);
// Optional, map and look are three descriptions, each built on the address of the one inside it.
// Readers are attached at the level where they are needed: null is settled on this one, the whole
// map on kPresentationMapOps and a single look on kPresentationOps.
constexpr j::TypeOps kByKindOps =
    j::holder_ops<std::optional<std::map<std::string, StoryBlockPresentation>>>(&kPresentationMapOps);
}  // namespace

// The fourth argument of `presentation` swaps the type's own description for kPresentationOps.
// Without it the look would be read past the readers registered on kPresentationOps below.
SORVEL_JSON_RECORD_TABLE(StoryBlocksPreset, "StoryBlocksPreset", j::RecordOptions{},
                         j::field<&StoryBlocksPreset::id>("id"), j::field<&StoryBlocksPreset::name>("name"),
                         j::field<&StoryBlocksPreset::presentation>("presentation", j::required, {},
                                                                    &kPresentationOps));

namespace {
// Each element of `presets` read from text goes through the preset reader.
constexpr j::TypeOps kPresetOps = j::type_ops_v<StoryBlocksPreset>;
constexpr j::TypeOps kPresetsOps = j::holder_ops<std::vector<StoryBlocksPreset>>(&kPresetOps);
}  // namespace
namespace {
// A look handed over is read by the consuming entry; registered first, so the value readers
// below fill only the borrowing road.
constexpr j::TypeOps kPresentationTaken = j::type_ops_v<StoryBlockPresentation>;
// Just the handed-over slot is filled. The borrowing slot stays null here and is left to
// kPresentationValueReaderNamed below, the text slot to the macro between the two.
constexpr j::NamedReaders kPresentationTakenReaders{
    &j::owned_reader<StoryBlockPresentation, &deserialize_story_block_presentation_value>, nullptr, nullptr,
    nullptr};
// Objects of one file are initialised in the order they are defined, so the place of this
// definition before the other registrations decides the order of the calls. Moving it down would
// change which reader is given first.
[[maybe_unused]] const bool kPresentationTakenNamed =
    j::read_through(kPresentationOps, kPresentationTakenReaders);
}  // namespace
Result<StoryBlockPresentation> deserialize_story_block_presentation_value(j::Value&& value) {
  // Reads through kPresentationTaken, a copy without this reader. Through kPresentationOps the
  // handed-over reader would be found, which is this function, and the call would never end.
  return take_value_as<StoryBlockPresentation>(kPresentationTaken, std::move(value));
}
SORVEL_JSON_NAMED_TEXT_READER(kPresentationOps, StoryBlockPresentation, read_story_block_presentation)
namespace {
[[maybe_unused]] const bool kPresentationValueReaderNamed = j::read_through(
    kPresentationOps,
    j::value_readers_v<StoryBlockPresentation, &read_story_block_presentation_from_value_2>);
}  // namespace
// The macro is given kPresetOps, so a preset inside `presets` uses these readers.
// record_list_readers.cpp also names read_story_blocks_preset_from_value, as the keyed reader of a
// borrowed list element.
SORVEL_JSON_NAMED_READERS(kPresetOps, StoryBlocksPreset, read_story_blocks_preset_from_value,
                          read_story_blocks_preset)

namespace {
// The map of `byKind` read whole, each value through the look's entry of the same kind.
constexpr j::TypeOps kPresentationMapRead =
    j::holder_ops<std::map<std::string, StoryBlockPresentation>>(&kPresentationOps);
}  // namespace
Result<std::map<std::string, StoryBlockPresentation>> read_story_block_presentations_by_kind_from_value_2(
    j::Value&& object) {
  // A second map description is needed because kPresentationMapOps has this function as its
  // handed-over reader. Both are built on kPresentationOps, so the looks inside still go to the
  // look's readers.
  return take_value_as<std::map<std::string, StoryBlockPresentation>>(kPresentationMapRead,
                                                                      std::move(object));
}

// `byKind`: from a parsed value the map goes through its reader; from text null is none and the
// map is read whole, each look by the look's text reader.
Result<std::optional<std::map<std::string, StoryBlockPresentation>>> read_optional_by_kind(
    j::TextPosition& at) {
  using ByKind = std::optional<std::map<std::string, StoryBlockPresentation>>;
  // At the start of a JSON value `n` can begin nothing but null, so one byte decides; a word that
  // merely starts with `n` is left for this read to judge. It goes through the plain type ByKind,
  // not kByKindOps, whose text reader is this function.
  if (j::peek_text_byte(at) == 'n') return j::read_text_at<ByKind>(at);
  std::map<std::string, StoryBlockPresentation> by_kind;
  // The map is read into a local, so text that fails halfway leaves no partial map behind.
  // kByKindMapReaders gives kPresentationMapOps no text reader, so this read goes to the table and
  // does not come back here.
  if (auto r = j::read_text_at(kPresentationMapOps, &by_kind, at); !r) return std::move(r).take_error();
  // An empty object gives an optional that holds an empty map, not none: `{}` and `null` stay
  // apart for the caller.
  return ByKind(std::move(by_kind));
}
namespace {
// The map handed over is taken by its consuming reader, one left as it was by its borrowing one.
constexpr j::NamedReaders kByKindMapReaders{
    &j::owned_reader<std::map<std::string, StoryBlockPresentation>,
                     &read_story_block_presentations_by_kind_from_value_2>,
    &j::borrowed_reader<std::map<std::string, StoryBlockPresentation>,
                        &read_story_block_presentations_by_kind_from_value>,
    nullptr, nullptr};
// The two descriptions split the work by source: kPresentationMapOps gets the readers for parsed
// values, kByKindOps the one for text. A null in a parsed value is settled by the optional before
// the map readers are called.
[[maybe_unused]] const bool kByKindReadersNamed[] = {
    j::read_through(kPresentationMapOps, kByKindMapReaders),
    j::read_through(kByKindOps,
                    j::text_readers_v<std::optional<std::map<std::string, StoryBlockPresentation>>,
                                      &read_optional_by_kind>)};
}  // namespace

// `byKind` and `presets` name their descriptions, without which the readers registered on
// kByKindOps and kPresetsOps would not be met from here.
SORVEL_JSON_RECORD_TABLE(StoryBlocksStyle, "StoryBlocksStyle", j::RecordOptions{},
                         j::field<&StoryBlocksStyle::collection>("collection", j::optional_defaulted),
                         j::field<&StoryBlocksStyle::by_kind>("byKind", j::optional_defaulted, {}, &kByKindOps),
                         j::field<&StoryBlocksStyle::presets>("presets", j::defaulted, j::omit_empty, &kPresetsOps));

namespace {
// A profile's `storyBlocks` read from a parsed value goes through these; null is the holder's.
constexpr j::TypeOps kStoryBlocksTable = j::type_ops_v<StoryBlocksStyle>;
}  // namespace
Result<StoryBlocksStyle> read_story_blocks_style_from_value(const j::Value& value) {
  // Unlike the parts above, the readers are registered on the type's description itself, since the
  // `storyBlocks` entry of StyleProfile names no other. Reading here must therefore go through the
  // copy kStoryBlocksTable, or the registered reader would call this function again.
  return j::read_value_as<StoryBlocksStyle>(kStoryBlocksTable, value);
}
Result<StoryBlocksStyle> read_story_blocks_style_from_value_2(j::Value&& value) {
  // Uses the same copy as the borrowing reader, for the same reason. The value is moved on so that
  // the map and the looks inside can reach their own consuming readers.
  return take_value_as<StoryBlocksStyle>(kStoryBlocksTable, std::move(value));
}
namespace {
constexpr j::NamedReaders kStoryBlocksReaders{
    &j::owned_reader<StoryBlocksStyle, &read_story_blocks_style_from_value_2>,
    &j::borrowed_reader<StoryBlocksStyle, &read_story_blocks_style_from_value>, nullptr, nullptr};
[[maybe_unused]] const bool kStoryBlocksReadersNamed =
    j::read_through(j::type_ops_v<StoryBlocksStyle>, kStoryBlocksReaders);
}  // namespace

SORVEL_JSON_RECORD_TABLE(PageDecoration, "PageDecoration", j::RecordOptions{},
                         j::field<&PageDecoration::background_asset_id>("backgroundAssetId"),
                         j::field<&PageDecoration::background_opacity>("backgroundOpacity", j::optional),
                         j::field<&PageDecoration::background_fit>("backgroundFit"),
                         j::field<&PageDecoration::background_scope>("backgroundScope"),
                         j::field<&PageDecoration::background_color>("backgroundColor"),
                         j::field<&PageDecoration::background_ink>("backgroundInk"),
                         j::field<&PageDecoration::border_style>("borderStyle"),
                         j::field<&PageDecoration::border_asset_id>("borderAssetId"));

namespace {
// A profile's design records go through their named readers on every road they have one for;
// null is the holder's, and means none.
constexpr j::TypeOps kPageFurnitureOps = j::type_ops_v<PageFurnitureStyle>;
// This optional has readers of its own: read_optional_page_furniture for text and, from the end of
// the file, an entry for borrowed values. A handed-over value still goes through the holder, which
// settles null and calls on kPageFurnitureOps.
constexpr j::TypeOps kOptionalPageFurnitureOps =
    j::holder_ops<std::optional<PageFurnitureStyle>>(&kPageFurnitureOps);
constexpr j::TypeOps kCustomFontOps = j::type_ops_v<CustomFont>;
constexpr j::TypeOps kCustomFontListOps = j::holder_ops<std::vector<CustomFont>>(&kCustomFontOps);
// `customFonts` names this outermost of three descriptions. A parsed value is taken whole by the
// readers registered on it, while text, for which they leave the slot null, goes on down to the
// list's description and the font's.
constexpr j::TypeOps kOptionalCustomFontsOps =
    j::holder_ops<std::optional<std::vector<CustomFont>>>(&kCustomFontListOps);
constexpr j::TypeOps kBlockStyleRulesOps = j::type_ops_v<BlockStyleRules>;
constexpr j::TypeOps kOptionalBlockStyleRulesOps =
    j::holder_ops<std::optional<BlockStyleRules>>(&kBlockStyleRulesOps);
constexpr j::TypeOps kPageDecorationOps = j::type_ops_v<PageDecoration>;
constexpr j::TypeOps kOptionalPageDecorationOps =
    j::holder_ops<std::optional<PageDecoration>>(&kPageDecorationOps);
// An array instead of a chain of &&, so a call that returned false would not stop the ones after
// it; the elements of a braced list are evaluated in order.
[[maybe_unused]] const bool kProfileRecordReadersNamed[] = {
    j::read_through(kPageFurnitureOps,
                    j::value_readers_v<PageFurnitureStyle, &read_page_furniture_style_value>),
    j::read_through(kCustomFontOps, j::value_readers_v<CustomFont, &read_custom_font_from_value>),
    j::read_through(kBlockStyleRulesOps,
                    j::value_and_text_readers_v<BlockStyleRules, &read_block_style_rules_from_value,
                                                &read_block_style_rules_2>),
    j::read_through(
        kPageDecorationOps,
        j::value_and_text_readers_v<PageDecoration, &read_page_decoration_value, &read_page_decoration>)};
}  // namespace

namespace {
// `customFonts` handed over goes to the consuming list, which releases each font once read.
using OptionalCustomFonts = std::optional<std::vector<CustomFont>>;
// read_optional_custom_fonts_from_value is overloaded for a handed-over and a borrowed value. The
// typed pointer picks one overload by its signature, so owned_reader can take it as a template
// argument without ambiguity.
constexpr Result<OptionalCustomFonts> (*kTakenCustomFonts)(j::Value&&) = &read_optional_custom_fonts_from_value;
constexpr Result<OptionalCustomFonts> (*kBorrowedCustomFonts)(const j::Value&) =
    &read_optional_custom_fonts_from_value;
constexpr j::NamedReaders kOptionalCustomFontsReaders{
    &j::owned_reader<OptionalCustomFonts, kTakenCustomFonts>,
    &j::borrowed_reader<OptionalCustomFonts, kBorrowedCustomFonts>, nullptr, nullptr};

// The profile's fields that may be null, read from text through their readers (null is theirs),
// and `customFonts` from a parsed value.
[[maybe_unused]] const bool kProfileOptionalReadersNamed[] = {
    j::read_through(kOptionalPageFurnitureOps,
                    j::text_readers_v<std::optional<PageFurnitureStyle>, &read_optional_page_furniture>),
    j::read_through(kOptionalCustomFontsOps, kOptionalCustomFontsReaders)};
}  // namespace
namespace {
constexpr j::TypeOps kPageFurnitureTable = j::type_ops_v<PageFurnitureStyle>;
}  // namespace
// An object goes to the keyed reader, anything else to the table (the positional form).
Result<PageFurnitureStyle> read_page_furniture_style_from_value_2(const j::Value& value) {
  if (value.is_object()) return read_page_furniture_style_from_value(value);
  // The copy kPageFurnitureTable is used because this function is registered on kPageFurnitureOps
  // just below. Null and scalars come here as well as arrays, so the table is also where they are
  // judged.
  return j::read_value_as<PageFurnitureStyle>(kPageFurnitureTable, value);
}
namespace {
[[maybe_unused]] const bool kPageFurnitureValueReaders = j::read_through(
    kPageFurnitureOps, j::value_readers_v<PageFurnitureStyle, &read_page_furniture_style_from_value_2>);
}  // namespace
SORVEL_JSON_NAMED_VALUE_READER(kCustomFontOps, CustomFont, read_custom_font_from_value)
SORVEL_JSON_NAMED_READERS(kBlockStyleRulesOps, BlockStyleRules, read_block_style_rules_from_value,
                          read_block_style_rules_2)
SORVEL_JSON_NAMED_READERS(kPageDecorationOps, PageDecoration, read_page_decoration_from_value_2,
                          read_page_decoration)
namespace {
// The value of a profile's `pageDecoration` read from text: null is none, anything else goes to
// the decoration's reader.
constexpr j::TypeOps kOptionalPageDecorationRead =
    j::holder_ops<std::optional<PageDecoration>>(&kPageDecorationOps);
}  // namespace
Result<std::optional<PageDecoration>> read_optional_page_decoration(j::TextPosition& at) {
  // Reads through kOptionalPageDecorationRead, a twin of kOptionalPageDecorationOps built on the
  // same kPageDecorationOps. This function is the text reader of the latter, so reading through it
  // would recurse; the twin still hands the record to read_page_decoration.
  return j::read_text_as<std::optional<PageDecoration>>(kOptionalPageDecorationRead, at);
}
namespace {
[[maybe_unused]] const bool kOptionalPageDecorationReaderNamed = j::read_through(
    kOptionalPageDecorationOps,
    j::text_readers_v<std::optional<PageDecoration>, &read_optional_page_decoration>);
}  // namespace

// ---- chapter heading layout --------------------------------------------------------------------

namespace {

// A finite JSON number, else none.
std::optional<float> number_of(const j::Value* v) {
  // A missing key arrives as a null pointer, so a missing key and a value of the wrong type, such
  // as `"12"` in quotes, are the same to the caller and get its default.
  if (v == nullptr || !v->is_number()) return std::nullopt;
  double d = v->as_double();
  // NaN has to stop here, because bound would let it through: comparisons with NaN are false, so
  // std::max returns v and std::min returns it again.
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<float>(d);
}

// min(max(v, lo), hi): the upper bound wins when the two cross.
float bound(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Shortest decimal form of the 32-bit value, so the written layout shows 10.2 and not the
// widened 10.199999809265137; it reads back to the same 32-bit value.
j::Value f32_value(float f) {
  // JSON has no number for NaN or infinity, so such a float becomes a default-constructed Value
  // and not a number.
  if (!std::isfinite(f)) return j::Value();
  std::string text;
  j::append_f32(text, f);
  // strtod gives the double nearest to the decimal text. 0.1f widened is 0.10000000149011612, but
  // its shortest text is `0.1`, so the stored double is 0.1 and that is what gets printed.
  return j::Value(std::strtod(text.c_str(), nullptr));
}

// The field's readers, borrowing and consuming, go through the two checks; the optional holder
// takes null before them, so a null that still arrives is refused like any other non-object.
Result<void> read_heading_layout(const j::Value& in, ChapterHeadingLayout& out) {
  // expect_chapter_heading_layout_object answers in three ways: an error for a wrong kind, an
  // empty optional for null and a layout for an object. The first two have to be ruled out before
  // the layout is touched.
  auto layout = expect_chapter_heading_layout_object(in);
  if (!layout) return std::move(layout).take_error();
  // Same text as the callee's own refusal, so a null and an array give one and the same reason.
  if (!*layout) return make_error("chapterHeadingLayout must be an object");
  // The first star opens the Result, the second the optional. `out` is written at this point
  // alone, so a failed read leaves it as it was.
  out = std::move(**layout);
  return {};
}
// The out parameter is untyped because this function is stored in the `take` slot of the
// CustomInfo below; it must point to a ChapterHeadingLayout. `in` is moved from even when the read
// is then refused.
Result<void> take_heading_layout(j::Value& in, void* out) {
  auto layout = expect_chapter_heading_layout_object_2(std::move(in));
  if (!layout) return std::move(layout).take_error();
  if (!*layout) return make_error("chapterHeadingLayout must be an object");
  *static_cast<ChapterHeadingLayout*>(out) = std::move(**layout);
  return {};
}

// Builds the tree from the members by hand. Its keys and its omitted `fontSizePt` have to match
// kElementFields and kLayoutFields, which describe the stored text of the same layout; a member
// added to one form must be added to the other.
j::Value chapter_heading_layout_to_json(const ChapterHeadingLayout& in) {
  j::Object elements;
  for (const auto& [name, e] : in.elements) {
    j::Object o;
    o.insert_or_assign("x", f32_value(e.x));
    o.insert_or_assign("y", f32_value(e.y));
    o.insert_or_assign("width", f32_value(e.width));
    o.insert_or_assign("heightEm", f32_value(e.height_em));
    // Left out, not written as null, when the element has no size of its own; kElementFields marks
    // the same field omit_absent.
    if (e.font_size_pt) o.insert_or_assign("fontSizePt", f32_value(*e.font_size_pt));
    o.insert_or_assign("align", j::Value(e.align));
    o.insert_or_assign("hidden", j::Value(e.hidden));
    o.insert_or_assign("layer", f32_value(e.layer));
    elements.insert_or_assign(name, j::Value(std::move(o)));
  }
  j::Object root;
  root.insert_or_assign("heightEm", f32_value(in.height_em));
  root.insert_or_assign("elements", j::Value(std::move(elements)));
  return j::Value(std::move(root));
}

// The stored text form: a record table over the members, so keys come in declared order. Each
// number is written through f32_value, as in the Value form; reading is read_heading_layout's.
Result<void> read_layout_number(const j::Value& in, float& out) {
  // Strict where number_of is lenient: a value that is not a number is an error and does not fall
  // back to a default. No range is checked here either.
  if (!in.is_number()) return make_error("expected a number");
  out = static_cast<float>(in.as_double());
  return {};
}
// Takes the float by reference to fit the writer make_custom is given, and hands it to f32_value
// so that both written forms show the same digits.
j::Value layout_number_value(const float& f) { return f32_value(f); }
// Gives a plain float its own reader and writer, so the use of f32_value is chosen field by field
// and floats in other records are not touched.
constexpr j::CustomInfo kLayoutNumber =
    j::make_custom<float, read_layout_number, layout_number_value>("heading layout number");
constexpr j::TypeOps kLayoutNumberOps = j::custom_ops(&kLayoutNumber);
// For `fontSizePt`: the optional settles absence, and a number that is there goes through the same
// reader and writer as the others.
constexpr j::TypeOps kLayoutOptionalNumberOps = j::holder_ops<std::optional<float>>(&kLayoutNumberOps);

// The order here is the order of keys in the written text and matches
// chapter_heading_layout_to_json. The number fields name kLayoutNumberOps one by one; a float
// added without it would use the type's own description and skip f32_value.
constexpr j::Field kElementFields[] = {
    j::field<&HeadingElementLayout::x>("x", j::required, {}, &kLayoutNumberOps),
    j::field<&HeadingElementLayout::y>("y", j::required, {}, &kLayoutNumberOps),
    j::field<&HeadingElementLayout::width>("width", j::required, {}, &kLayoutNumberOps),
    j::field<&HeadingElementLayout::height_em>("heightEm", j::required, {}, &kLayoutNumberOps),
    j::field<&HeadingElementLayout::font_size_pt>("fontSizePt", j::optional, j::omit_absent,
                                                  &kLayoutOptionalNumberOps),
    j::field<&HeadingElementLayout::align>("align"),
    j::field<&HeadingElementLayout::hidden>("hidden"),
    j::field<&HeadingElementLayout::layer>("layer", j::required, {}, &kLayoutNumberOps),
};
// The count is taken with std::size, so adding an entry to kElementFields needs no second change
// here.
constexpr j::RecordInfo kElementRecord{"HeadingElementLayout", kElementFields,
                                       static_cast<std::uint32_t>(std::size(kElementFields)), {}};
constexpr j::TypeOps kElementOps = j::record_ops(&kElementRecord);
// std::map keeps its keys sorted, so elements are written in the byte order of their names and the
// same layout gives the same text each time.
constexpr j::TypeOps kElementMapOps =
    j::holder_ops<std::map<std::string, HeadingElementLayout>>(&kElementOps);
constexpr j::Field kLayoutFields[] = {
    j::field<&ChapterHeadingLayout::height_em>("heightEm", j::required, {}, &kLayoutNumberOps),
    // Built by hand: the element type has no description of its own (only this written form).
    j::Field{"elements", j::required, {}, &kElementMapOps,
             &j::detail::member_pointer_v<&ChapterHeadingLayout::elements>},
};
constexpr j::RecordInfo kLayoutRecord{"ChapterHeadingLayout", kLayoutFields,
                                      static_cast<std::uint32_t>(std::size(kLayoutFields)), {}};
constexpr j::TypeOps kLayoutWrittenOps = j::record_ops(&kLayoutRecord);

}  // namespace

// Reads the whole layout, not just the height its name speaks of, and has no error to return: a
// `heightEm` that is missing or of the wrong type falls back to a default.
ChapterHeadingLayout read_heading_element_height_em(const j::Object& layout) {
  ChapterHeadingLayout out;
  // 16 is used when the key is missing or not a number, and the result is held between 2 and 48:
  // 60 becomes 48, 1 becomes 2, and `"20"` in quotes becomes 16.
  out.height_em = bound(number_of(layout.find("heightEm")).value_or(16.0f), 2.0f, 48.0f);
  // The elements are read against the clamped height, so it has to be settled before this call.
  // `layout` is const and is copied into a Value for it. The loop takes each placement by
  // non-const reference so that its texts can be moved out.
  for (HeadingElementPlacement& read : read_heading_element_layouts(j::Value(layout), out.height_em)) {
    HeadingElementLayout l;
    l.x = read.x;
    l.y = read.y;
    l.width = read.width;
    l.height_em = read.height_em;
    // The placement keeps a flag beside the number; here the pair becomes an optional, so a size
    // without the flag is dropped and not mistaken for a real one.
    if (read.has_font_size) l.font_size_pt = read.font_size_pt;
    l.align = std::move(read.align);
    l.hidden = read.hidden;
    l.layer = read.layer;
    // If two placements carry the same name, the later one replaces the earlier. `name` is moved
    // last, once nothing else is read from the placement.
    out.elements.insert_or_assign(std::move(read.name), std::move(l));
  }
  return out;
}

Result<std::optional<ChapterHeadingLayout>> expect_chapter_heading_layout_object(const j::Value& value) {
  // Null counts as none here, and it is the callers read_heading_layout and take_heading_layout
  // that turn the empty answer into an error.
  if (value.is_null()) return std::optional<ChapterHeadingLayout>{};
  // Arrays are refused too, as a heading layout has no positional form. Past this check no error
  // can be returned.
  if (!value.is_object()) return make_error("chapterHeadingLayout must be an object");
  return std::optional<ChapterHeadingLayout>(read_heading_element_height_em(value.as_object()));
}

Result<std::optional<ChapterHeadingLayout>> expect_chapter_heading_layout_object_2(j::Value&& value) {
  // The const local owns the tree while it is read and frees it on return. Nothing is moved out of
  // it, since the shared reader borrows.
  const j::Value taken = std::move(value);
  return expect_chapter_heading_layout_object(taken);
}

// Built in a lambda that runs at once, because `take` is set after make_custom has filled the rest
// and the finished object has to be constexpr.
constexpr j::CustomInfo sorvel_json_custom_info_ChapterHeadingLayout = [] {
  j::CustomInfo info = j::make_custom<ChapterHeadingLayout, read_heading_layout, chapter_heading_layout_to_json>(
      "ChapterHeadingLayout", &kLayoutWrittenOps);
  info.take = take_heading_layout;
  return info;
}();

// ---- style profile and chapter design --------------------------------------------------------

namespace {
// `chapterHeadingLayout` read from text goes through its reader, null included.
constexpr j::TypeOps kOptionalHeadingLayoutOps = j::type_ops_v<std::optional<ChapterHeadingLayout>>;
// Registered on the optional, not on the layout, so read_optional_heading_layout meets null
// itself. Parsed values do not use this slot; they go to the holder first and then to
// read_heading_layout or take_heading_layout.
[[maybe_unused]] const bool kHeadingLayoutReaderNamed =
    j::read_through(kOptionalHeadingLayoutOps,
                    j::text_readers_v<std::optional<ChapterHeadingLayout>, &read_optional_heading_layout>);
}  // namespace

// Entries with a fourth argument are read through the descriptions above and so through their
// named readers. `pageSettings` and `storyBlocks` name none and rely on readers registered on the
// types' own descriptions. The number of entries, 40, is repeated in kStyleProfileKeys below and
// has to follow a change here.
SORVEL_JSON_RECORD_TABLE(
    StyleProfile, "StyleProfile", j::RecordOptions{},
    j::field<&StyleProfile::story_blocks>("storyBlocks", j::optional_defaulted),
    j::field<&StyleProfile::id>("id"), j::field<&StyleProfile::name>("name"),
    j::field<&StyleProfile::category>("category"),
    j::field<&StyleProfile::typography>("typography", j::required, {}, &kTypographyOps),
    j::field<&StyleProfile::ebook_typography>("ebookTypography", j::optional, {},
                                              &kOptionalEbookTypographyOps),
    j::field<&StyleProfile::page_settings>("pageSettings"),
    j::field<&StyleProfile::heading_rules>("headingRules", j::required, {}, &kHeadingRulesOps),
    j::field<&StyleProfile::scene_break_glyph>("sceneBreakGlyph"),
    j::field<&StyleProfile::chapter_start_new_page>("chapterStartNewPage"),
    j::field<&StyleProfile::chapter_header_own_page>("chapterHeaderOwnPage"),
    j::field<&StyleProfile::chapter_opener_sink_lines>("chapterOpenerSinkLines"),
    j::field<&StyleProfile::chapter_opener_sink_body_only>("chapterOpenerSinkBodyOnly"),
    j::field<&StyleProfile::drop_cap>("dropCap", j::optional, {}, &kOptionalDropCapOps),
    j::field<&StyleProfile::chapter_number_format>("chapterNumberFormat"),
    j::field<&StyleProfile::chapter_title_font_family>("chapterTitleFontFamily", j::optional_defaulted),
    j::field<&StyleProfile::chapter_number_font_family>("chapterNumberFontFamily", j::optional_defaulted),
    j::field<&StyleProfile::chapter_title_color>("chapterTitleColor", j::optional_defaulted),
    j::field<&StyleProfile::chapter_number_color>("chapterNumberColor", j::optional_defaulted),
    j::field<&StyleProfile::chapter_heading_layout>("chapterHeadingLayout", j::optional_defaulted, {},
                                                    &kOptionalHeadingLayoutOps),
    j::field<&StyleProfile::chapter_number_align>("chapterNumberAlign"),
    j::field<&StyleProfile::chapter_ornament_id>("chapterOrnamentId"),
    j::field<&StyleProfile::chapter_ornament_asset_id>("chapterOrnamentAssetId"),
    j::field<&StyleProfile::chapter_ornament_color>("chapterOrnamentColor"),
    j::field<&StyleProfile::chapter_ornament_scale>("chapterOrnamentScale"),
    j::field<&StyleProfile::chapter_opener_gap_em>("chapterOpenerGapEm", j::optional_defaulted),
    j::field<&StyleProfile::header_image_gap_em>("headerImageGapEm", j::optional_defaulted),
    j::field<&StyleProfile::show_chapter_pov>("showChapterPov", j::optional_defaulted),
    j::field<&StyleProfile::scene_break_ornament_id>("sceneBreakOrnamentId"),
    j::field<&StyleProfile::scene_break_ornament_asset_id>("sceneBreakOrnamentAssetId"),
    j::field<&StyleProfile::scene_break_ornament_color>("sceneBreakOrnamentColor"),
    j::field<&StyleProfile::scene_break_ornament_scale>("sceneBreakOrnamentScale"),
    j::field<&StyleProfile::first_paragraph_style>("firstParagraphStyle", j::optional, {},
                                                   &kOptionalFirstParagraphOps),
    j::field<&StyleProfile::page_decoration>("pageDecoration", j::optional, {}, &kOptionalPageDecorationOps),
    j::field<&StyleProfile::page_furniture>("pageFurniture", j::optional, {}, &kOptionalPageFurnitureOps),
    j::field<&StyleProfile::custom_fonts>("customFonts", j::optional, {}, &kOptionalCustomFontsOps),
    j::field<&StyleProfile::block_styles>("blockStyles", j::optional_defaulted, {},
                                          &kOptionalBlockStyleRulesOps),
    j::field<&StyleProfile::note_numbering>("noteNumbering", j::optional_defaulted),
    j::field<&StyleProfile::built_in_key>("builtInKey"), j::field<&StyleProfile::is_custom>("isCustom"));

namespace {
// Read by a copy of the profile's description: the readers below are given to the description
// itself, so reading through it would call them again.
constexpr j::TypeOps kStyleProfileTable = j::type_ops_v<StyleProfile>;
}  // namespace
Result<StyleProfile> read_style_profile_from_value_2(const j::Value& value) {
  // Takes both forms: the table reads an object by its keys and an array by position. It is the
  // borrowing reader of j::type_ops_v<StyleProfile> and also the keyed reader that
  // style_profile_element uses.
  return j::read_value_as<StyleProfile>(kStyleProfileTable, value);
}
Result<StyleProfile> read_style_profile_from_value(j::Value&& object) {
  // Held in a local first, so the value is consumed on the refused path as well and the message is
  // made from a value that is still whole.
  j::Value held = std::move(object);
  // Arrays are refused here although the table could read them; take_style_profile_value sends
  // them past this function to the table.
  if (!held.is_object()) return make_error(j::invalid_type_message(held, j::record_expectation<StyleProfile>()));
  return take_value_as<StyleProfile>(kStyleProfileTable, std::move(held));
}
namespace {
// A profile handed in as a parsed value (a command's argument) goes through its borrowing reader;
// one handed over goes to its consuming one, an array by the table, so its nested values reach
// their records' consuming readers either way.
Result<StyleProfile> take_style_profile_value(j::Value&& value) {
  if (value.is_object()) return read_style_profile_from_value(std::move(value));
  // Besides arrays, null and scalars also get here and are left to the table.
  return take_value_as<StyleProfile>(kStyleProfileTable, std::move(value));
}
constexpr j::NamedReaders kStyleProfileValueReaders{
    &j::owned_reader<StyleProfile, &take_style_profile_value>,
    &j::borrowed_reader<StyleProfile, &read_style_profile_from_value_2>, nullptr, nullptr};
[[maybe_unused]] const bool kStyleProfileValueReaderNamed =
    j::read_through(j::type_ops_v<StyleProfile>, kStyleProfileValueReaders);
}  // namespace
// Makes no check for an object despite its name, so an array is read by position here too.
Result<StyleProfile> read_style_profile_object(const j::Value& object) {
  return read_style_profile_from_value_2(object);
}

std::size_t style_profile_field_from_key(std::string_view key) {
  // A known key gives the place of its entry in the table, 0 for `storyBlocks` and 39 for
  // `isCustom`; a key that names no field gives the number for other keys.
  return j::field_number_or_other(sorvel_json_record_info_StyleProfile, key);
}
namespace {
// 40 is the number of entries in the StyleProfile table, and so the first number that names no
// field: valid ones run from 0 to 39. It is written out by hand, so adding a field means raising
// it, or the new last field would be taken for an unknown key.
[[maybe_unused]] const bool kStyleProfileKeys = j::identify_fields_by(
    sorvel_json_record_info_StyleProfile, j::skip_other_key<&style_profile_field_from_key, 40>);
}  // namespace

// `overrides` has an empty name and j::flatten: its keys stand beside `id` and `name` in one
// object. It therefore has no single place in an array, and a chapter design is read from objects
// alone.
SORVEL_JSON_RECORD_TABLE(ChapterDesign, "ChapterDesign", j::RecordOptions{},
                         j::field<&ChapterDesign::id>("id"), j::field<&ChapterDesign::name>("name"),
                         j::field<&ChapterDesign::overrides>("", j::flatten));

// ---- export settings -------------------------------------------------------------------------

SORVEL_JSON_ENUM_WORDS(EpubTarget, "kindle", "apple", "kobo", "generic");

// An EpubTarget taken out of a parsed value: the word, then the value beside it in a one-key object,
// which must be absent or null.
Result<std::size_t> epub_target_from_value(std::string_view name, const j::Value* beside) {
  // The word is checked before the value beside it, so an unknown word is the error reported even
  // when the value is wrong too.
  auto target = epub_target_from_name(name);
  if (!target) return std::move(target).take_error();
  // `{"kobo": null}` is accepted like the plain word `"kobo"`, while `{"kobo": 1}` is refused, as
  // a target carries no data of its own.
  if (beside != nullptr && !beside->is_null()) return make_error(j::invalid_type_message(*beside, "unit"));
  return static_cast<std::size_t>(target.value());
}
namespace {
[[maybe_unused]] const bool kEpubTargetValues =
    j::read_variant_values_by(sorvel_json_enum_info_EpubTarget, &epub_target_from_value);
}  // namespace

SORVEL_JSON_RECORD_TABLE(BleedSettings, "BleedSettings", j::RecordOptions{},
                         j::field<&BleedSettings::enabled>("enabled"),
                         j::field<&BleedSettings::size_mm>("sizeMm"));

Result<BleedSettings> read_bleed_settings(j::TextPosition& at) { return j::read_text_at<BleedSettings>(at); }
Result<BleedSettings> read_bleed_settings_from_value(const j::Value& value) {
  // The read names the type, and this function is registered on the copy kBleedOps, so it does not
  // call itself.
  return j::read_value<BleedSettings>(value);
}

namespace {
// The print settings' `bleed` goes through the bleed readers; null is the holder's, and means none.
constexpr j::TypeOps kBleedOps = j::type_ops_v<BleedSettings>;
// Null gives none before the bleed readers are called. A borrowed value meets the entry registered
// on this optional at the end of the file, which makes the same choice.
constexpr j::TypeOps kOptionalBleedOps = j::holder_ops<std::optional<BleedSettings>>(&kBleedOps);
constexpr j::NamedReaders kBleedReaders{&j::owned_reader<BleedSettings, &take_bleed_settings_value>,
                                        &j::borrowed_reader<BleedSettings, &read_bleed_settings_from_value>,
                                        nullptr, &j::text_reader<BleedSettings, &read_bleed_settings>};
[[maybe_unused]] const bool kBleedReadersNamed = j::read_through(kBleedOps, kBleedReaders);
}  // namespace

// By position, `[1, 2, 3, 4]` gives x 1, y 2, width 3 and height 4, so the order of these entries
// is part of the format.
SORVEL_JSON_RECORD_TABLE(PrintArtworkRect, "PrintArtworkRect", j::RecordOptions{},
                         j::field<&PrintArtworkRect::x>("x"), j::field<&PrintArtworkRect::y>("y"),
                         j::field<&PrintArtworkRect::width>("width"),
                         j::field<&PrintArtworkRect::height>("height"));

SORVEL_JSON_RECORD_TABLE(PrintArtworkScope, "PrintArtworkScope", j::RecordOptions{},
                         j::field<&PrintArtworkScope::mode>("mode"),
                         j::field<&PrintArtworkScope::chapter_ids>("chapterIds"),
                         j::field<&PrintArtworkScope::section_ids>("sectionIds"),
                         j::field<&PrintArtworkScope::excluded_section_ids>("excludedSectionIds"),
                         j::field<&PrintArtworkScope::excluded_page_roles>("excludedPageRoles"));

SORVEL_JSON_RECORD_TABLE(PrintArtworkOverlay, "PrintArtworkOverlay", j::RecordOptions{},
                         j::field<&PrintArtworkOverlay::colour>("colour"),
                         j::field<&PrintArtworkOverlay::opacity>("opacity"),
                         j::field<&PrintArtworkOverlay::fade_type>("fadeType"),
                         j::field<&PrintArtworkOverlay::feather>("feather"));

SORVEL_JSON_RECORD_TABLE(PrintArtworkAdjustments, "PrintArtworkAdjustments", j::RecordOptions{},
                         j::field<&PrintArtworkAdjustments::brightness>("brightness"),
                         j::field<&PrintArtworkAdjustments::contrast>("contrast"),
                         j::field<&PrintArtworkAdjustments::saturation>("saturation"),
                         j::field<&PrintArtworkAdjustments::blur>("blur"));

Result<PrintArtworkRect> read_print_artwork_rect_2(j::TextPosition& at) {
  // Reads by the type's own description. kRectOps, on which this function is registered as the
  // text reader, would lead back here; the same holds for the overlay and adjustments text readers
  // below.
  return j::read_text_at<PrintArtworkRect>(at);
}
Result<PrintArtworkScope> read_print_artwork_scope_from_value(const j::Value& value) {
  return j::read_value<PrintArtworkScope>(value);
}
Result<PrintArtworkOverlay> read_print_artwork_overlay_2(j::TextPosition& at) {
  return j::read_text_at<PrintArtworkOverlay>(at);
}
Result<PrintArtworkOverlay> read_print_artwork_overlay_from_value(const j::Value& object) {
  return j::read_value<PrintArtworkOverlay>(object);
}
Result<PrintArtworkAdjustments> read_print_artwork_adjustments_2(j::TextPosition& at) {
  return j::read_text_at<PrintArtworkAdjustments>(at);
}
Result<PrintArtworkAdjustments> read_print_artwork_adjustments_from_value(const j::Value& value) {
  return j::read_value<PrintArtworkAdjustments>(value);
}

namespace {
// A layer's parts go through their named readers; null is the holder's, and means none.
constexpr j::TypeOps kRectOps = j::type_ops_v<PrintArtworkRect>;
// One optional description serves two fields of a layer, `customFrame` and `textSafeFrame`, so a
// change to the rect's readers changes both.
constexpr j::TypeOps kOptionalRectOps = j::holder_ops<std::optional<PrintArtworkRect>>(&kRectOps);
// `scope` is a required part, so it has no optional around it and the layer table names kScopeOps
// directly; no holder turns its null into none.
constexpr j::TypeOps kScopeOps = j::type_ops_v<PrintArtworkScope>;
constexpr j::TypeOps kOverlayOps = j::type_ops_v<PrintArtworkOverlay>;
constexpr j::TypeOps kOptionalOverlayOps = j::holder_ops<std::optional<PrintArtworkOverlay>>(&kOverlayOps);
constexpr j::TypeOps kAdjustmentsOps = j::type_ops_v<PrintArtworkAdjustments>;
constexpr j::TypeOps kOptionalAdjustmentsOps =
    j::holder_ops<std::optional<PrintArtworkAdjustments>>(&kAdjustmentsOps);
// On the roads of parsed values each part's entry sends an object to its keyed reader and an
// array to its positional one, borrowed or handed over as the layer was.
template <class T, Result<T> (*Borrowed)(const j::Value&), Result<T> (*Taken)(j::Value&&),
          Result<T> (*Text)(j::TextPosition&)>
constexpr j::NamedReaders kPartReaders{&j::owned_reader<T, Taken>, &j::borrowed_reader<T, Borrowed>, nullptr,
                                       &j::text_reader<T, Text>};
// Written out in place of kPartReaders, as no text reader is named for the scope; its text slot is
// null and text goes to the table.
constexpr j::NamedReaders kScopeReaders{
    &j::owned_reader<PrintArtworkScope, &deserialize_print_artwork_scope_value>,
    &j::borrowed_reader<PrintArtworkScope, &read_print_artwork_scope_entry>, nullptr, nullptr};
// The arguments of kPartReaders go in the order borrowed, taken, text, while NamedReaders itself
// starts with taken; the template does the swap. Borrowed and taken readers have different
// signatures, so a mix-up does not compile.
[[maybe_unused]] const bool kArtworkReadersNamed[] = {
    j::read_through(kRectOps, kPartReaders<PrintArtworkRect, &read_print_artwork_rect_entry,
                                           &take_print_artwork_rect_entry, &read_print_artwork_rect_2>),
    j::read_through(kScopeOps, kScopeReaders),
    j::read_through(kOverlayOps,
                    kPartReaders<PrintArtworkOverlay, &read_print_artwork_overlay_entry,
                                 &take_print_artwork_overlay_entry, &read_print_artwork_overlay_2>),
    j::read_through(kAdjustmentsOps,
                    kPartReaders<PrintArtworkAdjustments, &read_print_artwork_adjustments_entry,
                                 &take_print_artwork_adjustments_entry, &read_print_artwork_adjustments_2>)};
}  // namespace

// The parts with a fourth argument are read by the readers registered above; each of the four
// optional ones names its holder, and `scope` the record itself.
SORVEL_JSON_RECORD_TABLE(
    PrintArtworkLayer, "PrintArtworkLayer", j::RecordOptions{}, j::field<&PrintArtworkLayer::id>("id"),
    j::field<&PrintArtworkLayer::name>("name"), j::field<&PrintArtworkLayer::layer_type>("layerType"),
    j::field<&PrintArtworkLayer::layout_type>("layoutType"),
    j::field<&PrintArtworkLayer::image_asset_id>("imageAssetId"),
    j::field<&PrintArtworkLayer::anchor>("anchor"), j::field<&PrintArtworkLayer::fit>("fit"),
    j::field<&PrintArtworkLayer::position_x>("positionX"),
    j::field<&PrintArtworkLayer::position_y>("positionY"), j::field<&PrintArtworkLayer::scale>("scale"),
    j::field<&PrintArtworkLayer::rotation>("rotation"), j::field<&PrintArtworkLayer::opacity>("opacity"),
    j::field<&PrintArtworkLayer::flip_horizontal>("flipHorizontal"),
    j::field<&PrintArtworkLayer::flip_vertical>("flipVertical"),
    j::field<&PrintArtworkLayer::custom_frame>("customFrame", j::optional, {}, &kOptionalRectOps),
    j::field<&PrintArtworkLayer::adjustments>("adjustments", j::optional, {}, &kOptionalAdjustmentsOps),
    j::field<&PrintArtworkLayer::overlay>("overlay", j::optional, {}, &kOptionalOverlayOps),
    j::field<&PrintArtworkLayer::border_preset>("borderPreset"),
    j::field<&PrintArtworkLayer::border_size>("borderSize"),
    j::field<&PrintArtworkLayer::text_safe_frame>("textSafeFrame", j::optional, {}, &kOptionalRectOps),
    j::field<&PrintArtworkLayer::scope>("scope", j::required, {}, &kScopeOps),
    j::field<&PrintArtworkLayer::mirror_on_facing_pages>("mirrorOnFacingPages"),
    j::field<&PrintArtworkLayer::apply_to_blank_pages>("applyToBlankPages"));

SORVEL_JSON_RECORD_TABLE(
    PrintFlipbookAnimation, "PrintFlipbookAnimation", j::RecordOptions{},
    j::field<&PrintFlipbookAnimation::preset>("preset"),
    j::field<&PrintFlipbookAnimation::placement>("placement"),
    j::field<&PrintFlipbookAnimation::hide_on_chapter_openers>("hideOnChapterOpeners"),
    j::field<&PrintFlipbookAnimation::hide_on_front_and_back_matter>("hideOnFrontAndBackMatter"));

Result<PrintFlipbookAnimation> read_print_flipbook_animation(j::TextPosition& at) {
  return j::read_text_at<PrintFlipbookAnimation>(at);
}

namespace {
// The print settings' `flipbookAnimation` read from text goes through its reader; null is the holder's.
constexpr j::TypeOps kFlipbookOps = j::type_ops_v<PrintFlipbookAnimation>;
constexpr j::TypeOps kOptionalFlipbookOps =
    j::holder_ops<std::optional<PrintFlipbookAnimation>>(&kFlipbookOps);
[[maybe_unused]] const bool kFlipbookReaderNamed =
    j::read_through(kFlipbookOps, kTextReaders<PrintFlipbookAnimation, &read_print_flipbook_animation>);
// Fills the borrowing slot that the text registration just above left null; handed-over values
// keep to the table.
constexpr j::NamedReaders kFlipbookValueReaders{
    nullptr, &j::borrowed_reader<PrintFlipbookAnimation, &read_print_flipbook_animation_value>, nullptr,
    nullptr};
[[maybe_unused]] const bool kFlipbookValueReaderNamed = j::read_through(kFlipbookOps, kFlipbookValueReaders);
}  // namespace

namespace {
// The print settings' `artworkLayers` goes through its readers, null included, on both roads.
constexpr j::TypeOps kOptionalArtworkLayersOps = j::type_ops_v<std::optional<std::vector<PrintArtworkLayer>>>;
// Handed over, the list is taken element by element; borrowed and from text, read.
using OptionalLayers = std::optional<std::vector<PrintArtworkLayer>>;
// As with `customFonts`, one name covers two overloads, and the pointer's type picks the one for a
// handed-over value.
constexpr Result<OptionalLayers> (*kTakenLayers)(j::Value&&) = &read_optional_artwork_layers_from_value;
constexpr Result<OptionalLayers> (*kBorrowedLayers)(const j::Value&) = &read_optional_artwork_layers_from_value;
// Named for the whole optional, so these readers meet null themselves. The registration at the end
// of the file is made on the type's own description; this set goes to the copy that the
// `artworkLayers` field names.
constexpr j::NamedReaders kArtworkLayersReaders{
    &j::owned_reader<OptionalLayers, kTakenLayers>, &j::borrowed_reader<OptionalLayers, kBorrowedLayers>, nullptr,
    &j::text_reader<OptionalLayers, &read_optional_artwork_layers>};
[[maybe_unused]] const bool kArtworkLayersReadersNamed =
    j::read_through(kOptionalArtworkLayersOps, kArtworkLayersReaders);
}  // namespace

// `bleed`, `artworkLayers` and `flipbookAnimation` bring their own descriptions; `pageSettings`
// relies on the readers registered on the type itself at the end of the file, which it shares with
// the style profile.
SORVEL_JSON_RECORD_TABLE(
    PrintExportSettings, "PrintExportSettings", j::RecordOptions{},
    j::field<&PrintExportSettings::page_settings>("pageSettings"),
    j::field<&PrintExportSettings::include_page_numbers>("includePageNumbers"),
    j::field<&PrintExportSettings::page_number_position>("pageNumberPosition"),
    j::field<&PrintExportSettings::include_running_headers>("includeRunningHeaders"),
    j::field<&PrintExportSettings::include_table_of_contents>("includeTableOfContents", j::defaulted),
    j::field<&PrintExportSettings::running_header_content>("runningHeaderContent"),
    j::field<&PrintExportSettings::running_header_left>("runningHeaderLeft"),
    j::field<&PrintExportSettings::running_header_right>("runningHeaderRight"),
    j::field<&PrintExportSettings::running_header_left_text>("runningHeaderLeftText", j::optional_defaulted),
    j::field<&PrintExportSettings::running_header_right_text>("runningHeaderRightText",
                                                              j::optional_defaulted),
    j::field<&PrintExportSettings::running_header_left_align>("runningHeaderLeftAlign",
                                                              j::optional_defaulted),
    j::field<&PrintExportSettings::running_header_right_align>("runningHeaderRightAlign",
                                                               j::optional_defaulted),
    j::field<&PrintExportSettings::recto_chapter_start>("rectoChapterStart"),
    j::field<&PrintExportSettings::bleed>("bleed", j::optional, {}, &kOptionalBleedOps),
    j::field<&PrintExportSettings::trim_size_name>("trimSizeName"),
    j::field<&PrintExportSettings::paper>("paper"), j::field<&PrintExportSettings::channel>("channel"),
    j::field<&PrintExportSettings::binding>("binding"),
    j::field<&PrintExportSettings::chapter_ornament_disabled>("chapterOrnamentDisabled",
                                                              j::optional_defaulted),
    j::field<&PrintExportSettings::artwork_layers>("artworkLayers", j::optional_defaulted, {},
                                                   &kOptionalArtworkLayersOps),
    j::field<&PrintExportSettings::flipbook_animation>("flipbookAnimation", j::optional_defaulted, {},
                                                       &kOptionalFlipbookOps),
    j::field<&PrintExportSettings::page_objects>("pageObjects", j::defaulted, j::omit_empty));

Result<std::optional<std::vector<EpubTarget>>> read_optional_epub_targets(j::TextPosition& at) {
  // The optional is part of the type that is read, so null gives none here and an empty array
  // gives a list with no targets.
  return j::read_text_at<std::optional<std::vector<EpubTarget>>>(at);
}

namespace {
// `targets` is read from JSON text through its named reader, null included.
constexpr j::TypeOps kOptionalTargetsOps = j::type_ops_v<std::optional<std::vector<EpubTarget>>>;
// Registered for text alone; in a parsed value the list goes by the table and each word by the
// enum's own hook, epub_target_from_value.
[[maybe_unused]] const bool kTargetsReaderNamed = j::read_through(
    kOptionalTargetsOps, kTextReaders<std::optional<std::vector<EpubTarget>>, &read_optional_epub_targets>);
}  // namespace

SORVEL_JSON_RECORD_TABLE(EpubExportSettings, "EpubExportSettings", j::RecordOptions{},
                         j::field<&EpubExportSettings::include_table_of_contents>("includeTableOfContents"),
                         j::field<&EpubExportSettings::cover_image_asset_id>("coverImageAssetId"),
                         j::field<&EpubExportSettings::chapter_ornament_disabled>("chapterOrnamentDisabled",
                                                                                  j::optional_defaulted),
                         j::field<&EpubExportSettings::series_name>("seriesName"),
                         j::field<&EpubExportSettings::series_index>("seriesIndex"),
                         j::field<&EpubExportSettings::targets>("targets", j::optional, {},
                                                                &kOptionalTargetsOps),
                         j::field<&EpubExportSettings::arc>("arc"));

Result<EpubTarget> epub_target_from_name(std::string_view name) {
  auto number = j::variant_number_of_name(sorvel_json_enum_info_EpubTarget, name);
  if (!number) return std::move(number).take_error();
  // The number is the word's place in the enum's word list: kindle 0, apple 1, kobo 2, generic 3.
  // The cast holds as long as the enumerators of EpubTarget stand in that same order, so a new
  // target goes to the same place in both.
  return static_cast<EpubTarget>(*number);
}

namespace {
// The engine's hook takes a plain number, so the typed answer is turned back into one; the error
// for an unknown word passes through unchanged.
Result<std::size_t> target_number_of_name(std::string_view name) {
  auto target = epub_target_from_name(name);
  if (!target) return std::move(target).take_error();
  return static_cast<std::size_t>(target.value());
}
[[maybe_unused]] const bool kTargetWords =
    j::identify_variants_by(sorvel_json_enum_info_EpubTarget, target_number_of_name);
}  // namespace

Result<EpubExportSettings> read_epub_export_settings_2(j::TextPosition& at) {
  return j::read_text_at<EpubExportSettings>(at);
}
Result<EpubExportSettings> read_epub_export_settings_from_value(const j::Value& value) {
  return j::read_value<EpubExportSettings>(value);
}

namespace {
// The book's `epub` goes through the EPUB settings readers, from text and from a parsed value.
constexpr j::TypeOps kEpubSettingsOps = j::type_ops_v<EpubExportSettings>;
[[maybe_unused]] const bool kEpubSettingsReadersNamed = j::read_through(
    kEpubSettingsOps, j::value_and_text_readers_v<EpubExportSettings, &read_epub_export_settings_from_value,
                                                  &read_epub_export_settings_2>);
}  // namespace

Result<PrintExportSettings> read_print_export_settings_from_value_2(const j::Value& value) {
  // An object goes to the keyed reader; an array or a wrong kind goes to the table by type, not
  // through kPrintExportOps, where this function is registered.
  if (value.is_object()) return read_print_export_settings_from_value(value);
  return j::read_value<PrintExportSettings>(value);
}

namespace {
// The export settings' `print` read from a parsed value goes through the print readers; one
// handed over is handed on, so its page and bleed are taken over too.
constexpr j::TypeOps kPrintExportOps = j::type_ops_v<PrintExportSettings>;
constexpr j::NamedReaders kPrintExportReaders{
    &j::owned_reader<PrintExportSettings, &take_print_export_settings_value>,
    &j::borrowed_reader<PrintExportSettings, &read_print_export_settings_from_value_2>, nullptr, nullptr};
[[maybe_unused]] const bool kPrintExportReaderNamed = j::read_through(kPrintExportOps, kPrintExportReaders);
}  // namespace

SORVEL_JSON_RECORD_TABLE(
    ExportSettings, "ExportSettings", j::RecordOptions{},
    j::field<&ExportSettings::include_listening_cues_in_print>("includeListeningCuesInPrint",
                                                               j::optional_defaulted),
    j::field<&ExportSettings::include_listening_cues_in_ebook>("includeListeningCuesInEbook",
                                                               j::optional_defaulted),
    j::field<&ExportSettings::emoji_appearance>("emojiAppearance", j::optional_defaulted),
    j::field<&ExportSettings::epub>("epub", j::required, {}, &kEpubSettingsOps),
    j::field<&ExportSettings::print>("print", j::required, {}, &kPrintExportOps));

SORVEL_JSON_NAMED_TEXT_READER(j::type_ops_v<ExportSettings>, ExportSettings, read_export_settings)

Result<ExportSettings> read_export_settings_from_value(const j::Value& value) {
  // The two names differ by a suffix: the one called here is the keyed reader, and this function
  // is the entry for both forms.
  if (value.is_object()) return read_export_settings_from_value_2(value);
  return j::read_value<ExportSettings>(value);
}

// Starts from what the struct gives itself and sets five members, so a change to the struct's
// other defaults shows up here without an edit.
PrintExportSettings default_print_export_settings() {
  PrintExportSettings s;
  // Aggregate initialisation fills the members in the order the struct declares them, so a change
  // of that order would move these numbers to other measures without an error.
  s.page_settings = PageSettings{5.5f, 8.5f, 0.875f, 0.875f, 0.875f, 0.625f};
  s.include_page_numbers = true;
  s.page_number_position = "bottom_center";
  s.include_running_headers = false;
  s.include_table_of_contents = true;
  return s;
}


// Key tables: each key's field number, or the field count for a key that names none, which
// every reader of the record skips with its value.
SORVEL_JSON_SKIPPING_KEY_TABLE(ExportSettings, export_settings_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(PrintExportSettings, print_export_settings_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(EpubExportSettings, epub_export_settings_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(PageSettings, page_settings_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(PrintArtworkLayer, print_artwork_layer_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(PrintArtworkScope, print_artwork_scope_field_from_key);
// An example of the numbering: `preset` gives 0, `hideOnFrontAndBackMatter` 3, and a key that
// names no field 4, the field count. No count is written out by hand here, unlike the 40 of the
// style profile.
SORVEL_JSON_SKIPPING_KEY_TABLE(PrintFlipbookAnimation, print_flipbook_animation_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TypographySettings, typography_settings_field_from_key);
// Shares its seven keys with TypographySettings, which has ten, so the two functions are not
// interchangeable: `figureStyle` is field 9 there and unknown here, and an unknown key gives 10
// there and 7 here.
SORVEL_JSON_SKIPPING_KEY_TABLE(EbookTypographyOverride, ebook_typography_override_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(HeadingStyleRule, heading_style_rule_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(DropCapSettings, drop_cap_settings_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(PageDecoration, page_decoration_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(PageFurnitureStyle, page_furniture_style_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(BlockStyleRules, block_style_rules_field_from_key);

SORVEL_JSON_NAMED_WRITERS(PageSettings, write_page_settings, write_page_settings_pretty,
                          page_settings_to_value)
SORVEL_JSON_NAMED_WRITERS(DropCapSettings, write_drop_cap_settings, write_drop_cap_settings_pretty,
                          drop_cap_settings_to_value)
SORVEL_JSON_NAMED_WRITERS(BlockStyleRules, write_block_style_rules, write_block_style_rules_pretty,
                          block_style_rules_to_value)
SORVEL_JSON_NAMED_WRITERS(PageDecoration, write_page_decoration, write_page_decoration_pretty,
                          page_decoration_to_value)
SORVEL_JSON_NAMED_WRITERS(StyleProfile, write_style_profile, write_style_profile_pretty,
                          style_profile_to_value)
SORVEL_JSON_NAMED_WRITERS(ChapterDesign, write_chapter_design, write_chapter_design_pretty,
                          chapter_design_to_value)
SORVEL_JSON_NAMED_WRITERS(BleedSettings, write_bleed_settings, write_bleed_settings_pretty,
                          bleed_settings_to_value)
SORVEL_JSON_NAMED_WRITERS(PrintExportSettings, write_print_export_settings, write_print_export_settings,
                          write_print_export_settings)
SORVEL_JSON_NAMED_WRITERS(EpubExportSettings, write_epub_export_settings, write_epub_export_settings,
                          write_epub_export_settings)
SORVEL_JSON_NAMED_WRITERS(ExportSettings, write_export_settings, write_export_settings_pretty,
                          export_settings_to_value)
SORVEL_JSON_NAMED_WRITERS(TypographySettings, write_typography_settings, write_typography_settings,
                          write_typography_settings)
SORVEL_JSON_NAMED_WRITERS(EbookTypographyOverride, write_ebook_typography_override,
                          write_ebook_typography_override, write_ebook_typography_override)
SORVEL_JSON_NAMED_WRITERS(HeadingStyleRule, write_heading_style_rule, write_heading_style_rule,
                          write_heading_style_rule)
SORVEL_JSON_NAMED_WRITERS(FirstParagraphStyle, write_first_paragraph_style, write_first_paragraph_style,
                          write_first_paragraph_style)
SORVEL_JSON_NAMED_WRITERS(PageFurnitureStyle, write_page_furniture_style, write_page_furniture_style,
                          write_page_furniture_style)
SORVEL_JSON_NAMED_WRITERS(CustomFont, write_custom_font, write_custom_font, write_custom_font)
SORVEL_JSON_NAMED_WRITERS(StoryBlocksStyle, write_story_blocks_style, write_story_blocks_style,
                          write_story_blocks_style)
SORVEL_JSON_NAMED_WRITERS(StoryBlocksPreset, write_story_blocks_preset, write_story_blocks_preset,
                          write_story_blocks_preset)

namespace {
// The profile's own descriptions of these records write through the same writers.
[[maybe_unused]] const bool kProfilePartWritersNamed[] = {
    SORVEL_JSON_WRITE_THROUGH(kTypographyOps, TypographySettings, write_typography_settings,
                              write_typography_settings, write_typography_settings),
    SORVEL_JSON_WRITE_THROUGH(kEbookTypographyOps, EbookTypographyOverride, write_ebook_typography_override,
                              write_ebook_typography_override, write_ebook_typography_override),
    SORVEL_JSON_WRITE_THROUGH(kHeadingRuleOps, HeadingStyleRule, write_heading_style_rule,
                              write_heading_style_rule, write_heading_style_rule),
    SORVEL_JSON_WRITE_THROUGH(kFirstParagraphOps, FirstParagraphStyle, write_first_paragraph_style,
                              write_first_paragraph_style, write_first_paragraph_style),
    SORVEL_JSON_WRITE_THROUGH(kPageFurnitureOps, PageFurnitureStyle, write_page_furniture_style,
                              write_page_furniture_style, write_page_furniture_style),
    SORVEL_JSON_WRITE_THROUGH(kCustomFontOps, CustomFont, write_custom_font, write_custom_font,
                              write_custom_font),
    SORVEL_JSON_WRITE_THROUGH(kPresetOps, StoryBlocksPreset, write_story_blocks_preset,
                              write_story_blocks_preset, write_story_blocks_preset),
    SORVEL_JSON_WRITE_THROUGH(kPresentationOps, StoryBlockPresentation, write_story_block_presentation,
                              write_story_block_presentation, write_story_block_presentation)};
}  // namespace

namespace {
// This copy is needed because the readers at the end of the file are registered on
// j::type_ops_v<PageSettings>; a borrowed read through that would call
// deserialize_page_settings_value, which comes back here.
constexpr j::TypeOps kPageSettingsRead = j::type_ops_v<PageSettings>;
Result<PageSettings> read_page_settings_by(const j::Value& in) {
  // The braces give the members a definite value before the engine writes into them. An error
  // returns before `out` is handed on, so a half-filled record is not seen.
  PageSettings out{};
  if (auto r = j::engine::read_value(kPageSettingsRead, &out, in, {}); !r) return std::move(r).take_error();
  return out;
}
}  // namespace

// This reader and the next make the same call: the engine goes by the kind of the value, so
// neither checks that it got an array or an object. deserialize_page_settings_value makes that
// check first.
Result<PageSettings> visit_page_settings(const j::Value& elements) { return read_page_settings_by(elements); }
Result<PageSettings> read_page_settings_from_value(const j::Value& object) {
  return read_page_settings_by(object);
}
Result<PageSettings> deserialize_page_settings_value(const j::Value& value) {
  if (value.is_array()) return visit_page_settings(value);
  if (value.is_object()) return read_page_settings_from_value(value);
  return make_error(j::invalid_type_message(value, "struct PageSettings"));
}

namespace {
constexpr j::NamedReaders kPageSettingsValueReaders{
    &j::owned_reader<PageSettings, &take_page_settings_value>,
    &j::borrowed_reader<PageSettings, &deserialize_page_settings_value>, nullptr, nullptr};
// Registered on the type itself, so the `pageSettings` of a style profile and of the print
// settings both read through these without naming a description.
[[maybe_unused]] const bool kPageSettingsValueReadersNamed =
    j::read_through(j::type_ops_v<PageSettings>, kPageSettingsValueReaders);
}  // namespace

namespace {
// The profile's and the print settings' optional records and lists read through their own readers.
[[maybe_unused]] const bool kDesignListReadersNamed[] = {
    j::read_through(kOptionalEbookTypographyOps,
                    borrowed_entry_v<std::optional<EbookTypographyOverride>,
                                     &deserialize_optional_ebook_typography_override_value>),
    j::read_through(kOptionalPageFurnitureOps,
                    borrowed_entry_v<std::optional<PageFurnitureStyle>,
                                     &deserialize_optional_page_furniture_style_value>),
    j::read_through(kOptionalRectOps, borrowed_entry_v<std::optional<PrintArtworkRect>,
                                                       &deserialize_optional_print_artwork_rect_value>),
    j::read_through(kOptionalBleedOps,
                    borrowed_entry_v<std::optional<BleedSettings>, &deserialize_optional_bleed_settings_value>),
    j::read_through(j::type_ops_v<std::optional<std::vector<PrintArtworkLayer>>>,
                    borrowed_entry_v<std::optional<std::vector<PrintArtworkLayer>>,
                                     &deserialize_optional_print_artwork_layers_value>),
    j::read_through(kHeadingRulesOps, list_readers_v<HeadingStyleRule, &read_heading_style_rules_from_values,
                                                     &read_heading_style_rules_from_values_2>),
    j::read_through(kCustomFontListOps,
                    list_readers_v<CustomFont, &read_custom_fonts_from_values, &read_custom_fonts_from_values_2>),
    j::read_through(kPresetsOps, list_readers_v<StoryBlocksPreset, &read_story_blocks_presets_from_values,
                                                &read_story_blocks_presets_from_values_2>),
    j::read_through(kHeadingRulesOps, text_list_readers_v<HeadingStyleRule, &read_heading_style_rules_text_2>),
    j::read_through(kCustomFontListOps, text_list_readers_v<CustomFont, &read_custom_fonts_text>),
    j::read_through(kPresetsOps, text_list_readers_v<StoryBlocksPreset, &read_story_blocks_presets_text>)};
}  // namespace

}  // namespace sorvel::model
