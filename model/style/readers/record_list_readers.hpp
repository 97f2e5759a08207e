// The readers of a design record's optional records and of its lists of records from a parsed
// value, and the roads that make a holder's field read through them.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/named_readers.hpp"
#include "json/table_forms.hpp"
#include "json/text.hpp"
#include "model/style/export_options.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

// An optional record: null is none, an array its positional form, an object its keys; anything
// else is the record's wrong type.
Result<std::optional<EbookTypographyOverride>> deserialize_optional_ebook_typography_override_value(
    const json::Value& value);
Result<std::optional<PageFurnitureStyle>> deserialize_optional_page_furniture_style_value(
    const json::Value& value);
Result<std::optional<PrintArtworkRect>> deserialize_optional_print_artwork_rect_value(
    const json::Value& value);
Result<std::optional<BleedSettings>> deserialize_optional_bleed_settings_value(const json::Value& value);
// Null is none, an array the list (an empty one included); anything else is not a sequence.
Result<std::optional<std::vector<PrintArtworkLayer>>> deserialize_optional_print_artwork_layers_value(
    const json::Value& value);

// A list read element after element, each in either form; the first failing element ends it.
Result<std::vector<StyleProfile>> read_style_profiles_from_values(const json::Array& elements);
Result<std::vector<StyleProfile>> read_style_profiles_from_values_2(json::Array&& elements);
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_from_values(const json::Array& elements);
Result<std::vector<HeadingStyleRule>> read_heading_style_rules_from_values_2(json::Array&& elements);
Result<std::vector<CustomFont>> read_custom_fonts_from_values(const json::Array& elements);
Result<std::vector<CustomFont>> read_custom_fonts_from_values_2(json::Array&& elements);
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_from_values(const json::Array& elements);
Result<std::vector<StoryBlocksPreset>> read_story_blocks_presets_from_values_2(json::Array&& elements);
// Objects only: a chapter design has no positional form.
Result<std::vector<ChapterDesign>> read_chapter_designs_from_values(const json::Array& elements);
Result<std::vector<BriefPdfSection>> read_brief_pdf_sections_from_values(const json::Array& elements);
Result<std::vector<BriefPdfField>> read_brief_pdf_fields_from_values(const json::Array& elements);

namespace record_lists {

// Every element by `Read`, in array order; nothing read survives a failure.
template <class T, Result<T> (*Read)(const json::Value&)>
Result<std::vector<T>> read_each(const json::Array& elements) {
  std::vector<T> list;
  list.reserve(elements.size());
  for (const json::Value& element : elements) {
    auto read = Read(element);
    if (!read) return std::move(read).take_error();
    list.push_back(std::move(read).value());
  }
  return list;
}

// The same for elements handed over: each is released once read.
template <class T, Result<T> (*Take)(json::Value&&)>
Result<std::vector<T>> take_each(json::Array&& elements) {
  json::Array held = std::move(elements);
  std::vector<T> list;
  list.reserve(held.size());
  for (json::Value& element : held) {
    auto read = Take(std::move(element));
    if (!read) return std::move(read).take_error();
    list.push_back(std::move(read).value());
  }
  return list;
}

template <class T>
Result<T> by_table(const json::Value& value) {
  return json::read_value<T>(value);
}
// A handed-over element of a record whose readers are all borrowing: the record's table takes it
// over, moving its texts and lists out, and answers as the borrowed element reader does.
template <class T>
Result<T> taken_record_element(json::Value&& value) {
  return json::table_forms::taken_table_form<T>(std::move(value));
}
// An element handed over, read in either form by its record's own element reader and released
// once read, also on failure.
template <class T, Result<T> (*Element)(const json::Value&)>
Result<T> taken_element(json::Value&& value) {
  const json::Value held = std::move(value);
  return Element(held);
}

// Null is none; anything else is the record's, by `Read`.
template <class T, Result<T> (*Read)(const json::Value&)>
Result<std::optional<T>> deserialize_optional_record_value(const json::Value& value) {
  if (value.is_null()) return std::optional<T>{};
  auto read = Read(value);
  if (!read) return std::move(read).take_error();
  return std::optional<T>(std::move(read).value());
}

// An optional list from a parsed value, borrowed or handed over: null is none, an array the list
// (each element by the list's reader for that road), anything else not a sequence.
template <class T, Result<std::vector<T>> (*Borrowed)(const json::Array&),
          Result<std::vector<T>> (*Taken)(json::Array&&), class V>
Result<std::optional<std::vector<T>>> optional_list_from_value(V&& value) {
  if (value.is_null()) return std::optional<std::vector<T>>{};
  if (!value.is_array()) return make_error(json::invalid_type_message(value, "a sequence"));
  auto list = [&] {
    if constexpr (std::is_const_v<std::remove_reference_t<V>> || std::is_lvalue_reference_v<V>)
      return Borrowed(value.as_array());
    else
      return Taken(std::move(value.as_array()));
  }();
  if (!list) return std::move(list).take_error();
  return std::optional<std::vector<T>>(std::move(list).value());
}

// Whether the value holds a list is the holder's to decide, with the engine's message.
template <class T, Result<std::vector<T>> (*Borrowed)(const json::Array&)>
Result<void> borrowed_list(const json::Value& in, void* out) {
  if (!in.is_array()) return make_error(json::invalid_type_message(in, "a sequence"));
  auto read = Borrowed(in.as_array());
  if (!read) return std::move(read).take_error();
  *static_cast<std::vector<T>*>(out) = std::move(read).value();
  return {};
}
template <class T, Result<std::vector<T>> (*Taken)(json::Array&&)>
Result<void> owned_list(json::Value& in, void* out) {
  if (!in.is_array()) return make_error(json::invalid_type_message(in, "a sequence"));
  auto read = Taken(std::move(in.as_array()));
  if (!read) return std::move(read).take_error();
  *static_cast<std::vector<T>*>(out) = std::move(read).value();
  return {};
}

}  // namespace record_lists

// A list holder's field read through its list readers on the roads of parsed values; the text
// road and the tracked reading stay the table's.
template <class T, Result<std::vector<T>> (*Borrowed)(const json::Array&),
          Result<std::vector<T>> (*Taken)(json::Array&&)>
inline constexpr json::NamedReaders list_readers_v{
    &record_lists::owned_list<T, Taken>, &record_lists::borrowed_list<T, Borrowed>, nullptr, nullptr};
// The same where the list is only borrowed.
template <class T, Result<std::vector<T>> (*Borrowed)(const json::Array&)>
inline constexpr json::NamedReaders borrowed_list_readers_v{
    nullptr, &record_lists::borrowed_list<T, Borrowed>, nullptr, nullptr};
// An optional record's field read through its entry when the value is borrowed.
template <class T, Result<T> (*Read)(const json::Value&)>
inline constexpr json::NamedReaders borrowed_entry_v{nullptr, &json::borrowed_reader<T, Read>, nullptr,
                                                     nullptr};

}  // namespace sorvel::model
