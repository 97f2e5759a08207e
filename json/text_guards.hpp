// Limits a custom value's JSON text is read under, checked while the text is read: a value too
// deep is refused before the reader enters it, and a list or object past its size as soon as
// the limit is passed, whatever the reader's own nesting budget. Values read from parsed JSON
// are judged by the custom type's own reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sorvel::json {

struct CustomInfo;

struct TextGuard {
  std::uint32_t max_level;    // the guarded value is level 0; its elements and members one more
  std::size_t max_elements;   // of one array
  std::size_t max_members;    // of one object; a name given twice is refused with the same text
  std::string_view too_deep;
  std::string_view too_many_elements;
  std::string_view bad_members;
  std::string_view non_finite;
};

// Every text read of the custom type `info` reads its value under `guard`. Called while the
// program's statics are set up, before any read; answers true so it can set up a static.
bool guard_custom_text(const CustomInfo& info, const TextGuard& guard);

// The guard of `info`, if any.
const TextGuard* custom_text_guard(const CustomInfo& info);

}  // namespace sorvel::json
