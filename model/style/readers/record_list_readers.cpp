// Optional records and record lists of the design model read from a parsed value. Each element
// goes to its record's own reader for that form, so a list reads exactly what a field would.
#include "model/style/readers/record_list_readers.hpp"

#include "model/style/readers/artwork_layer_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/element_readers.hpp"
#include "model/style/readers/feature_record_readers.hpp"
#include "model/style/readers/typography_rule_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;
using record_lists::by_table;
using record_lists::deserialize_optional_record_value;
using record_lists::read_each;
using record_lists::take_each;
using record_lists::taken_element;

// Null answers as success with an empty optional, while a reader's error is passed on as an error,
// so a caller checks the Result first and the optional after it. A record that is present but
// malformed is not reported as none.
Result<std::optional<EbookTypographyOverride>> deserialize_optional_ebook_typography_override_value(
    const j::Value& value) {
  return deserialize_optional_record_value<EbookTypographyOverride, &read_ebook_typography_override_value>(
      value);
}
Result<std::optional<PageFurnitureStyle>> deserialize_optional_page_furniture_style_value(
    const j::Value& value) {
  return deserialize_optional_record_value<PageFurnitureStyle, &read_page_furniture_style_value>(value);
}
// The same entry reads a borrowed rect among a layer's parts in style.cpp, so `customFrame` and
// `textSafeFrame` accept the same forms whether the optional or the rect inside it is read.
Result<std::optional<PrintArtworkRect>> deserialize_optional_print_artwork_rect_value(const j::Value& value) {
  return deserialize_optional_record_value<PrintArtworkRect, &read_print_artwork_rect_entry>(value);
}
// read_bleed_settings_from_value takes the value whole and lets the record table judge its form,
// so no check for an object or an array is needed here.
Result<std::optional<BleedSettings>> deserialize_optional_bleed_settings_value(const j::Value& value) {
  return deserialize_optional_record_value<BleedSettings, &read_bleed_settings_from_value>(value);
}

namespace {
// An element of a list: an object by the record's keyed reader, an array by its positional one,
// anything else the record's wrong type.
template <class T, Result<T> (*Keyed)(const j::Value&), Result<T> (*Positional)(const j::Value&)>
Result<T> either_form(const j::Value& value, std::string_view expected) {
  // The value's kind picks the reader, not trial and error: an object with a bad field fails with
  // the keyed reader's error and is not tried again by position.
  if (value.is_object()) return Keyed(value);
  if (value.is_array()) return Positional(value);
  // Null lands here too. Inside a list there is no none, so `[null]` fails as the wrong type,
  // while a null handed to the optional readers above is a valid absence.
  return make_error(j::invalid_type_message(value, expected));
}
Result<StyleProfile> style_profile_element(const j::Value& value) {
  return either_form<StyleProfile, &read_style_profile_from_value_2, &visit_style_profile_2>(
      value, "struct StyleProfile");
}
Result<HeadingStyleRule> heading_style_rule_element(const j::Value& value) {
  return either_form<HeadingStyleRule, &read_heading_style_rule_from_value_2, &visit_heading_style_rule_2>(
      value, "struct HeadingStyleRule");
}
Result<CustomFont> custom_font_element(const j::Value& value) {
  return either_form<CustomFont, &read_custom_font_from_value_2, &visit_custom_font_2>(value, "struct CustomFont");
}
Result<StoryBlocksPreset> story_blocks_preset_element(const j::Value& value) {
  return either_form<StoryBlocksPreset, &read_story_blocks_preset_from_value, &visit_story_blocks_preset_2>(
      value, "struct StoryBlocksPreset");
}
Result<BriefPdfSection> read_brief_pdf_section_element(const j::Value& value) {
  return either_form<BriefPdfSection, &read_brief_pdf_section_from_value, &visit_brief_pdf_section>(
      value, "struct BriefPdfSection");
}
Result<BriefPdfField> brief_pdf_field_element(const j::Value& value) {
  return either_form<BriefPdfField, &read_brief_pdf_field_from_value, &visit_brief_pdf_field>(value,
                                                                                     "struct BriefPdfField");
}
// A profile handed over: an object by the consuming keyed reader, anything else as a borrowed
// element (an array by position), released once read.
Result<StyleProfile> taken_style_profile_element(j::Value&& value) {
  if (value.is_object()) return read_style_profile_from_value_3(std::move(value));
  // The object case is gone by now, so style_profile_element can reach just its array branch or
  // its wrong-type error.
  return taken_element<StyleProfile, &style_profile_element>(std::move(value));
}
}  // namespace

// `value` is a const reference, so optional_list_from_value picks its borrowing branch at compile
// time; the consuming list reader fills the template's parameter and is not called from here.
Result<std::optional<std::vector<PrintArtworkLayer>>> deserialize_optional_print_artwork_layers_value(
    const j::Value& value) {
  return record_lists::optional_list_from_value<PrintArtworkLayer, &read_print_artwork_layers_from_values,
                                                &read_print_artwork_layers_from_values_2>(value);
}

Result<std::vector<StyleProfile>> read_style_profiles_from_values(const j::Array& elements) {
  return read_each<StyleProfile, &style_profile_element>(elements);
}
// The array is moved into take_each before the first element is read, so a failure at the second
// of three elements still leaves the caller's array moved from; there is no going back to the
// borrowing reader.
Result<std::vector<StyleProfile>> read_style_profiles_from_values_2(j::Array&& elements) {
  return take_each<StyleProfile, &taken_style_profile_element>(std::move(elements));
}
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_from_values(const j::Array& elements) {
  return read_each<HeadingStyleRule, &heading_style_rule_element>(elements);
}
// Handed-over rules skip heading_style_rule_element and go to the record's table, which can move
// texts out of them. Both roads have to accept the same forms, or a list would read differently by
// how it was passed.
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_from_values_2(j::Array&& elements) {
  return take_each<HeadingStyleRule, &record_lists::taken_record_element<HeadingStyleRule>>(
      std::move(elements));
}
Result<std::vector<CustomFont>> read_custom_fonts_from_values(const j::Array& elements) {
  return read_each<CustomFont, &custom_font_element>(elements);
}
Result<std::vector<CustomFont>> read_custom_fonts_from_values_2(j::Array&& elements) {
  return take_each<CustomFont, &record_lists::taken_record_element<CustomFont>>(std::move(elements));
}
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_from_values(const j::Array& elements) {
  return read_each<StoryBlocksPreset, &story_blocks_preset_element>(elements);
}
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_from_values_2(j::Array&& elements) {
  return take_each<StoryBlocksPreset, &record_lists::taken_record_element<StoryBlocksPreset>>(
      std::move(elements));
}
// The named reader is passed as it is, without either_form, so an array element is left to that
// reader to refuse.
Result<std::vector<ChapterDesign>> read_chapter_designs_from_values(const j::Array& elements) {
  return read_each<ChapterDesign, &read_named_chapter_design_from_value>(elements);
}
Result<std::vector<BriefPdfSection>> read_brief_pdf_sections_from_values(const j::Array& elements) {
  return read_each<BriefPdfSection, &read_brief_pdf_section_element>(elements);
}
Result<std::vector<BriefPdfField>> read_brief_pdf_fields_from_values(const j::Array& elements) {
  return read_each<BriefPdfField, &brief_pdf_field_element>(elements);
}

}  // namespace sorvel::model
