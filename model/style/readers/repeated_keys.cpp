/*
 * Searches a parsed value depth first for an object with a repeated key and stops at the first one
 * found; scalars and empty containers answer false.
 */
#include "model/style/readers/repeated_keys.hpp"

namespace sorvel::model {

bool repeats_a_key(const json::Value& value) {
  if (value.is_array()) {
    for (const json::Value& element : value.as_array())
      if (repeats_a_key(element)) return true;
    return false;
  }
  if (!value.is_object()) return false;
  if (value.as_object().has_repeated_keys()) return true;
  for (const auto& [key, member] : value.as_object())
    if (repeats_a_key(member)) return true;
  return false;
}

}  // namespace sorvel::model
