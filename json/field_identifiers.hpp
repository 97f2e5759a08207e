// Records whose key identifier other code relies on: once one is given for a record, every
// reader of that record, from text or from a parsed value, finds each key's field through it,
// and its error ends the read.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/record.hpp"

namespace sorvel::json {

// The number of the record's field for a key, kNoField for a key that names none (skipped, or
// refused by a record that refuses unknown keys), or the error that refuses the key.
using FieldFromKey = Result<std::size_t> (*)(std::string_view key);
inline constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

// Gives `record` its identifier; meant for a namespace-scope constant beside the record's table,
// so that it is in place before the program reads the record. Answers true.
bool identify_fields_by(const RecordInfo& record, FieldFromKey identify);

// The identifier given to `record`, or null.
FieldFromKey field_identifier_of(const RecordInfo& record);

// The number of the table's field whose key is `key` byte for byte, or the readers'
// unknown-field error: the body of such an identifier.
Result<std::size_t> field_number_of_key(const RecordInfo& record, std::string_view key);

}  // namespace sorvel::json
