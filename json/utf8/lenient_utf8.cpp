/*
 * Turns bytes that may not be UTF-8 into text that is, putting U+FFFD where they are malformed;
 * valid input is returned as a plain copy. The two functions differ in how many marks they leave.
 * For E2 82 41 the first gives two marks and an A, one for each bad byte, and the second gives one
 * mark for the cut-off sequence.
 */
#include "json/utf8/lenient_utf8.hpp"

#include "json/text.hpp"

namespace sorvel::json {

std::string lenient_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The leading bits only suggest a length; is_valid_utf8 decides.
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length > 0 && i + length <= bytes.size() && is_valid_utf8(bytes.substr(i, length))) {
      out.append(bytes, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = byte(i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The length of the sequence a lead byte opens, and the range of its second byte.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // These narrower ranges shut out overlong forms, surrogates and code points above U+10FFFF.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    std::size_t taken = 1;
    while (length > 0 && taken < length && i + taken < bytes.size()) {
      const unsigned char next = byte(i + taken);
      // The byte that does not fit is not taken, so it is looked at again as a possible start.
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      ++taken;
    }
    if (length > 0 && taken == length) {
      out.append(bytes, i, length);
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += taken;
  }
  return out;
}

}  // namespace sorvel::json
