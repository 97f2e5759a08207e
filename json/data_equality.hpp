// Equality of two JSON values as data: numbers by their value whatever form they were written in
// (11, 11.0 and 1.1e1 are one number), objects by their keys and values, arrays element-wise.
// A web page reads every number as a double and writes a whole one back without its fraction,
// so a value that went through a page and came back compares equal to the value it was sent.
#pragma once

#include "json/value.hpp"

namespace sorvel::json {

bool same_data(const Value& a, const Value& b);

}  // namespace sorvel::json
