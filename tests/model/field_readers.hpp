// The named element readers a record's table gives one of its fields, for the tests that check
// a holder reads its field through them.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/named_readers.hpp"
#include "json/record.hpp"

namespace sorvel::model {

// The element readers given to the field `key` of `record`, or null.
inline const json::NamedReaders* field_readers(const json::RecordInfo& record, std::string_view key) {
  for (std::uint32_t i = 0; i < record.count; ++i) {
    if (record.fields[i].key != key) continue;
    const json::TypeOps* type = record.fields[i].type;
    return json::named_readers_of(type->elem != nullptr ? *type->elem : *type);
  }
  return nullptr;
}

}  // namespace sorvel::model
