// The value of the object member a reader stands at, given to a reader of the next value at most
// once: a second taking finds nothing.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/text.hpp"
#include "json/value.hpp"

namespace sorvel::json {

class PendingValue {
 public:
  explicit PendingValue(const Value& value) : value_(&value) {}
  PendingValue() = default;

  // The pending value, or null when it was taken already or there was none.
  const Value* take() {
    const Value* out = value_;
    value_ = nullptr;
    return out;
  }

 private:
  const Value* value_ = nullptr;
};

// The pending value as an enumeration without data: a string names the variant; an object must
// hold exactly one member, whose key names it and whose value goes with it; `FromName(name,
// value)` judges the name and the value beside it.
template <class E, Result<E> (*FromName)(std::string_view, const Value&)>
Result<E> next_variant_value(PendingValue& pending) {
  const Value* value = pending.take();
  if (value == nullptr) return make_error("value is missing");
  if (value->is_string()) return FromName(value->as_string(), Value());
  if (!value->is_object())
    return make_error("invalid type: " + describe_value(*value) + ", expected string or map");
  const Object& members = value->as_object();
  if (members.size() != 1) return make_error("invalid value: map, expected map with a single key");
  const auto& member = *members.begin();
  return FromName(member.first, member.second);
}

}  // namespace sorvel::json
