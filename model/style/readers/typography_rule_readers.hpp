// The keyed readers of a profile's type records (typography, its e-book values, the drop cap and
// the first paragraph) and of one element of `customFonts`, from a parsed object. The records'
// entries hand objects to these and arrays to the positional readers.
#pragma once

#include "json/value.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

Result<TypographySettings> read_typography_settings_from_value(const json::Value& object);
// The e-book values from an object left as it was, and from one handed over (its texts moved).
Result<EbookTypographyOverride> read_ebook_typography_override_from_value(const json::Value& object);
Result<EbookTypographyOverride> read_ebook_typography_override_from_value_2(json::Value&& object);
// The e-book values by position from an array handed over (its texts moved).
Result<EbookTypographyOverride> visit_ebook_typography_override(json::Value&& elements);
// The e-book values handed over in either form: an object by its keys, an array by position.
Result<EbookTypographyOverride> take_ebook_typography_override_value(json::Value&& value);
Result<DropCapSettings> read_drop_cap_settings_from_value(const json::Value& object);
Result<FirstParagraphStyle> read_first_paragraph_style_from_value(const json::Value& object);
Result<CustomFont> read_custom_font_from_value_2(const json::Value& object);

}  // namespace sorvel::model
