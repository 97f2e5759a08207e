/*
 * Appends the UTF-8 text of one character reference, computing numeric ones and finding named ones
 * by binary search in a sorted table.
 */
#include "src/persistence/world/markdown/markdown_entities.hpp"

#include <algorithm>
#include <cstdint>

#include <unicode/utf8.h>

namespace sorvel::persistence {
namespace {

// A reference to no character (NUL, a surrogate, past U+10FFFF) stands for U+FFFD.
void append_code_point(std::string& out, std::uint32_t cp) {
  // Must come before the append, as U8_APPEND_UNSAFE does no range check.
  if (cp == 0 || cp > 0x10FFFF || U_IS_SURROGATE(cp)) cp = 0xFFFD;
  char bytes[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(cp));
  out.append(bytes, length);
}

}  // namespace

void append_character_reference(std::string& out, std::string_view reference) {
  // At least three characters means inner is not empty, so front() below is valid.
  if (reference.size() < 3 || reference.front() != '&' || reference.back() != ';') {
    out.append(reference);
    return;
  }
  const std::string_view inner = reference.substr(1, reference.size() - 2);
  if (inner.front() == '#') {
    const bool hex = inner.size() > 1 && (inner[1] == 'x' || inner[1] == 'X');
    std::uint32_t cp = 0;
    for (std::size_t i = hex ? 2 : 1; i < inner.size(); ++i) {
      const char c = inner[i];
      // Setting bit 0x20 lowers a letter, so "&#xE9;" gives 14 * 16 + 9 = 233. Digits are not
      // checked here; the caller must pass a well-formed reference.
      const std::uint32_t digit = (c >= '0' && c <= '9') ? c - '0' : (c | 0x20) - 'a' + 10;
      // The cap keeps a long number from wrapping round to a valid character.
      cp = std::min<std::uint32_t>(cp * (hex ? 16 : 10) + digit, 0x110000);
    }
    append_code_point(out, cp);
    return;
  }
  const NamedCharacter* end = kNamedCharacters + kNamedCharacterCount;
  const NamedCharacter* found = std::lower_bound(
      kNamedCharacters, end, inner,
      [](const NamedCharacter& c, std::string_view name) { return std::string_view(c.name) < name; });
  if (found != end && std::string_view(found->name) == inner)
    out += found->text;
  else
    out.append(reference);
}

}  // namespace sorvel::persistence
