// Character references in Markdown text ("&eacute;", "&#233;", "&#xE9;") as the characters a
// reader sees; the Markdown parser hands them over as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvel::persistence {

struct NamedCharacter {
  const char* name;  // without "&" and ";"
  const char* text;  // UTF-8
};
// Every named reference of HTML, in byte order of the names.
extern const NamedCharacter kNamedCharacters[];
extern const std::size_t kNamedCharacterCount;

// Appends what one reference stands for; a name HTML does not define stays as written, and a
// number that is no character becomes U+FFFD.
void append_character_reference(std::string& out, std::string_view reference);

}  // namespace sorvel::persistence
