// Author text into XHTML: escaping for content and attributes, and file paths for href and src.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::exporting {

// Replaces & < > " ' by "&amp;" "&lt;" "&gt;" "&quot;" "&#39;"; nothing else changes.
std::string escape_xhtml(std::string_view text);

// escape_xhtml, then every line feed written as "<br/>" (a line break inside running text).
std::string escape_xhtml_lines(std::string_view text);

// Byte-wise percent-encoding of a relative path: letters, digits and "-./_~" stay; every other
// byte becomes "%XX" with upper-case hexadecimal digits.
std::string percent_encode_path(std::string_view path);

// Only web and mail links leave the book ("https://", "http://", "mailto:"); a link of any other
// scheme is written as plain text.
bool is_outside_link(std::string_view href);

// A fragment identifier made from author text (a note marker): letters, digits, "-", "_" and "."
// stay, every other byte becomes "_XX", so that the result is always a valid XML id.
std::string id_token(std::string_view text);

}  // namespace sorvel::exporting
