// Helpers of the World record tests beside the shared record cases.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/text.hpp"

namespace sorvel::model::testing {

// The parsed-value path alone, for the cases where the reading rules let the text path answer
// otherwise (a word given as another kind of value is "expected value" there).
template <class T>
std::string value_only_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error();
  auto r = json::read_value<T>(v.value());
  return r ? std::string() : r.error();
}

// A fixture's JSON text as a value; a text that does not parse fails the test.
inline json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? std::move(v).value() : json::Value();
}

// "" when the check or read succeeded, else its message.
template <class T>
std::string message(const Result<T>& r) {
  return r ? std::string() : r.error();
}

}  // namespace sorvel::model::testing
