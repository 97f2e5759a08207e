// The style profile (`StyleProfile`): the named look of a whole book, kept in `styles.json`
// (`profiles`) and in `book.json` (`styleProfiles`), with the records it holds: typography,
// page settings, heading rules, drop caps, first paragraph, page furniture, page decoration,
// custom fonts, block styles and the story-block look. Also the book's chapter designs.
//
// Fields are declared in the order of each record's positional form, which is also the order
// in which keys are written. The field tables live in style.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/story/story.hpp"

namespace sorvel::model {

// Trim size and margins, inches.
struct PageSettings {
  float trim_width_in = 0;
  float trim_height_in = 0;
  float margin_top_in = 0;
  float margin_bottom_in = 0;
  float margin_inside_in = 0;
  float margin_outside_in = 0;
  bool operator==(const PageSettings&) const = default;
};
SORVEL_JSON_RECORD(PageSettings);

struct TypographySettings {
  std::string body_font_family;
  std::string heading_font_family;
  float base_font_size_pt = 0;
  float line_height_multiplier = 0;
  float paragraph_spacing_em = 0;
  float first_line_indent_em = 0;
  bool drop_first_line_indent_after_heading = false;
  std::optional<TextAlignment> body_alignment;
  std::optional<float> small_caps_tracking_em;
  // Free text; the exporters know "oldstyle", "lining", "tabular", "tabular-oldstyle".
  std::optional<std::string> figure_style;
  bool operator==(const TypographySettings&) const = default;
};
SORVEL_JSON_RECORD(TypographySettings);
// A profile's `typography` from the JSON text reader where it stands.
Result<TypographySettings> read_typography_settings_2(json::TextPosition& at);

struct EbookTypographyOverride {
  std::optional<std::string> body_font_family;
  std::optional<std::string> heading_font_family;
  std::optional<float> base_font_size_pt;
  std::optional<float> line_height_multiplier;
  std::optional<float> paragraph_spacing_em;
  std::optional<float> first_line_indent_em;
  std::optional<bool> drop_first_line_indent_after_heading;
  bool operator==(const EbookTypographyOverride&) const = default;
};
SORVEL_JSON_RECORD(EbookTypographyOverride);
// A profile's `ebookTypography` from the JSON text reader where it stands, once its null has been
// taken as none.
Result<EbookTypographyOverride> read_ebook_typography_override_2(json::TextPosition& at);

struct HeadingStyleRule {
  std::uint8_t level = 0;
  float font_size_pt = 0;
  std::string font_weight;  // free text, handed on unchanged
  float spacing_before_em = 0;
  float spacing_after_em = 0;
  std::optional<bool> uppercase;
  std::optional<bool> small_caps;
  std::optional<std::string> text_align;  // free text, not `TextAlignment`
  std::optional<std::string> font_family;
  std::optional<float> tracking_em;
  bool operator==(const HeadingStyleRule&) const = default;
};
SORVEL_JSON_RECORD(HeadingStyleRule);
// Each element of a profile's `headingRules`: from the JSON text reader where it stands, and from a
// parsed object (an array takes the positional form).
Result<HeadingStyleRule> read_heading_style_rule_2(json::TextPosition& at);
Result<HeadingStyleRule> read_heading_style_rule_from_value(const json::Value& value);

struct DropCapSettings {
  bool enabled = false;
  std::uint8_t lines = 0;
  std::optional<std::string> font_family;
  std::optional<std::string> font_color;
  std::string style;  // free text; "dropped" is what imports make
  std::optional<bool> auto_fit_lines;
  std::optional<float> gap_pt;
  bool operator==(const DropCapSettings&) const = default;
};
SORVEL_JSON_RECORD(DropCapSettings);

struct FirstParagraphStyle {
  bool no_indent = false;
  bool small_caps = false;
  bool all_caps_first_line = false;
  bool operator==(const FirstParagraphStyle&) const = default;
};
SORVEL_JSON_RECORD(FirstParagraphStyle);
// A profile's `firstParagraphStyle` from the JSON text reader where it stands, once its null has
// been taken as none.
Result<FirstParagraphStyle> read_first_paragraph_style_2(json::TextPosition& at);

// Page numbers and running heads of a profile; a field that holds none leaves the decision to
// the print export settings.
struct PageFurnitureStyle {
  std::optional<bool> show_page_numbers;
  std::optional<std::string> page_number_position;
  std::optional<std::string> page_number_font_family;
  std::optional<std::string> page_number_numeral_system;
  std::optional<bool> footer_rule;
  std::optional<bool> show_running_headers;
  std::optional<bool> header_rule;
  bool operator==(const PageFurnitureStyle&) const = default;
};
SORVEL_JSON_RECORD(PageFurnitureStyle);

struct CustomFont {
  std::string name;
  std::string asset_id;
  std::string weight;  // exactly "bold" is a bold face
  std::string style;   // exactly "italic" is an italic face
  bool operator==(const CustomFont&) const = default;
};
SORVEL_JSON_RECORD(CustomFont);

// Declared here because a style profile holds it; the book model reads it through this header.
struct BlockStyleRules {
  std::optional<std::uint32_t> version;
  std::optional<std::string> quote;
  std::optional<std::string> epigraph;
  std::optional<std::string> verse;
  std::optional<std::string> letter;
  std::optional<std::string> table;
  bool operator==(const BlockStyleRules&) const = default;
};
SORVEL_JSON_RECORD(BlockStyleRules);

struct StoryBlocksPreset {
  std::string id;
  std::string name;
  StoryBlockPresentation presentation;
  bool operator==(const StoryBlocksPreset&) const = default;
};
SORVEL_JSON_RECORD(StoryBlocksPreset);
// The look of a story-block kind from the JSON text reader where it stands, and from a parsed
// object (an array takes the positional form). The per-kind looks, each preset's look and a block
// identity's look are read through them.
Result<StoryBlockPresentation> read_story_block_presentation(json::TextPosition& at);
Result<StoryBlockPresentation> read_story_block_presentation_from_value_2(const json::Value& value);
// One preset of `presets` from the JSON text reader where it stands; one routine serves text held
// as bytes and as a string.
Result<StoryBlocksPreset> read_story_blocks_preset(json::TextPosition& at);

struct StoryBlocksStyle {
  std::optional<std::string> collection;
  // By story-block kind, in byte order of the kind's name.
  std::optional<std::map<std::string, StoryBlockPresentation>> by_kind;
  std::vector<StoryBlocksPreset> presets;
  bool operator==(const StoryBlocksStyle&) const = default;
};
SORVEL_JSON_RECORD(StoryBlocksStyle);

struct PageDecoration {
  std::optional<std::string> background_asset_id;
  std::optional<float> background_opacity;
  std::optional<std::string> background_fit;
  std::optional<std::string> background_scope;  // "book", "chapter"; anything else: no colour
  std::optional<std::string> background_color;
  std::optional<std::string> background_ink;
  std::string border_style;
  std::optional<std::string> border_asset_id;
  bool operator==(const PageDecoration&) const = default;
};
SORVEL_JSON_RECORD(PageDecoration);

// One part of a chapter heading: x and width in percent of the heading width, y and height in
// em of the heading box.
struct HeadingElementLayout {
  float x = 0;
  float y = 0;
  float width = 0;
  float height_em = 0;
  std::optional<float> font_size_pt;  // present for the elements that carry text
  std::string align = "center";
  bool hidden = false;
  float layer = 0;
  bool operator==(const HeadingElementLayout&) const = default;
};

// The placement of the parts of a chapter heading. Stored normalised: any JSON object is
// accepted and turned into this (defaults, clamps, always the six elements); any other kind
// fails with "chapterHeadingLayout must be an object".
struct ChapterHeadingLayout {
  float height_em = 16;
  std::map<std::string, HeadingElementLayout> elements;
  bool operator==(const ChapterHeadingLayout&) const = default;
};
SORVEL_JSON_CUSTOM(ChapterHeadingLayout);

// The heading-layout conversion: never fails.
ChapterHeadingLayout read_heading_element_height_em(const json::Object& layout);

// The value of `chapterHeadingLayout`: null gives none, an object the layout built from it, and
// anything else fails with "chapterHeadingLayout must be an object". The second takes the value
// over and releases it.
Result<std::optional<ChapterHeadingLayout>> expect_chapter_heading_layout_object(const json::Value& value);
Result<std::optional<ChapterHeadingLayout>> expect_chapter_heading_layout_object_2(json::Value&& value);

struct StyleProfile {
  std::optional<StoryBlocksStyle> story_blocks;
  std::string id;
  std::string name;
  std::string category;
  TypographySettings typography;
  std::optional<EbookTypographyOverride> ebook_typography;
  PageSettings page_settings;
  std::vector<HeadingStyleRule> heading_rules;
  std::string scene_break_glyph;
  bool chapter_start_new_page = false;
  std::optional<bool> chapter_header_own_page;
  std::optional<float> chapter_opener_sink_lines;
  std::optional<bool> chapter_opener_sink_body_only;
  std::optional<DropCapSettings> drop_cap;
  std::optional<std::string> chapter_number_format;
  std::optional<std::string> chapter_title_font_family;
  std::optional<std::string> chapter_number_font_family;
  std::optional<std::string> chapter_title_color;
  std::optional<std::string> chapter_number_color;
  std::optional<ChapterHeadingLayout> chapter_heading_layout;
  std::optional<std::string> chapter_number_align;
  std::optional<std::string> chapter_ornament_id;
  std::optional<std::string> chapter_ornament_asset_id;
  std::optional<std::string> chapter_ornament_color;
  std::optional<float> chapter_ornament_scale;
  std::optional<float> chapter_opener_gap_em;
  std::optional<float> header_image_gap_em;
  std::optional<bool> show_chapter_pov;
  std::optional<std::string> scene_break_ornament_id;
  std::optional<std::string> scene_break_ornament_asset_id;
  std::optional<std::string> scene_break_ornament_color;
  std::optional<float> scene_break_ornament_scale;
  std::optional<FirstParagraphStyle> first_paragraph_style;
  std::optional<PageDecoration> page_decoration;
  std::optional<PageFurnitureStyle> page_furniture;
  std::optional<std::vector<CustomFont>> custom_fonts;
  std::optional<BlockStyleRules> block_styles;
  std::optional<std::string> note_numbering;
  std::optional<std::string> built_in_key;
  std::optional<bool> is_custom;
  bool operator==(const StyleProfile&) const = default;
};
SORVEL_JSON_RECORD(StyleProfile);
// The number of a style profile key's field: storyBlocks 0, id 1, … isCustom 39; any other key is
// other key (40) and is skipped with its value.
std::size_t style_profile_field_from_key(std::string_view key);

// A named chapter design of `book.json` (`chapterDesigns`): `id` and `name` beside the keys of
// its overrides in one object; no positional form.
struct ChapterDesign {
  std::string id;
  std::string name;
  ChapterDesignOverrides overrides;
  bool operator==(const ChapterDesign&) const = default;
};
SORVEL_JSON_RECORD(ChapterDesign);

// Their writers: every writer of these types, a holder's included, writes them through these.
SORVEL_JSON_WRITERS(PageSettings, write_page_settings, write_page_settings_pretty, page_settings_to_value);
SORVEL_JSON_WRITERS(DropCapSettings, write_drop_cap_settings, write_drop_cap_settings_pretty,
                    drop_cap_settings_to_value);
SORVEL_JSON_WRITERS(BlockStyleRules, write_block_style_rules, write_block_style_rules_pretty,
                    block_style_rules_to_value);
SORVEL_JSON_WRITERS(PageDecoration, write_page_decoration, write_page_decoration_pretty,
                    page_decoration_to_value);
SORVEL_JSON_WRITERS(StyleProfile, write_style_profile, write_style_profile_pretty, style_profile_to_value);
SORVEL_JSON_WRITERS(ChapterDesign, write_chapter_design, write_chapter_design_pretty,
                    chapter_design_to_value);
SORVEL_JSON_WRITERS(TypographySettings, write_typography_settings, write_typography_settings,
                    write_typography_settings);
SORVEL_JSON_WRITERS(EbookTypographyOverride, write_ebook_typography_override, write_ebook_typography_override,
                    write_ebook_typography_override);
SORVEL_JSON_WRITERS(HeadingStyleRule, write_heading_style_rule, write_heading_style_rule,
                    write_heading_style_rule);
SORVEL_JSON_WRITERS(FirstParagraphStyle, write_first_paragraph_style, write_first_paragraph_style,
                    write_first_paragraph_style);
SORVEL_JSON_WRITERS(PageFurnitureStyle, write_page_furniture_style, write_page_furniture_style,
                    write_page_furniture_style);
SORVEL_JSON_WRITERS(CustomFont, write_custom_font, write_custom_font, write_custom_font);
SORVEL_JSON_WRITERS(StoryBlocksStyle, write_story_blocks_style, write_story_blocks_style,
                    write_story_blocks_style);
SORVEL_JSON_WRITERS(StoryBlocksPreset, write_story_blocks_preset, write_story_blocks_preset,
                    write_story_blocks_preset);

// A profile's typography from a parsed value; every holder reads it through this.
SORVEL_JSON_VALUE_READER_DECL(TypographySettings, deserialize_typography_settings_value);

// Page settings from a parsed value: an array by position (the six sizes in order), an object
// by its keys; any other value is refused as the wrong type. Every reader of page settings from
// a parsed value goes through deserialize_page_settings_value.
Result<PageSettings> deserialize_page_settings_value(const json::Value& value);
Result<PageSettings> visit_page_settings(const json::Value& elements);
Result<PageSettings> read_page_settings_from_value(const json::Value& object);

}  // namespace sorvel::model
