// The contents settings' readers from a parsed value; the book's table reads `tocSettings`
// through them.
#pragma once

#include "json/value.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {

// The keyed form, from a parsed object left as it was; anything else is the record's wrong type.
Result<TocSettings> read_toc_settings_from_value_2(const json::Value& object);
// Either form by the record's table alone, for the entry that hands objects to the reader above.
Result<TocSettings> read_toc_settings_by_table(const json::Value& value);

}  // namespace sorvel::model
