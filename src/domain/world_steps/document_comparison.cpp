/*
 * Turns the difference between two parsed documents into deltas by pairing array elements on their
 * string `id`. The list form gathers the ids of both sides and runs the single-id form on each, so
 * both follow the same rules. The note-table function stands apart and reads one block. Nothing is
 * kept between calls.
 */
#include "src/domain/world_steps/document_comparison.hpp"

#include <set>

namespace sorvel::domain {

namespace {

using json::Value;

// The pointer leads into `world`, so it holds only while that tree lives unchanged.
const Value* element_with_id(const Value& world, std::string_view key, std::string_view id) {
  const Value* list = world.find(key);
  if (!list || !list->is_array()) return nullptr;
  for (const Value& element : list->as_array()) {
    const Value* element_id = element.find("id");
    if (element_id && element_id->is_string() && element_id->as_string() == id) return &element;
  }
  return nullptr;
}

void collect_ids(const Value& world, std::string_view key, std::set<std::string>& ids) {
  const Value* list = world.find(key);
  if (!list || !list->is_array()) return;
  for (const Value& element : list->as_array()) {
    if (const Value* id = element.find("id"); id && id->is_string()) ids.insert(id->as_string());
  }
}

}  // namespace

bool same_json_value(const Value& a, const Value& b) {
  // The value tree keeps each number in the form it was written and compares forms first.
  return a == b;
}

std::optional<model::Delta> markdown_entry_delta(const Value& before, const Value& after,
                                                 std::string_view key, std::string_view id) {
  const Value* old_element = element_with_id(before, key, id);
  const Value* new_element = element_with_id(after, key, id);
  if (!old_element && !new_element) return std::nullopt;
  if (old_element && new_element && same_json_value(*old_element, *new_element)) return std::nullopt;
  model::Delta delta;
  delta.id = std::string(id);
  // An added element leaves `before` unset and a removed one leaves `after` unset.
  if (old_element) delta.before = *old_element;
  if (new_element) delta.after = *new_element;
  return delta;
}

std::vector<model::Delta> markdown_entry_deltas(const Value& before, const Value& after,
                                                std::string_view key) {
  std::set<std::string> ids;  // byte order, each once
  collect_ids(before, key, ids);
  // Both sides are needed: ids only in `before` are removals, ids only in `after` are additions.
  collect_ids(after, key, ids);
  std::vector<model::Delta> changes;
  for (const std::string& id : ids) {
    // Each id scans both lists again from the start; equal elements give no delta and are dropped
    // here.
    if (auto delta = markdown_entry_delta(before, after, key, id)) changes.push_back(std::move(*delta));
  }
  return changes;
}

std::optional<std::pair<std::string, Value>> note_table_entry(const Value& block, std::size_t position) {
  const Value* kind = block.find("kind");
  const Value* id = block.find("id");
  if (!kind || !kind->is_string() || !id || !id->is_string()) return std::nullopt;
  if (kind->as_string() != "Endnote" && kind->as_string() != "Footnote") return std::nullopt;
  json::Object entry;
  entry.insert_or_assign("kind", Value(kind->as_string()));
  // Positions count from 0 and the table from 1, so the block at position 0 is written as 1.
  entry.insert_or_assign("block", Value(static_cast<unsigned long long>(position + 1)));
  return std::pair{id->as_string(), Value(std::move(entry))};
}

}  // namespace sorvel::domain
