/*
 * Finds White_Space with ICU at the ends of a string and between its words, lower-cases text and
 * counts its characters. Positions are byte offsets into UTF-8, and splitting rests on the same
 * one-character test that callers can use alone; trimming decodes for itself because it also steps
 * backwards. In trimming and splitting a broken sequence counts as text rather than space, so it
 * is kept.
 */
#include "src/persistence/projects/unicode_text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace sorvel::persistence {

std::string trim_unicode_space(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // Stops at `start`, so a text of nothing but spaces gives an empty string.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, 0, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(start, end - start);
}

std::size_t unicode_space_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  int32_t next = static_cast<int32_t>(at);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), next, static_cast<int32_t>(text.size()), c);
  return c >= 0 && u_isUWhiteSpace(c) ? static_cast<std::size_t>(next) - at : 0;
}

std::vector<std::string_view> split_on_unicode_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size()) {
      const std::size_t space = unicode_space_length(text, at);
      if (space == 0) break;
      at += space;
    }
    // Going on byte by byte is enough: a continuation byte is no valid start of a character, so it
    // never reads as a space.
    const std::size_t start = at;
    while (at < text.size() && unicode_space_length(text, at) == 0) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::size_t count_characters(const std::string& text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx and are passed over: "é" is C3 A9, of which only C3
  // counts.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace sorvel::persistence
