// The named readers of a style profile's parts and of chapter designs: the positional readers of
// its nested records from a parsed array, the keyed readers from a parsed object, the fields that
// may be null, and the chapter design read from a parsed object. The tables in style.cpp read
// their fields through them.
#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error_texts.hpp"
#include "json/named_readers.hpp"
#include "json/record_entries.hpp"
#include "json/table_forms.hpp"
#include "json/text.hpp"
#include "json/text_object.hpp"
#include "model/style/readers/artwork_layer_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "model/style/readers/typography_rule_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
using j::table_forms::keyed_form;
using j::table_forms::positional_form;
}  // namespace

// ---- positional readers --------------------------------------------------------------------------

Result<TypographySettings> visit_typography_settings_2(const j::Value& elements) {
  // Elements are matched to fields by their place in the record's table, so reordering that table
  // changes what an existing array means.
  return positional_form<TypographySettings>(elements);
}
Result<EbookTypographyOverride> visit_ebook_typography_override_2(const j::Value& elements) {
  return positional_form<EbookTypographyOverride>(elements);
}
Result<DropCapSettings> visit_drop_cap_settings_2(const j::Value& elements) {
  return positional_form<DropCapSettings>(elements);
}
Result<FirstParagraphStyle> visit_first_paragraph_style_2(const j::Value& elements) {
  return positional_form<FirstParagraphStyle>(elements);
}
Result<PageDecoration> visit_page_decoration_2(const j::Value& elements) {
  return positional_form<PageDecoration>(elements);
}
Result<PageFurnitureStyle> visit_page_furniture_style_2(const j::Value& elements) {
  return positional_form<PageFurnitureStyle>(elements);
}
// Besides serving as a positional reader like the others, this one is called directly by the
// `byKind` reader below for looks written as arrays.
Result<StoryBlockPresentation> visit_story_block_presentation_2(const j::Value& elements) {
  return positional_form<StoryBlockPresentation>(elements);
}

// ---- keyed readers and entries -----------------------------------------------------------------

Result<TypographySettings> deserialize_typography_settings_value(const j::Value& value) {
  // The value's kind chooses the reader: an object goes to the keyed one, an array to the
  // positional one, and anything else is refused as the record's wrong type. The entries below
  // follow the same pattern.
  return j::deserialize_record_value_by<TypographySettings, &read_typography_settings_from_value,
                                        &visit_typography_settings_2>(value);
}
Result<EbookTypographyOverride> read_ebook_typography_override_value(const j::Value& value) {
  return j::deserialize_record_value_by<EbookTypographyOverride, &read_ebook_typography_override_from_value,
                                        &visit_ebook_typography_override_2>(value);
}
Result<DropCapSettings> read_drop_cap_settings_value(const j::Value& value) {
  return j::deserialize_record_value_by<DropCapSettings, &read_drop_cap_settings_from_value,
                                        &visit_drop_cap_settings_2>(value);
}
Result<FirstParagraphStyle> read_first_paragraph_style_value(const j::Value& value) {
  return j::deserialize_record_value_by<FirstParagraphStyle, &read_first_paragraph_style_from_value,
                                        &visit_first_paragraph_style_2>(value);
}
// The keyed reader comes first and the positional one second. Both have the same signature, so the
// compiler would not notice if they were swapped.
Result<PageDecoration> read_page_decoration_value(const j::Value& value) {
  return j::deserialize_record_value_by<PageDecoration, &read_page_decoration_from_value_2,
                                        &visit_page_decoration_2>(value);
}
Result<PageFurnitureStyle> read_page_furniture_style_value(const j::Value& value) {
  return j::deserialize_record_value_by<PageFurnitureStyle, &read_page_furniture_style_from_value_2,
                                        &visit_page_furniture_style_2>(value);
}

Result<HeadingStyleRule> read_heading_style_rule_from_value_2(const j::Value& object) {
  return keyed_form<HeadingStyleRule>(object);
}

// Objects only; a caller that may hold an array has to test for it first, as the `byKind` reader
// does.
Result<StoryBlockPresentation> read_story_block_presentation_from_value(const j::Value& object) {
  return keyed_form<StoryBlockPresentation>(object);
}

Result<std::map<std::string, StoryBlockPresentation>> read_story_block_presentations_by_kind_from_value(
    const j::Value& object) {
  // Null is refused here too, so a caller for whom null means no map must deal with it before
  // calling.
  if (!object.is_object()) return make_error(j::invalid_type_message(object, "a map"));
  std::map<std::string, StoryBlockPresentation> by_kind;
  for (const auto& [kind, look] : object.as_object()) {
    // Each look is judged by its own kind. With `{"a": {}, "b": [], "c": 3}`, `a` is read by its
    // keys, `b` by position, and `c` is refused with the record's wrong type. The last arm is
    // spelled out as a `Result` so that all three arms share one type.
    Result<StoryBlockPresentation> read =
        look.is_object()  ? read_story_block_presentation_from_value(look)
        : look.is_array() ? visit_story_block_presentation_2(look)
                          : Result<StoryBlockPresentation>(
                                make_error(j::invalid_type_message(look, "struct StoryBlockPresentation")));
    // One bad look fails the whole map; the looks already read are dropped with it.
    if (!read) return std::move(read).take_error();
    // The map sorts by kind, so the order of the source object is not kept. Were a kind to come
    // twice, the later look would replace the earlier.
    by_kind.insert_or_assign(kind, std::move(read).value());
  }
  return by_kind;
}

