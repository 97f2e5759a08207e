/*
 * Takes names out of paths and trims, repairs and counts UTF-8 text, working on bytes and keeping
 * no state. Trimming decodes one scalar at a time and relies on valid input, which lossy_utf8 can
 * produce from arbitrary bytes. The trimmed result is a view into the caller's text and must not
 * outlive it; the other results are independent copies or numbers.
 */
#include "src/commands/desktop/path_text.hpp"

namespace sorvel::commands {

namespace {

// Decodes the scalar starting at text[i] (text is valid UTF-8) and its length.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  auto c = static_cast<unsigned char>(text[i]);
  // For "é" (c3 a9) the length is 2, the mask 0x7f >> 2 leaves 3, and 3 << 6 | 0x29 gives 0xe9.
  length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
  // Keeps the loop below from reading past the end when a sequence is cut short.
  if (i + length > text.size()) length = 1;
  char32_t cp = length == 1 ? c : c & (0x7f >> length);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
  return cp;
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0d) || cp == 0x20 || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
         cp == 0x3000;
}

}  // namespace

std::optional<std::string> last_path_component(std::string_view path, bool backslash_separates) {
  auto is_separator = [&](char c) { return c == '/' || (backslash_separates && c == '\\'); };
  std::size_t end = path.size();
  while (true) {
    while (end > 0 && is_separator(path[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !is_separator(path[start - 1])) --start;
    std::string_view component = path.substr(start, end - start);
    if (component.empty() || component == "..") return std::nullopt;
    // A trailing "." is stepped over: "a/b/." yields "b". A lone "." or a final ".." names
    // nothing.
    if (component == "." && start > 0) {
      end = start;
      continue;
    }
    if (component == ".") return std::nullopt;
    return std::string(component);
  }
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  // Steps back over continuation bytes to reach a scalar's first byte. Text of white space alone
  // has begin == end here and yields an empty view.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80) --start;
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // Length 0 marks bytes that cannot start a scalar: continuation bytes, c0, c1 and f5 upwards.
    std::size_t length = c < 0x80                   ? 1
                         : (c >= 0xc2 && c <= 0xdf) ? 2
                         : (c >= 0xe0 && c <= 0xef) ? 3
                         : (c >= 0xf0 && c <= 0xf4) ? 4
                                                    : 0;
    bool valid = length > 0 && i + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      unsigned char low = 0x80, high = 0xbf;
      if (k == 1 && c == 0xe0) low = 0xa0;   // overlong
      if (k == 1 && c == 0xed) high = 0x9f;  // surrogates
      if (k == 1 && c == 0xf0) low = 0x90;   // overlong
      if (k == 1 && c == 0xf4) high = 0x8f;  // beyond U+10FFFF
      valid = next >= low && next <= high;
    }
    if (valid) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += "\xef\xbf\xbd";
      // Advances one byte only, so a valid character right after a broken sequence survives: e2 82
      // 41 becomes two replacement characters and "A".
      i += 1;
    }
  }
  return out;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  // Counts each byte that is not a continuation byte, so "é" adds 1 for its two bytes.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

}  // namespace sorvel::commands
