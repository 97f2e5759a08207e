// Small helpers on path texts the front end sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::commands {

// The last component of a path text: trailing separators and "." components are
// ignored; a path ending in ".." or made only of separators has none. "/" separates,
// and "\\" too when `backslash_separates` (names sent from other systems).
std::optional<std::string> last_path_component(std::string_view path, bool backslash_separates = true);

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The bytes as UTF-8 text: every invalid sequence becomes U+FFFD (file names on Linux
// are bytes; the front end needs text).
std::string lossy_utf8(std::string_view bytes);

// The number of Unicode scalar values in UTF-8 text.
std::size_t character_count(std::string_view text);

}  // namespace sorvel::commands
