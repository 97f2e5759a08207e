/*
 * Looks up entry labels and compares relation ends directly on parsed JSON, treating members that
 * are absent as null so that malformed worlds need no separate error path.
 */
#include "src/domain/world/operations/entry_labels.hpp"

namespace sorvel::domain {

namespace {

// Answering a null value instead of a pointer lets callers test the kind without checking for
// absence first.
const json::Value& member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return json::null_value();
  const json::Value* found = value.find(key);
  return found ? *found : json::null_value();
}

}  // namespace

std::string entity_name_or_id(const json::Value& world, const std::string& id) {
  const json::Value& entities = member(world, "entities");
  if (!entities.is_array()) return id;
  for (const json::Value& entry : entities.as_array()) {
    const json::Value& entry_id = member(entry, "id");
    const std::string& own = entry_id.is_string() ? entry_id.as_string() : std::string();
    if (own != id) continue;
    const json::Value& name = member(entry, "name");
    // The first match decides: if it has no name the id is returned, even when a later duplicate
    // has one.
    return name.is_string() && !name.as_string().empty() ? name.as_string() : id;
  }
  return id;
}

bool relation_from_matches_entry(const json::Value& entry, const json::Value& item) {
  return member(item, "from") == member(entry, "id");
}

}  // namespace sorvel::domain
