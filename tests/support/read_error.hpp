// The outcome of reading a record from JSON text, and a record's positional form, for tables of
// cases.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::test_support {

// "" when the text reads, else the reader's message (with its line and column).
template <class T>
std::string read_error(std::string_view text) {
  auto r = json::read_text<T>(text);
  return r ? std::string() : r.error();
}

// "" when the text reads from a parsed value, else the reader's message (no position).
template <class T>
std::string value_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error();
  auto r = json::read_value<T>(*v);
  return r ? std::string() : r.error();
}

// The positional form of a record written by keys: its values in declaration order.
template <class T>
json::Value positional(const T& record) {
  const json::Value object = json::to_value(record);
  const json::RecordInfo& info = *static_cast<const json::RecordInfo*>(json::type_ops_v<T>.info);
  json::Array elements;
  for (std::uint32_t i = 0; i < info.count; ++i) {
    const json::Value* value = object.as_object().find(info.fields[i].key);
    elements.push_back(value != nullptr ? *value : json::Value());
  }
  return json::Value(std::move(elements));
}

}  // namespace sorvel::test_support
