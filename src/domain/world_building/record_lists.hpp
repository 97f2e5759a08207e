// The bounded lists World-building and reader records hold, and the size of a World-building
// value. Each check answers accepted or the one World-building message.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain {

inline constexpr std::string_view kWorldBuildingInvalid =
    "Invalid or unsupported World building data; the saved original has not been changed.";

// A text that is not blank and has at most 200 bytes of UTF-8.
bool is_record_id_text(std::string_view text);

// Every item an object with an `id` text that is a record id and appears once in the list.
Result<void> check_unique_ids(const std::vector<json::Value>& items);

// The key absent (or the value no object), or an array of at most `max_count` record id texts.
Result<void> check_string_id_list(const json::Value& object, std::string_view key, std::size_t max_count);

// The length of the value's compact JSON text, once its walk fits: no deeper than 40 levels (the
// value itself is level 0), at most 5,000,000 values, keys of at most 4,096 bytes, texts of at
// most 17,825,792 bytes, and at most 24 MiB of text.
Result<std::size_t> check_world_building_size(const json::Value& value);

}  // namespace sorvel::domain
