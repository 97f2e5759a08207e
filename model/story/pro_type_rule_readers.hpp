// The book's paragraph styles from a parsed value: one rule from an object, and the map of
// `proStyles` (each member an object by its keys or an array by position), ordered by key.
#pragma once

#include <map>
#include <string>

#include "json/value.hpp"
#include "model/story/parts.hpp"

namespace sorvel::model {

Result<ProTypeRule> read_pro_type_rule_from_value_2(const json::Value& object);
Result<std::map<std::string, ProTypeRule>> read_pro_type_rule_map_from_value(const json::Value& object);

}  // namespace sorvel::model
