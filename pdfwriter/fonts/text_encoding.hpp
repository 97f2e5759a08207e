// UTF-8 in, UTF-16BE out: the text forms PDF text strings and ToUnicode maps need.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::pdfwriter {

// Code points of UTF-8 text; malformed sequences become U+FFFD each.
std::u32string decode_utf8(std::string_view utf8);
void append_utf8(std::string& out, char32_t code_point);
// Appends the code points as UTF-16BE bytes (surrogate pairs above U+FFFF).
void append_utf16be(std::string& out, std::u32string_view code_points);

}  // namespace sorvel::pdfwriter
