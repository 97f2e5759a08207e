// One code point written as UTF-8: the encoder of the JSON core, shared by every reader and
// writer of text that builds characters one at a time.
#pragma once

#include <string>

namespace sorvel::json {

// Appends `c` in one to four bytes; the caller chooses what stands for a value that is no
// character (a surrogate or one past U+10FFFF is written by the same bit pattern).
void append_utf8(std::string& out, char32_t c);

}  // namespace sorvel::json
