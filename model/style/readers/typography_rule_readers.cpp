// The typography records' keyed readers from a parsed value, each by its record's table alone.
#include "model/style/readers/typography_rule_readers.hpp"

#include <utility>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/record_entries.hpp"
#include "json/table_forms.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

Result<TypographySettings> read_typography_settings_from_value(const j::Value& object) {
  return j::table_forms::keyed_form<TypographySettings>(object);
}
Result<EbookTypographyOverride> read_ebook_typography_override_from_value(const j::Value& object) {
  return j::table_forms::keyed_form<EbookTypographyOverride>(object);
}
Result<EbookTypographyOverride> read_ebook_typography_override_from_value_2(j::Value&& object) {
  if (!object.is_object()) {
    // The message is built from the local, as `object` has been moved from; the refused value is
    // released on return, so it is consumed on this path too.
    j::Value gone = std::move(object);
    return make_error(j::invalid_type_message(gone, j::record_expectation<EbookTypographyOverride>()));
  }
  // taken_table_form also takes arrays, as visit_ebook_typography_override shows, so the object
  // check above is what keeps the positional form out of this reader.
  return j::table_forms::taken_table_form<EbookTypographyOverride>(std::move(object));
}
Result<EbookTypographyOverride> visit_ebook_typography_override(j::Value&& elements) {
  // Taken before the check, so the value is gone from the caller whether the read succeeds or
  // fails.
  j::Value held = std::move(elements);
  if (!held.is_array()) {
    return make_error(j::invalid_type_message(held, j::record_expectation<EbookTypographyOverride>()));
  }
  return j::table_forms::taken_table_form<EbookTypographyOverride>(std::move(held));
}
Result<EbookTypographyOverride> take_ebook_typography_override_value(j::Value&& value) {
  // The kind is asked before the move. The positional reader makes its own array check, which is
  // why null or a number needs no branch here.
  if (value.is_object()) return read_ebook_typography_override_from_value_2(std::move(value));
  // An array by position; anything else is refused there as the record's wrong type.
  return visit_ebook_typography_override(std::move(value));
}
Result<DropCapSettings> read_drop_cap_settings_from_value(const j::Value& object) {
  return j::table_forms::keyed_form<DropCapSettings>(object);
}
Result<FirstParagraphStyle> read_first_paragraph_style_from_value(const j::Value& object) {
  return j::table_forms::keyed_form<FirstParagraphStyle>(object);
}
Result<CustomFont> read_custom_font_from_value_2(const j::Value& object) { return j::table_forms::keyed_form<CustomFont>(object); }

}  // namespace sorvel::model
