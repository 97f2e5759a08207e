// Each reads by a copy of its record's description, which carries no named readers: the readers
// registered on the record call these, so reading through the record itself would loop.
#include "model/style/readers/typography_rule_readers.hpp"

#include <utility>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/record_entries.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
template <class T>
constexpr j::TypeOps kKeyedTable = j::type_ops_v<T>;

template <class T>
Result<T> keyed(const j::Value& object) {
  if (!object.is_object()) return make_error(j::invalid_type_message(object, j::record_expectation<T>()));
  return j::read_value_as<T>(kKeyedTable<T>, object);
}

template <class T>
Result<T> taken(j::Value&& value) {
  j::Value held = std::move(value);
  T out{};
  if (auto r = j::engine::take_value(kKeyedTable<T>, &out, held); !r) return std::move(r).take_error();
  return out;
}
}  // namespace

Result<TypographySettings> read_typography_settings_from_value(const j::Value& object) {
  return keyed<TypographySettings>(object);
}
Result<EbookTypographyOverride> read_ebook_typography_override_from_value(const j::Value& object) {
  return keyed<EbookTypographyOverride>(object);
}
Result<EbookTypographyOverride> read_ebook_typography_override_from_value_2(j::Value&& object) {
  if (!object.is_object()) {
    j::Value gone = std::move(object);
    return make_error(j::invalid_type_message(gone, j::record_expectation<EbookTypographyOverride>()));
  }
  return taken<EbookTypographyOverride>(std::move(object));
}
Result<EbookTypographyOverride> take_ebook_typography_override_value(j::Value&& value) {
  if (value.is_object()) return read_ebook_typography_override_from_value_2(std::move(value));
  // An array by position, anything else refused as the record's wrong type.
  return taken<EbookTypographyOverride>(std::move(value));
}
Result<DropCapSettings> read_drop_cap_settings_from_value(const j::Value& object) {
  return keyed<DropCapSettings>(object);
}
Result<FirstParagraphStyle> read_first_paragraph_style_from_value(const j::Value& object) {
  return keyed<FirstParagraphStyle>(object);
}
Result<CustomFont> read_custom_font_from_value_2(const j::Value& object) { return keyed<CustomFont>(object); }

}  // namespace sorvel::model
