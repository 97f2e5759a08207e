// Numbers as exports write them: a stored setting kept within what the output can show, and the
// shortest text of a 32-bit float.
#pragma once

#include <string>

namespace sorvel::exporting {

// The value clamped to low..high; the fallback when it is not finite.
float kept_within(float value, float low, float high, float fallback);

// The shortest decimal that reads back as the same 32-bit float, in the shorter of the fixed and
// exponent forms: 6 gives "6", 8.5 gives "8.5", 0.0001 gives "1e-04".
std::string shortest_float(float value);

}  // namespace sorvel::exporting
