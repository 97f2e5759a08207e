// The named readers of a style profile's design records, an artwork layer's parts and the EPUB
// settings: from JSON text where it stands (`_2`) and from a parsed value (`_from_value`). The
// holders' tables read their fields through them.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/named_readers.hpp"
#include "json/value.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

// A profile's `pageFurniture` read from a parsed value: every key optional, others skipped.
Result<PageFurnitureStyle> read_page_furniture_style_from_value_2(const json::Value& value);
// One element of a profile's `customFonts` read from a parsed value: all four texts required.
Result<CustomFont> read_custom_font_from_value(const json::Value& value);
// A profile's `blockStyles`: every field optional, the positional form as short as it likes.
// One reader for text held as a string and as bytes.
Result<BlockStyleRules> read_block_style_rules_2(json::TextPosition& at);
Result<BlockStyleRules> read_block_style_rules_from_value(const json::Value& value);
// A profile's `pageDecoration`: `borderStyle` required, the positional form of exactly eight.
Result<PageDecoration> read_page_decoration(json::TextPosition& at);
// The value of `pageDecoration`: null (none) or a decoration.
Result<std::optional<PageDecoration>> read_optional_page_decoration(json::TextPosition& at);
Result<PageDecoration> read_page_decoration_from_value_2(const json::Value& value);
// A profile's `storyBlocks` from a parsed value left as it was, and from one handed over.
Result<StoryBlocksStyle> read_story_blocks_style_from_value(const json::Value& value);
Result<StoryBlocksStyle> read_story_blocks_style_from_value_2(json::Value&& value);
// A preset from a parsed value.
Result<StoryBlocksPreset> read_story_blocks_preset_from_value(const json::Value& value);
// The map of `byKind`, from a parsed object left as it was and from one handed over.
Result<std::map<std::string, StoryBlockPresentation>> read_story_block_presentations_by_kind_from_value(
    const json::Value& object);
Result<std::map<std::string, StoryBlockPresentation>> read_story_block_presentations_by_kind_from_value_2(
    json::Value&& object);
// A look handed over: an object by its keys, an array by position.
Result<StoryBlockPresentation> deserialize_story_block_presentation_value(json::Value&& value);

// A style profile read from a parsed value by its keys: left as it was, and handed over (its texts
// and nested values moved, the rest released either way). The object reader of a profile held as
// a parsed value hands the whole object to the first.
Result<StyleProfile> read_style_profile_from_value_2(const json::Value& value);
Result<StyleProfile> read_style_profile_from_value(json::Value&& object);
Result<StyleProfile> read_style_profile_object(const json::Value& object);

// A layer's `customFrame` or `textSafeFrame`.
Result<PrintArtworkRect> read_print_artwork_rect_2(json::TextPosition& at);
// A layer's `scope`: `mode` required.
Result<PrintArtworkScope> read_print_artwork_scope_from_value(const json::Value& value);
// A layer's `overlay`: from JSON text, and from a parsed object (an array takes the positional form).
Result<PrintArtworkOverlay> read_print_artwork_overlay_2(json::TextPosition& at);
Result<PrintArtworkOverlay> read_print_artwork_overlay_from_value(const json::Value& object);
// A layer's `adjustments`.
Result<PrintArtworkAdjustments> read_print_artwork_adjustments_2(json::TextPosition& at);
Result<PrintArtworkAdjustments> read_print_artwork_adjustments_from_value(const json::Value& value);

// The print settings' `flipbookAnimation`: `preset` and `placement` required, the positional
// form of exactly four.
Result<PrintFlipbookAnimation> read_print_flipbook_animation(json::TextPosition& at);

// The book's `exportSettings` from JSON text where the reader stands.
Result<ExportSettings> read_export_settings(json::TextPosition& at);

// The book's `epub` settings: `includeTableOfContents` required.
Result<EpubExportSettings> read_epub_export_settings_2(json::TextPosition& at);
Result<EpubExportSettings> read_epub_export_settings_from_value(const json::Value& value);
// The value of `targets`: null (none) or a list of target words.
Result<std::optional<std::vector<EpubTarget>>> read_optional_epub_targets(json::TextPosition& at);

