// Text from outside (file names, files read as bytes) made into valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::json {

// The bytes as UTF-8 text: unchanged when valid, else every invalid sequence as U+FFFD.
std::string lenient_utf8(std::string_view bytes);

}  // namespace sorvel::json
