// ASCII letters in lower case, every other byte (UTF-8 included) as it is: for names, file
// extensions and keywords that compare without case by the ASCII rule alone.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::json {

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace sorvel::json
