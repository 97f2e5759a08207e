// A profile's `pageFurniture` read by its keys from a parsed object left as it was; the
// profile's entry for the field hands objects to it.
#pragma once

#include "json/value.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

Result<PageFurnitureStyle> read_page_furniture_style_from_value(const json::Value& object);

}  // namespace sorvel::model
