// The outcome of reading a record from JSON text, for tables of cases.
#pragma once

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

}  // namespace sorvel::test_support
