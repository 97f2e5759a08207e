// The entities of the markup characters, shared by the writers of XML and HTML text so that each
// chooses only which characters it escapes.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// "&amp;", "&lt;" or "&gt;" for those three characters; "&quot;" and "&apos;" for the quotation
// marks only when `quotes` (attribute values and SSML take them, HTML text copies them); empty for
// every other character.
inline std::string_view markup_entity(char32_t c, bool quotes) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return quotes ? "&quot;" : "";
    case '\'':
      return quotes ? "&apos;" : "";
    default:
      return {};
  }
}

// Appends `text` with each markup character replaced by its entity (see `markup_entity`); every
// other byte, UTF-8 included, is copied as it is.
inline void append_markup_escaped(std::string& out, std::string_view text, bool quotes) {
  for (const char c : text) {
    const auto entity = markup_entity(static_cast<unsigned char>(c), quotes);
    if (entity.empty())
      out += c;
    else
      out += entity;
  }
}

}  // namespace sorvel::domain
