// The refusals of reading, in the engine's own words, for the readers written beside the record
// tables: such a reader builds its errors here rather than spelling the texts itself, so that
// every road that reads a record refuses it alike.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace sorvel::json {

// "invalid type: <found>, expected <expected>"; `found` is the description of the value met
// ("null", "integer `3`", "string \"x\"", ...).
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: <found>, expected <expected>".
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length <n>, expected <expected>".
std::string invalid_length(std::size_t n, std::string_view expected);
// "missing field `<key>`".
std::string missing_field(std::string_view key);
// "duplicate field `<key>`".
std::string duplicate_field(std::string_view key);
// "unknown field `<key>`, expected <keys>", or "…, there are no fields" when there are none.
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys);
std::string unknown_field(std::string_view key, std::initializer_list<std::string_view> keys);
// "unknown variant `<name>`, expected <names>", or "…, there are no variants". The key or name
// met is shown with every invalid UTF-8 sequence as U+FFFD.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
std::string unknown_variant(std::string_view name, std::initializer_list<std::string_view> names);

}  // namespace sorvel::json
