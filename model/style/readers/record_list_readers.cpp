// Optional records and record lists of the design model read from a parsed value. Each element
// goes to its record's own reader for that form, so a list reads exactly what a field would.
#include "model/style/readers/record_list_readers.hpp"

#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/feature_record_readers.hpp"
#include "model/style/readers/typography_rule_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;
using record_lists::by_table;
using record_lists::deserialize_optional_record_value;
using record_lists::read_each;
using record_lists::take_each;
using record_lists::taken_by_table;

Result<std::optional<EbookTypographyOverride>> deserialize_optional_ebook_typography_override_value(
    const j::Value& value) {
  return deserialize_optional_record_value<EbookTypographyOverride, &read_ebook_typography_override_value>(
      value);
}
Result<std::optional<PageFurnitureStyle>> deserialize_optional_page_furniture_style_value(
    const j::Value& value) {
  return deserialize_optional_record_value<PageFurnitureStyle, &read_page_furniture_style_value>(value);
}
Result<std::optional<PrintArtworkRect>> deserialize_optional_print_artwork_rect_value(const j::Value& value) {
  return deserialize_optional_record_value<PrintArtworkRect, &by_table<PrintArtworkRect>>(value);
}
Result<std::optional<BleedSettings>> deserialize_optional_bleed_settings_value(const j::Value& value) {
  return deserialize_optional_record_value<BleedSettings, &read_bleed_settings_from_value>(value);
}

namespace {
Result<std::vector<PrintArtworkLayer>> read_print_artwork_layer_list(const j::Value& value) {
  if (!value.is_array()) return make_error(j::invalid_type_message(value, "a sequence"));
  return read_each<PrintArtworkLayer, &by_table<PrintArtworkLayer>>(value.as_array());
}
Result<BriefPdfSection> read_brief_pdf_section_element(const j::Value& value) {
  return j::object_or_positional<BriefPdfSection, &read_brief_pdf_section_from_value>(value);
}
}  // namespace

Result<std::optional<std::vector<PrintArtworkLayer>>> deserialize_optional_print_artwork_layers_value(
    const j::Value& value) {
  return deserialize_optional_record_value<std::vector<PrintArtworkLayer>, &read_print_artwork_layer_list>(
      value);
}

Result<std::vector<StyleProfile>> read_style_profiles_from_values(const j::Array& elements) {
  return read_each<StyleProfile, &read_style_profile_from_value_2>(elements);
}
Result<std::vector<StyleProfile>> read_style_profiles_from_values_2(j::Array&& elements) {
  return take_each<StyleProfile, &taken_by_table<StyleProfile>>(std::move(elements));
}
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_from_values(const j::Array& elements) {
  return read_each<HeadingStyleRule, &read_heading_style_rule_from_value>(elements);
}
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_from_values_2(j::Array&& elements) {
  return take_each<HeadingStyleRule, &taken_by_table<HeadingStyleRule>>(std::move(elements));
}
Result<std::vector<CustomFont>> read_custom_fonts_from_values(const j::Array& elements) {
  return read_each<CustomFont, &j::object_or_positional<CustomFont, &read_custom_font_from_value_2>>(
      elements);
}
Result<std::vector<CustomFont>> read_custom_fonts_from_values_2(j::Array&& elements) {
  return take_each<CustomFont, &taken_by_table<CustomFont>>(std::move(elements));
}
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_from_values(const j::Array& elements) {
  return read_each<StoryBlocksPreset, &read_story_blocks_preset_from_value>(elements);
}
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_from_values_2(j::Array&& elements) {
  return take_each<StoryBlocksPreset, &taken_by_table<StoryBlocksPreset>>(std::move(elements));
}
Result<std::vector<ChapterDesign>> read_chapter_designs_from_values(const j::Array& elements) {
  return read_each<ChapterDesign, &read_named_chapter_design_from_value>(elements);
}
Result<std::vector<BriefPdfSection>> read_brief_pdf_sections_from_values(const j::Array& elements) {
  return read_each<BriefPdfSection, &read_brief_pdf_section_element>(elements);
}
Result<std::vector<BriefPdfField>> read_brief_pdf_fields_from_values(const j::Array& elements) {
  return read_each<BriefPdfField, &j::object_or_positional<BriefPdfField, &read_brief_pdf_field_from_value>>(
      elements);
}

}  // namespace sorvel::model
