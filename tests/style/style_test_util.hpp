// Helpers shared by the style tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/support/files.hpp"
#include "tests/support/read_error.hpp"

namespace sorvel::model::testing {

using test_support::slurp;

inline std::string style_fixture(const char* name) {
  return slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/style/" + name);
}

using test_support::read_error;

// Parsed-value path: "" when the text reads, else the reader's message; "parse: <message>"
// when the text is not JSON.
template <class T>
std::string value_error(const std::string& text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error();
  auto r = json::read_value<T>(v.value());
  return r ? std::string() : r.error();
}

// The record read from a parsed value; a failed read fails the test and gives a default record.
template <class T>
T value_read(const std::string& text) {
  auto r = json::read_value<T>(json::parse(text).value());
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error());
  return r ? r.value() : T{};
}

// The message without its " at line L column C" suffix.
inline std::string without_position(const std::string& message) {
  auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// The positional form of a keyed value, built from the record's own key table.
template <class T>
json::Value positional(const json::Value& keyed) {
  const json::RecordInfo* info = json::type_ops_v<T>.tag == json::TypeTag::Record
                                     ? static_cast<const json::RecordInfo*>(json::type_ops_v<T>.info)
                                     : nullptr;
  json::Array out;
  for (std::uint32_t i = 0; info && i < info->count; ++i) {
    const json::Value* v = keyed.find(info->fields[i].key);
    out.push_back(v ? *v : json::Value());
  }
  return json::Value(std::move(out));
}

}  // namespace sorvel::model::testing
