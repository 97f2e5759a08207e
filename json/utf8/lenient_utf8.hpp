// Text from outside (file names, files read as bytes) made into valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::json {

// The bytes as UTF-8 text: unchanged when valid, else every byte of an invalid sequence as
// U+FFFD. Names made from it (hashes of folder names) are kept by the records that hold them.
std::string lenient_utf8(std::string_view bytes);

// The bytes as UTF-8 text: unchanged when valid, else one U+FFFD for each maximal part of an
// invalid sequence (the practice of the Unicode Standard and of WHATWG decoders), so a character
// cut short is one replacement, not one for each of its bytes.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace sorvel::json