// A profile's nested records from a parsed array, by position.
Result<TypographySettings> visit_typography_settings_2(const json::Value& elements);
Result<EbookTypographyOverride> visit_ebook_typography_override_2(const json::Value& elements);
Result<DropCapSettings> visit_drop_cap_settings_2(const json::Value& elements);
Result<FirstParagraphStyle> visit_first_paragraph_style_2(const json::Value& elements);
Result<PageDecoration> visit_page_decoration_2(const json::Value& elements);
Result<PageFurnitureStyle> visit_page_furniture_style_2(const json::Value& elements);
Result<StoryBlockPresentation> visit_story_block_presentation_2(const json::Value& elements);
// The same records from a parsed value of either form: an object by its keys, an array by
// position, anything else the record's wrong type.
Result<EbookTypographyOverride> read_ebook_typography_override_value(const json::Value& value);
Result<DropCapSettings> read_drop_cap_settings_value(const json::Value& value);
Result<FirstParagraphStyle> read_first_paragraph_style_value(const json::Value& value);
Result<PageDecoration> read_page_decoration_value(const json::Value& value);
Result<PageFurnitureStyle> read_page_furniture_style_value(const json::Value& value);

// One element of `headingRules` from a parsed object.
Result<HeadingStyleRule> read_heading_style_rule_from_value_2(const json::Value& object);
// A story-block look from a parsed object, and the looks of `byKind` (an object of kind to look,
// each an object or a positional array), ordered by kind.
Result<StoryBlockPresentation> read_story_block_presentation_from_value(const json::Value& object);
Result<std::map<std::string, StoryBlockPresentation>> read_story_block_presentations_by_kind_from_value(
    const json::Value& object);

// Fields that may be null, from JSON text where the value stands (null after blanks is none)
// and from a parsed value.
Result<std::optional<ChapterHeadingLayout>> read_optional_heading_layout(json::TextPosition& at);
Result<std::optional<PageFurnitureStyle>> read_optional_page_furniture(json::TextPosition& at);
Result<std::optional<std::map<std::string, StoryBlockPresentation>>> read_optional_by_kind(
    json::TextPosition& at);
Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers(json::TextPosition& at);
Result<std::optional<std::vector<PrintArtworkLayer>>> read_optional_artwork_layers(json::TextPosition& at);
// The value forms, borrowed or handed over (a handed-over list gives its elements away).
Result<std::optional<std::vector<PrintArtworkLayer>>> read_optional_artwork_layers_from_value(
    const json::Value& value);
Result<std::optional<std::vector<PrintArtworkLayer>>> read_optional_artwork_layers_from_value(
    json::Value&& value);
Result<std::optional<std::vector<CustomFont>>> read_optional_custom_fonts_from_value(
    const json::Value& value);
Result<std::optional<std::vector<CustomFont>>> read_optional_custom_fonts_from_value(json::Value&& value);

// One element of `book.json`'s `styleProfiles` or `styles.json`'s `profiles`, from JSON text.
Result<StyleProfile> read_style_profile_text2(json::TextPosition& at);
// A profile from the JSON reader where it stands; the entry above reads through it.
Result<StyleProfile> read_style_profile(json::TextPosition& at);

// A chapter design: from JSON text, and from a parsed object (`id` and `name` read here, the
// other entries held aside for its overrides). The overrides take the held entries whose keys
// are among `keys`, in order; a key met twice is refused, null is none; the rest are dropped.
Result<ChapterDesign> read_chapter_design(json::TextPosition& at);
Result<ChapterDesign> read_named_chapter_design_from_value(const json::Value& object);
Result<ChapterDesignOverrides> read_flattened_chapter_design_overrides(
    std::vector<std::pair<std::string, json::Value>>& held, std::span<const std::string_view> keys);

}  // namespace sorvel::model
