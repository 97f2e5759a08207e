/*
 * Decodes UTF-8 one code point at a time and builds counting and trimming on that. The scans share
 * a byte index with next, which moves it at least one byte, so they end on malformed input too.
 */
#include "model/story/utf.hpp"

namespace sorvel::model::utf {

// Needs i < s.size(). A byte matching no lead pattern, or a sequence cut off by the end, is taken
// alone with its own value. E2 82 AC builds 0x2, 0x82, then 0x20AC.
char32_t next(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

std::size_t character_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
  return n;
}

std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0;
  // Above U+FFFF a surrogate pair is needed: "a" plus U+1F600 gives 3.
  std::size_t i = 0;
  while (i < s.size()) n += next(s, i) > 0xFFFF ? 2 : 1;
  return n;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    if (!is_white_space(next(s, i))) {
      begin = at;
      break;
    }
    // All-white text leaves begin at the end, giving an empty result.
    begin = i;
  }
  // Moves only past non-white characters, so inner gaps stay: " a b " ends with begin 1, end 4.
  std::size_t end = begin;
  i = begin;
  while (i < s.size()) {
    // ASCII, most of any text, is one byte a character: told apart here without decoding.
    if (const auto b = static_cast<unsigned char>(s[i]); b < 0x80) {
      ++i;
      if (b != 0x20 && (b < 0x09 || b > 0x0D)) end = i;
      continue;
    }
    if (!is_white_space(next(s, i))) end = i;
  }
  return s.substr(begin, end - begin);
}

// Copies, whereas trim's view depends on the caller's text.
std::optional<std::string> non_empty_trimmed(std::string_view text) {
  const std::string_view kept = trim(text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

}  // namespace sorvel::model::utf
