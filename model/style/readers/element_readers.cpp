// Positional element readers, the consuming keyed reader of a style profile and the record lists
// from JSON text. Each reads by a copy of its record's description, which has no readers of its
// own, so a reader given to the description itself is not called again; the fields inside keep
// theirs.
#include "model/style/readers/element_readers.hpp"

#include <utility>

#include "model/style/readers/design_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
constexpr j::TypeOps kProfileRead = j::type_ops_v<StyleProfile>;
constexpr j::TypeOps kHeadingRuleRead = j::type_ops_v<HeadingStyleRule>;
constexpr j::TypeOps kCustomFontRead = j::type_ops_v<CustomFont>;
constexpr j::TypeOps kPresetRead = j::type_ops_v<StoryBlocksPreset>;
constexpr j::TypeOps kBriefSectionRead = j::type_ops_v<BriefPdfSection>;
constexpr j::TypeOps kBriefFieldRead = j::type_ops_v<BriefPdfField>;
}  // namespace

Result<StyleProfile> visit_style_profile_2(const j::Value& elements) {
  return j::read_value_as<StyleProfile>(kProfileRead, elements);
}
Result<HeadingStyleRule> visit_heading_style_rule_2(const j::Value& elements) {
  return j::read_value_as<HeadingStyleRule>(kHeadingRuleRead, elements);
}
Result<CustomFont> visit_custom_font_2(const j::Value& elements) {
  return j::read_value_as<CustomFont>(kCustomFontRead, elements);
}
Result<StoryBlocksPreset> visit_story_blocks_preset_2(const j::Value& elements) {
  return j::read_value_as<StoryBlocksPreset>(kPresetRead, elements);
}
Result<BriefPdfSection> visit_brief_pdf_section(const j::Value& elements) {
  return j::read_value_as<BriefPdfSection>(kBriefSectionRead, elements);
}
Result<BriefPdfField> visit_brief_pdf_field(const j::Value& elements) {
  return j::read_value_as<BriefPdfField>(kBriefFieldRead, elements);
}

Result<StyleProfile> read_style_profile_from_value_3(j::Value&& object) {
  j::Value held = std::move(object);
  StyleProfile out{};
  if (auto r = j::engine::take_value(kProfileRead, &out, held); !r) return std::move(r).take_error();
  return out;
}

// One element of a list from JSON text, in either form. The two readers of a pair behave alike;
// each list of a pair calls its own.
Result<StyleProfile> visit_style_profile(j::TextPosition& at) { return j::read_text_as<StyleProfile>(kProfileRead, at); }
Result<HeadingStyleRule> read_heading_style_rule(j::TextPosition& at) {
  return j::read_text_as<HeadingStyleRule>(kHeadingRuleRead, at);
}
Result<CustomFont> read_custom_font(j::TextPosition& at) { return j::read_text_as<CustomFont>(kCustomFontRead, at); }
Result<CustomFont> read_custom_font_2(j::TextPosition& at) {
  return j::read_text_as<CustomFont>(kCustomFontRead, at);
}

using record_lists::read_each_text;

Result<std::vector<StyleProfile>> read_style_profiles_text(j::TextPosition& at) {
  return read_each_text<StyleProfile, &visit_style_profile>(at);
}
Result<std::vector<StyleProfile>> read_style_profiles_text_2(j::TextPosition& at) {
  return read_each_text<StyleProfile, &read_style_profile_text2>(at);
}
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_text(j::TextPosition& at) {
  return read_each_text<HeadingStyleRule, &read_heading_style_rule>(at);
}
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_text_2(j::TextPosition& at) {
  return read_each_text<HeadingStyleRule, &read_heading_style_rule_2>(at);
}
Result<std::vector<CustomFont>> read_custom_fonts_text(j::TextPosition& at) {
  return read_each_text<CustomFont, &read_custom_font>(at);
}
Result<std::vector<CustomFont>> read_custom_fonts_text_2(j::TextPosition& at) {
  return read_each_text<CustomFont, &read_custom_font_2>(at);
}
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_text(j::TextPosition& at) {
  return read_each_text<StoryBlocksPreset, &read_story_blocks_preset>(at);
}
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_text_2(j::TextPosition& at) {
  return read_each_text<StoryBlocksPreset, &read_story_blocks_preset>(at);
}
Result<std::vector<CuratedFamily>> read_curated_families_text(j::TextPosition& at) {
  return read_each_text<CuratedFamily, &read_curated_family>(at);
}
Result<std::vector<CuratedFace>> read_curated_faces_text(j::TextPosition& at) {
  return read_each_text<CuratedFace, &read_curated_face>(at);
}
Result<std::vector<GoogleFontEntry>> read_google_font_entries_text(j::TextPosition& at) {
  return read_each_text<GoogleFontEntry, &read_google_font_entry>(at);
}

}  // namespace sorvel::model
