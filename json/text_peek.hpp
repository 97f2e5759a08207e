// Steps of the JSON text reader for a named reader where it stands: a look at the kind of value
// that comes next, and a tagged value whose body the named reader reads itself.
#pragma once

#include <cstddef>

#include "json/record.hpp"

namespace sorvel::json {

// The next byte after white space, not consumed, or -1 at the end of the text.
int peek_text_byte(TextPosition& at);

// A value of the tagged type `tagged`, as the text reader buffers one: its tag found wherever it
// stands in an object (first in an array), with the reader's own errors and positions; the other
// members (or the elements after the tag), in their order, then go to `body` with the variant's
// number, and its message is placed where the value ends.
Result<void> read_tagged_text_held(TextPosition& at, const TypeOps& tagged, void* out,
                                   Result<void> (*body)(std::size_t variant, const Value& held, void* out));

}  // namespace sorvel::json
