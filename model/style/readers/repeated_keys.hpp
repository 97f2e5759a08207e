// Whether a parsed value's text named a key twice in any object, at any depth. A read that
// refuses repeated keys keeps to the record tables; a value with none is read through the
// records' own readers, which give the same record or the same message.
#pragma once

#include "json/value.hpp"

namespace sorvel::model {

bool repeats_a_key(const json::Value& value);

}  // namespace sorvel::model
