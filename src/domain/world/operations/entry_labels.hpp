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

// Newest first: the history order (`preparedAt`, then `id`, both as bytes) read backwards.
inline void order_entry_change_history(std::vector<EntryChangeHistoryRecord>& records) {
  std::sort(records.begin(), records.end(),
            [](const EntryChangeHistoryRecord& a, const EntryChangeHistoryRecord& b) {
              return entry_change_history_order(b, a);
            });
}

}  // namespace sorvel::domain
