// Read by a copy of the record's description, which carries no named readers: the readers
// registered on the record itself call this, so reading through them would loop.
#include "model/style/readers/page_furniture_readers.hpp"

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
constexpr j::TypeOps kPageFurnitureTable = j::type_ops_v<PageFurnitureStyle>;
}  // namespace

Result<PageFurnitureStyle> read_page_furniture_style_from_value(const j::Value& object) {
  if (!object.is_object()) return make_error(j::invalid_type_message(object, "struct PageFurnitureStyle"));
  return j::read_value_as<PageFurnitureStyle>(kPageFurnitureTable, object);
}

}  // namespace sorvel::model
