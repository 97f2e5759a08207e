// Steps of the JSON text reader for a named reader that reads an object member by member itself:
// the keys in document order, each value read or held where it stands, with the reader's own
// messages and positions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/text_peek.hpp"
#include "json/value.hpp"

namespace sorvel::json {

// Enters the object where the reader stands; anything else fails as a record expecting
// `expected` ("struct ChapterDesign") would, the end of the text with "EOF while parsing a value".
Result<void> begin_text_object(TextPosition& at, std::string_view expected);
// The next key, the reader standing before its colon; none at the closing brace, which is then
// consumed and the object left.
Result<std::optional<std::string>> next_text_object_key(TextPosition& at, bool& first);
// The member's value after its colon, read as `type`.
Result<void> read_text_member_as(TextPosition& at, const TypeOps& type, void* out);
// The member's value after its colon, held whole as buffered content is (members in document
// order, repeated keys kept; the nesting budget and every string checked).
Result<Value> hold_text_member(TextPosition& at);
// `message` placed where the reader stands, and after the blanks that follow.
Error text_error_here(TextPosition& at, std::string_view message);
Error text_error_after_blanks(TextPosition& at, std::string_view message);

}  // namespace sorvel::json
