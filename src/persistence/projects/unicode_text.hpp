// Unicode helpers for names the author gives, kept apart from the project store so that small
// readers (and their fuzz targets) can use them alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvel::persistence {

// Unicode White_Space trimmed at both ends.
std::string trim_unicode_space(const std::string& text);
// Full Unicode lower-casing (ICU, the program's locale), for names compared without case.
std::string unicode_lower(std::string_view text);
// Unicode scalar values in valid UTF-8.
std::size_t count_characters(const std::string& text);

}  // namespace sorvel::persistence
