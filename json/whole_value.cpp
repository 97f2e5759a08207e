/*
 * Finds, or strips, the memory of repeated keys by walking a value through its arrays and objects
 * to any depth.
 */
#include "json/whole_value.hpp"

#include <utility>
#include <vector>

namespace sorvel::json {

bool holds_repeated_keys(const Value& value) {
  if (value.is_array()) {
    for (const Value& element : value.as_array())
      if (holds_repeated_keys(element)) return true;
    return false;
  }
  if (!value.is_object()) return false;
  const Object& object = value.as_object();
  // The object's own record comes first; its members may still hold repeats deeper down.
  if (object.has_repeated_keys()) return true;
  for (const auto& [key, member] : object)
    if (holds_repeated_keys(member)) return true;
  return false;
}

Value without_repeated_keys(const Value& value) {
  if (value.is_array()) {
    Array elements;
    elements.reserve(value.as_array().size());
    for (const Value& element : value.as_array()) elements.push_back(without_repeated_keys(element));
    return Value(std::move(elements));
  }
  if (!value.is_object()) return value;
  std::vector<Member> members;
  members.reserve(value.as_object().size());
  for (const auto& [key, member] : value.as_object())
    members.emplace_back(key, without_repeated_keys(member));
  // from_members, unlike from_parsed_members, records no repeats; the members arrive sorted and
  // unique, so none is moved or dropped.
  return Value(Object::from_members(std::move(members)));
}

}  // namespace sorvel::json
