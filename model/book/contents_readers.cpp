// Read by a copy of the record's description, which carries no named readers: the readers
// registered on the record call these, so reading through the record's own would loop.
#include "model/book/contents_readers.hpp"

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/table_forms.hpp"
#include "json/text.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
constexpr j::TypeOps kTocSettingsTable = j::type_ops_v<TocSettings>;
}  // namespace

Result<TocSettings> read_toc_settings_from_value_2(const j::Value& object) {
  return j::table_forms::keyed_form<TocSettings>(object);
}
Result<TocSettings> read_toc_settings_by_table(const j::Value& value) {
  return j::read_value_as<TocSettings>(kTocSettingsTable, value);
}

}  // namespace sorvel::model
