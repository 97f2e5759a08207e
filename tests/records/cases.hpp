// Shared helpers of the record tests: one table row reads a text by one path and names the
// message it expects ("" when the text reads).
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::model::testing {

// JSON text path: the whole text is the record; messages carry their position.
template <class T>
std::string text_error(std::string_view text) {
  auto r = json::read_text<T>(text);
  return r ? std::string() : r.error();
}

// Parsed-value path: the text is parsed first, then read; messages carry no position. The text
// path must agree: the same message with its position, except that an array too long for its
// record or its pair is "trailing characters" there, and that a key given twice is refused only
// by the text.
template <class T>
std::string value_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error();
  auto r = json::read_value<T>(v.value());
  const std::string from_value = r ? std::string() : r.error();
  // The consumed reading gives the same record or the same message.
  auto taken = json::take_value<T>(json::Value(v.value()));
  EXPECT_EQ(taken ? std::string() : taken.error(), from_value)
      << "consumed and intact readings differ for " << text;
  if constexpr (std::equality_comparable<T>) {
    if (r && taken) {
      EXPECT_TRUE(taken.value() == r.value()) << "the consumed reading read another record: " << text;
    }
  }
  const std::string from_text = text_error<T>(text);
  if (from_text.rfind("duplicate field `", 0) == 0) {
    // Only the text refuses a repeated key; the parsed value keeps its last value and reads on.
  } else if (from_value.empty() || from_text.empty()) {
    EXPECT_EQ(from_text, from_value) << "text and value paths differ for " << text;
  } else if (from_value.find("expected fewer elements in array") != std::string::npos ||
             (from_value.find(", expected an array of length ") != std::string::npos &&
              from_text.rfind("trailing characters at line ", 0) == 0)) {
    EXPECT_EQ(from_text.rfind("trailing characters at line ", 0), 0u) << from_text;
  } else {
    EXPECT_EQ(from_text.rfind(from_value + " at line ", 0), 0u) << from_text << " / " << from_value;
  }
  return from_value;
}

template <class T>
T value_read(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  auto r = json::read_value<T>(v.value());
  EXPECT_TRUE(r.ok()) << text << ": " << (r ? std::string() : r.error());
  return r ? std::move(r).value() : T{};
}

struct Case {
  const char* name;
  std::string (*read)(std::string_view);
  std::string input;
  std::string error;  // "" reads
};

inline void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(c.input), c.error) << c.name << ": " << c.input;
  }
}

// Written compact, read back from that text and from its value form: the same record.
template <class T>
void expect_round_trip(const T& record) {
  const std::string compact = json::write_compact(record);
  auto from_text = json::read_text<T>(compact);
  ASSERT_TRUE(from_text.ok()) << compact << ": " << from_text.error();
  EXPECT_TRUE(from_text.value() == record) << compact;
  auto from_value = json::read_value<T>(json::to_value(record));
  ASSERT_TRUE(from_value.ok()) << compact << ": " << from_value.error();
  EXPECT_TRUE(from_value.value() == record) << compact;
  EXPECT_EQ(json::write_compact(json::read_text<T>(json::write_pretty(record)).value()), compact);
}

}  // namespace sorvel::model::testing
