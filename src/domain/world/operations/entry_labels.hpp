// Three small rules over a World held as a parsed JSON value and over its entry-change history:
// the label of an entry (its display name, else its id), whether a relation starts at an entry,
// and the newest-first order of the history records offered for review and undo.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "json/value.hpp"
#include "src/domain/world/operations/ordering.hpp"

namespace sorvel::domain {

// The `name` of the first entry of `entities` whose `id` is `id` (a non-string or missing id
// counts as ""), when that name is a non-empty string, exactly as stored; otherwise `id`.
std::string entity_name_or_id(const json::Value& world, const std::string& id);

// Whether the item's `from` equals the entry's `id` as JSON values (kind and value; a missing
// member, or a value that is not an object, counts as null).
bool relation_from_matches_entry(const json::Value& entry, const json::Value& item);

// Newest first: `preparedAt` descending, then `id` descending, both compared as bytes (the time
// is not parsed). Any record with `prepared_at` and `id` texts: the listing sorts the receipts
// it read, the review code its own records.
template <class Record>
void order_entry_change_history(std::vector<Record>& records) {
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return std::tie(b.prepared_at, b.id) < std::tie(a.prepared_at, a.id);
  });
}

}  // namespace sorvel::domain
