// Unicode helpers for names the author gives, kept apart from the project store so that small
// readers (and their fuzz targets) can use them alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::persistence {

// Unicode White_Space trimmed at both ends.
std::string trim_unicode_space(const std::string& text);
// The byte length of the White_Space character that starts at byte `at`, or 0 when another
// character, a broken sequence or the end of the text stands there.
std::size_t unicode_space_length(std::string_view text, std::size_t at);
// The words of `text`: what stands between runs of White_Space, in order, none of them empty.
std::vector<std::string_view> split_on_unicode_space(std::string_view text);
// Full Unicode lower-casing, the same in every locale (a Turkish one would turn "I" into a
// dotless "ı"), for names compared without case.
std::string unicode_lower(std::string_view text);
// Unicode scalar values in valid UTF-8.
std::size_t count_characters(const std::string& text);

}  // namespace sorvel::persistence
