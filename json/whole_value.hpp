// A value parsed from text remembers the keys its text repeated, so that records read from it
// refuse them as the text road does. A few stored parts are read as a whole JSON value first, in
// which a key given twice simply keeps its last value; they read through this plain copy.
#pragma once

#include "json/value.hpp"

namespace sorvel::json {

// Whether some object in `value` (at any depth) was parsed with a repeated key.
bool holds_repeated_keys(const Value& value);

// `value` with the same members, each object forgetting the keys its text repeated.
Value without_repeated_keys(const Value& value);

}  // namespace sorvel::json
