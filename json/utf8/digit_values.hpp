// The values of single digits in text: hexadecimal ones (the JSON reader's "\u" escapes, the
// percent-decoding of addresses, colour texts) and base64 ones (data carried as text).
#pragma once

namespace sorvel::json {

// 0 to 15 for "0"-"9", "a"-"f" and "A"-"F"; -1 for any other character.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 0 to 63 for the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/"); -1 for any other
// character, the padding "=" included.
constexpr int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace sorvel::json
