// The positional readers of the elements of the design model's record lists, the consuming keyed
// reader of a style profile, and the record lists read straight from JSON text.
#pragma once

#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/style/export_options.hpp"
#include "model/style/feature_records.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

// One element of a list given as a parsed array, read by position from the borrowed elements.
Result<StyleProfile> visit_style_profile_2(const json::Value& elements);
Result<HeadingStyleRule> visit_heading_style_rule_2(const json::Value& elements);
Result<CustomFont> visit_custom_font_2(const json::Value& elements);
Result<StoryBlocksPreset> visit_story_blocks_preset_2(const json::Value& elements);
Result<BriefPdfSection> visit_brief_pdf_section(const json::Value& elements);
Result<BriefPdfField> visit_brief_pdf_field(const json::Value& elements);

// A style profile from a parsed object handed over; the object is released either way.
Result<StyleProfile> read_style_profile_from_value_3(json::Value&& object);

// One element of a list from JSON text at the reader's position, an object by its keys or an
// array by position.
Result<StyleProfile> visit_style_profile(json::TextPosition& at);
Result<HeadingStyleRule> read_heading_style_rule(json::TextPosition& at);
Result<CustomFont> read_custom_font(json::TextPosition& at);
Result<CustomFont> read_custom_font_2(json::TextPosition& at);

// Lists from JSON text, the reader standing just inside the opening bracket: the elements in
// order up to and past the closing one, each in either form; the first failing element ends
// the read. The two members of a pair read alike, each through its own element reader.
Result<std::vector<StyleProfile>> read_style_profiles_text(json::TextPosition& at);
Result<std::vector<StyleProfile>> read_style_profiles_text_2(json::TextPosition& at);
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_text(json::TextPosition& at);
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_text_2(json::TextPosition& at);
Result<std::vector<CustomFont>> read_custom_fonts_text(json::TextPosition& at);
Result<std::vector<CustomFont>> read_custom_fonts_text_2(json::TextPosition& at);
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_text(json::TextPosition& at);
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_text_2(json::TextPosition& at);
Result<std::vector<CuratedFamily>> read_curated_families_text(json::TextPosition& at);
Result<std::vector<CuratedFace>> read_curated_faces_text(json::TextPosition& at);
Result<std::vector<GoogleFontEntry>> read_google_font_entries_text(json::TextPosition& at);

namespace record_lists {

// The elements after the opening bracket, each by `ReadOne`; the closing bracket is passed.
template <class T, Result<T> (*ReadOne)(json::TextPosition&)>
Result<std::vector<T>> read_each_text(json::TextPosition& at) {
  json::TextCursor cursor(at);
  std::vector<T> list;
  bool first = true;
  while (true) {
    Result<bool> more = json::next_text_element(cursor, first);
    if (!more) return std::move(more).take_error();
    if (!more.value()) return list;
    Result<T> one = ReadOne(at);
    if (!one) return std::move(one).take_error();
    list.push_back(std::move(one).value());
  }
}

// A list holder's text road: the opening bracket (else not a sequence), then the member.
template <class T, Result<std::vector<T>> (*Inside)(json::TextPosition&)>
Result<void> text_list(json::TextPosition& at, void* out) {
  json::TextCursor cursor(at);
  if (Result<void> open = json::open_text_list(cursor); !open) return open;
  auto read = Inside(at);
  if (!read) return std::move(read).take_error();
  *static_cast<std::vector<T>*>(out) = std::move(read).value();
  return {};
}

}  // namespace record_lists

// A list holder's field read from JSON text through its text list reader; the other roads are
// left to what the holder has.
template <class T, Result<std::vector<T>> (*Inside)(json::TextPosition&)>
inline constexpr json::NamedReaders text_list_readers_v{nullptr, nullptr, nullptr,
                                                        &record_lists::text_list<T, Inside>};

}  // namespace sorvel::model
