// A look at the JSON text where a named reader stands, for a reader whose rule depends on the
// kind of value that comes next.
#pragma once

namespace sorvel::json {

namespace internal {
class TextReader;
}
using TextPosition = internal::TextReader;

// The next byte after white space, not consumed, or -1 at the end of the text.
int peek_text_byte(TextPosition& at);

}  // namespace sorvel::json
