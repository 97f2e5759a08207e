// The entities of the markup characters, shared by the writers of XML and HTML text so that each
// chooses only which characters it escapes.
#pragma once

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

}  // namespace sorvel::domain
