// A binder's text prepared for the XML reader: its start tags with their malformed attributes
// taken out, so that one bad attribute (no value, an unquoted value, a "<" or a stray "&" in the
// value, a name written twice) loses only itself and not the whole binder; bytes that are not
// UTF-8 made readable; and its document type declaration blanked out. Well-formed attributes
// keep their bytes as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::importers {

// The binder text with every malformed attribute left out of its start tag; none when no tag
// holds one. Markup it cannot follow (a tag cut short, an unclosed comment) is left as it is,
// for the XML reader to judge.
std::optional<std::string> without_malformed_attributes(std::string_view xml);

// The binder text made readable where it is not UTF-8, as a reader that takes bytes would see
// it: a run of text holding an invalid sequence yields nothing and is left out, and in markup
// (names, attribute values, comments) every invalid sequence becomes U+FFFD. None when the text
// is UTF-8 throughout.
std::optional<std::string> without_invalid_utf8(std::string_view xml);

// The binder text with its document type declaration (and the internal subset in brackets)
// blanked out, line breaks kept: nothing it declares is used, so no entity it names is ever
// expanded. None when the prolog holds no declaration that can be followed to its end.
std::optional<std::string> without_document_type(std::string_view xml);

}  // namespace sorvel::importers