// ---- fields that may be null ---------------------------------------------------------------------

Result<std::optional<ChapterHeadingLayout>> read_optional_heading_layout(j::TextPosition& at) {
  // The layout's own reading takes the whole value before it judges its kind.
  return j::read_optional_text<ChapterHeadingLayout, &j::read_text_at<ChapterHeadingLayout>>(at);
}
// Null and `{}` give different results: null is an empty optional, while `{}` is a furniture
// record that is present with none of its keys given, since all of them are optional.
Result<std::optional<PageFurnitureStyle>> read_optional_page_furniture(j::TextPosition& at) {
  return j::read_optional_text<PageFurnitureStyle, &j::read_text_at<PageFurnitureStyle>>(at);
}

// The list reader is reached only for a value other than null, so it need not know about null
// itself.
Result<std::optional<std::vector<PrintArtworkLayer>>> read_optional_artwork_layers(j::TextPosition& at) {
  return j::read_optional_text<std::vector<PrintArtworkLayer>, &read_print_artwork_layers>(at);
}
// A named value binds to this overload and keeps its contents. To have the list consumed, the
// caller must pass an rvalue, which selects the overload below.
Result<std::optional<std::vector<PrintArtworkLayer>>> read_optional_artwork_layers_from_value(
    const j::Value& value) {
  return deserialize_optional_print_artwork_layers_value(value);
}
Result<std::optional<std::vector<PrintArtworkLayer>>> read_optional_artwork_layers_from_value(j::Value&& value) {
  // Handed over, each layer is taken from the list and released once read.
  return record_lists::optional_list_from_value<PrintArtworkLayer, &read_print_artwork_layers_from_values,
                                                &read_print_artwork_layers_from_values_2>(std::move(value));
}
// Each font by the list's reader, which sends it to its keyed or positional reader.
Result<std::optional<std::vector<CustomFont>>> read_optional_custom_fonts_from_value(const j::Value& value) {
  return record_lists::optional_list_from_value<CustomFont, &read_custom_fonts_from_values,
                                                &read_custom_fonts_from_values_2>(value);
}
// Both overloads name the same two list readers and differ only in how they pass the value on.
// `value` is an lvalue inside this body, so without `std::move` the list would be passed as a
// borrowed one.
Result<std::optional<std::vector<CustomFont>>> read_optional_custom_fonts_from_value(j::Value&& value) {
  return record_lists::optional_list_from_value<CustomFont, &read_custom_fonts_from_values,
                                                &read_custom_fonts_from_values_2>(std::move(value));
}

// ---- style profile from JSON text ---------------------------------------------------------------

Result<StyleProfile> read_style_profile(j::TextPosition& at) { return j::read_text_at<StyleProfile>(at); }
// `read_style_profiles_text_2` takes the address of this function as its element reader, so its
// signature has to stay that of an element reader.
Result<StyleProfile> read_style_profile_text2(j::TextPosition& at) { return read_style_profile(at); }

// ---- chapter designs -----------------------------------------------------------------------------

Result<ChapterDesignOverrides> read_flattened_chapter_design_overrides(
    std::vector<std::pair<std::string, j::Value>>& held, std::span<const std::string_view> keys) {
  // The values taken are moved out of `held`, so the caller must not use them after this call.
  ChapterDesignOverrides overrides;
  // Repeats are tracked by flags and not by whether the field is filled, because null leaves the
  // field empty: `style` given as null and then again as an object must still count as a repeat.
  bool style_set = false;
  bool chapter_set = false;
  for (auto& [key, value] : held) {
    // Entries outside `keys` are dropped without an error, even when they are repeated.
    if (std::find(keys.begin(), keys.end(), std::string_view(key)) == keys.end()) continue;
    // Every accepted key other than `style` lands in `chapter`, so `keys` may hold no names but
    // these two. A new override needs its own flag and field here.
    const bool is_style = key == "style";
    bool& set = is_style ? style_set : chapter_set;
    // Tested before the value is touched, so a repeat is reported whatever its value is.
    if (set) return make_error(j::duplicate_field(key));
    set = true;
    std::optional<j::Value>& field = is_style ? overrides.style : overrides.chapter;
    if (value.is_null()) {
      field.reset();
    } else {
      field = std::move(value);
    }
  }
  return overrides;
}

