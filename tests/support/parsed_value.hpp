// A parsed JSON value for a table of cases, and the description a record gives one of its
// fields, for tests of the readers registered on records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::test_support {

// The value `text` parses to; null (and a failed expectation) when it does not parse.
inline json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : json::Value();
}

// The description of the field `key` of `record`, or null when the record has no such field.
inline const json::TypeOps* field_type(const json::RecordInfo& record, std::string_view key) {
  for (std::uint32_t i = 0; i < record.count; ++i)
    if (record.fields[i].key == key) return record.fields[i].type;
  return nullptr;
}

}  // namespace sorvel::test_support
