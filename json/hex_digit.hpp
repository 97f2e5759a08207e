// One hexadecimal digit's value: the JSON reader's "\u" escapes, the percent-decoding of
// addresses and the colour texts all read digits this way.
#pragma once

namespace sorvel::json {

// 0 to 15 for "0"-"9", "a"-"f" and "A"-"F"; -1 for any other character.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace sorvel::json