// Reads a borrowed object: texts and held values are copied, and `object` is unchanged afterwards.
Result<ChapterDesign> read_named_chapter_design_from_value(const j::Value& object) {
  if (!object.is_object()) return make_error(j::invalid_type_message(object, "struct ChapterDesign"));
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::vector<std::pair<std::string, j::Value>> held;
  for (const auto& [key, value] : object.as_object()) {
    if (key == "id" || key == "name") {
      // Null counts as a wrong type here and not as a missing field. The error ends the read at
      // once, before missing fields or the overrides are considered.
      if (!value.is_string()) return make_error(j::invalid_type_message(value, "a string"));
      (key == "id" ? id : name) = value.as_string();
    } else {
      // Unknown keys are held as well; the overrides reader sorts them out. The value must be a
      // copy, since that reader moves from the list.
      held.emplace_back(key, value);
    }
  }
  // Presence is what counts, so an empty text passes. When both fields are missing, `id` is the
  // one reported.
  if (!id) return make_error(j::missing_field("id"));
  if (!name) return make_error(j::missing_field("name"));
  static constexpr std::string_view kOverrideKeys[] = {"style", "chapter"};
  auto overrides = read_flattened_chapter_design_overrides(held, kOverrideKeys);
  if (!overrides) return std::move(overrides).take_error();
  return ChapterDesign{std::move(*id), std::move(*name), std::move(overrides).value()};
}

// From JSON text: a repeated `id` or `name` is refused where it is met; the overrides, the
// missing fields and a repeated `style` or `chapter` only once the object has been read whole,
// each placed after its closing brace.
Result<ChapterDesign> read_chapter_design(j::TextPosition& at) {
  if (auto begun = j::begin_text_object(at, "struct ChapterDesign"); !begun) return std::move(begun).take_error();
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::vector<std::pair<std::string, j::Value>> held;
  bool first = true;
  for (;;) {
    // There are three outcomes: an error, an empty optional once the object has ended, or the next
    // key. Hence `*key` tests for the end and `**key` is the text.
    auto key = j::next_text_object_key(at, first);
    if (!key) return std::move(key).take_error();
    if (!*key) break;
    if (**key == "id" || **key == "name") {
      std::optional<std::string>& field = **key == "id" ? id : name;
      // Refused before the second value is read: `{"id": "a", "id": 5}` reports the repeated
      // field, not the number.
      if (field) return j::text_error_after_blanks(at, j::duplicate_field(**key));
      std::string text;
      if (auto r = j::read_text_member_as(at, j::type_ops_v<std::string>, &text); !r)
        return std::move(r).take_error();
      field = std::move(text);
      continue;
    }
    // The value is buffered under any other key, because the overrides are judged only after the
    // whole object is read. Text that cannot be read fails here even under a key that is later
    // dropped.
    auto value = j::hold_text_member(at);
    if (!value) return std::move(value).take_error();
    held.emplace_back(std::move(**key), std::move(value).value());
  }
  // This comes before the overrides are looked at, so `{"style": 1, "style": 2}` reports the
  // missing `id` and not the repeated `style`.
  if (!id) return j::text_error_here(at, j::missing_field("id"));
  if (!name) return j::text_error_here(at, j::missing_field("name"));
  static constexpr std::string_view kOverrideKeys[] = {"style", "chapter"};
  // The values the overrides take are kept as a record keeps any value read from buffered
  // content: objects by key, a repeated key's last value, no number out of range. Up to the first
  // repeat only, which the overrides refuse before its value is looked at.
  bool style_seen = false;
  bool chapter_seen = false;
  // Replaces each held value in place with its kept form. The entries keep their keys and order,
  // which the overrides reader relies on to find the same first repeat.
  for (auto& [key, value] : held) {
    if (key != "style" && key != "chapter") continue;
    bool& seen = key == "style" ? style_seen : chapter_seen;
    // With the keys `style`, `style`, `chapter`, only the first value is converted. `chapter`
    // stays as buffered, which does not matter because the overrides reader stops at the second
    // `style`.
    if (seen) break;
    seen = true;
    // Read as an optional so that null is accepted and comes back empty.
    auto kept = j::take_content_as<std::optional<j::Value>>(j::type_ops_v<std::optional<j::Value>>,
                                                            std::move(value));
    // The text has already been passed, so the error is placed where the reader now stands, after
    // the object.
    if (!kept) return j::text_error_here(at, kept.error());
    // An empty result is stored as a default value, not removed, so the entry still counts when
    // the overrides reader looks for repeats.
    value = std::move(*kept).value_or(j::Value());
  }
  auto overrides = read_flattened_chapter_design_overrides(held, kOverrideKeys);
  // The overrides reader knows nothing of the text, so the position is added to its error here.
  // The parsed-value reader passes the same error on as it is.
  if (!overrides) return j::text_error_here(at, overrides.error());
  return ChapterDesign{std::move(*id), std::move(*name), std::move(overrides).value()};
}

}  // namespace sorvel::model
