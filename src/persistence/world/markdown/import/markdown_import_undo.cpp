/*
 * Decides whether an import batch can be taken back, takes it back, and lists the batches of a
 * World. The receipt drives all of it: the World must still hold each `after` value, and undo then
 * puts each `before` value back. Undo and history both take the storage lock, load the World
 * through the import's own checks and share one conflict test, so history shows beforehand the
 * conflicts that would stop an undo. Undo makes further checks on manuscripts, connections and
 * parents that history does not. Only its last step writes, through the same transaction as the
 * import.
 */
#include <algorithm>
#include <optional>

#include "json/text.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/markdown/import/markdown_import.hpp"
#include "src/persistence/world/owners/manuscript_world_links.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace {

// Prefix and suffix must match the name `markdown_receipt_file_name` builds, or history would pass
// over the receipts.
constexpr std::string_view kReceiptPrefix = ".world-markdown-";
constexpr std::string_view kReceiptSuffix = ".json";
constexpr std::size_t kHistoryLimit = 1'000;

// The pointer leads into `list` and holds only until the list is changed. Items without a text ID
// are passed over.
const json::Value* first_with_id(const json::Array& list, std::string_view id) {
  for (const auto& item : list)
    if (const json::Value* v = item.find("id"); v && v->is_string() && v->as_string() == id) return &item;
  return nullptr;
}

// Returns a copy, so callers edit it freely and must put it back under the key. A missing or
// mistyped list reads as empty.
json::Array list_under(const json::Value& world, std::string_view key) {
  const json::Value* list = world.find(key);
  return list && list->is_array() ? list->as_array() : json::Array{};
}

// Prefers the name the import left, then the earlier one for an entry the import removed, and
// falls back to the ID.
std::string delta_name(const model::Delta& delta) {
  const auto& source = delta.after ? delta.after : delta.before;
  if (!source) return delta.id;
  if (const json::Value* name = source->find("name"); name && name->is_string()) return name->as_string();
  return delta.id;
}

}  // namespace

// Drops members that say no more than their absence, so an entry saved again with empty defaults
// still equals the imported one: `{"id":"a","summary":"","tags":[]}` becomes `{"id":"a"}`. Each
// group of keys loses only its own kind of empty value, so a null `label` goes while an empty text
// there stays. Nested values are left alone.
json::Value normalize_entry_json(const json::Value& value) {
  if (!value.is_object()) return value;
  json::Object copy = value.as_object();
  for (const char* key : {"summary", "body", "image", "parentId", "createdAt", "updatedAt"})
    if (const json::Value* v = copy.find(key); v && v->is_string() && v->as_string().empty()) copy.erase(key);
  for (const char* key : {"aliases", "tags", "mediaReferences", "voiceMemos"})
    if (const json::Value* v = copy.find(key); v && v->is_array() && v->as_array().empty()) copy.erase(key);
  for (const char* key : {"fields", "factPositions"})
    if (const json::Value* v = copy.find(key); v && v->is_object() && v->as_object().empty()) copy.erase(key);
  if (const json::Value* v = copy.find("pinned"); v && v->is_bool() && !v->as_bool()) copy.erase("pinned");
  for (const char* key : {"bornDay", "diedDay", "referenceModel", "seriesPresence", "label", "inverseLabel"})
    if (const json::Value* v = copy.find(key); v && v->is_null()) copy.erase(key);
  return json::Value(std::move(copy));
}

bool value_links_to_any(const json::Value& value, const std::set<std::string>& ids) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.as_object())
      if (value_links_to_any(member, ids)) return true;
    return false;
  }
  if (value.is_array()) {
    for (const auto& item : value.as_array())
      if (value_links_to_any(item, ids)) return true;
    return false;
  }
  if (!value.is_string()) return false;
  const std::string& text = value.as_string();
  for (const auto& id : ids) {
    // A link counts as the bare ID or inside double brackets. For the ID `7f`, both `[[7f]]` and
    // `[[7f|Anna]]` match but `[[7f2]]` does not, because the closing mark is part of the search.
    if (text == id || text.find("[[" + id + "|") != std::string::npos ||
        text.find("[[" + id + "]]") != std::string::npos)
      return true;
  }
  return false;
}

std::set<std::string> created_entry_ids(const model::markdown_import::Receipt& receipt) {
  std::set<std::string> ids;
  // An entry without a `before` did not exist until the import, so undo will remove it.
  for (const auto& delta : receipt.entities)
    if (!delta.before) ids.insert(delta.id);
  return ids;
}

std::vector<std::string> markdown_import_conflicts(const json::Value& world,
                                                   const model::markdown_import::Receipt& receipt) {
  std::vector<std::string> conflicts;
  json::Value copy = world;
  const std::pair<const char*, const std::vector<model::Delta>*> groups[] = {
      {"entities", &receipt.entities}, {"relations", &receipt.relations}};
  for (const auto& [key, deltas] : groups) {
    json::Array list = list_under(copy, key);
    std::set<std::string> ids;
    for (const auto& delta : *deltas) {
      ids.insert(delta.id);
      const json::Value* current = first_with_id(list, delta.id);
      // Agreement means present and equal to `after`, or absent with no `after`. An entry edited
      // or deleted since the import fails, and so does one that has come back after the import
      // removed it.
      const bool agree =
          current ? delta.after && normalize_entry_json(*current) == normalize_entry_json(*delta.after)
                  : !delta.after;
      if (!agree) conflicts.push_back("Changed since import: " + delta_name(delta));
    }
    // The batch's own entries and relations leave the copy before the search for links. What they
    // say about each other is undone with them, so any link still found comes from outside the
    // batch.
    std::erase_if(list, [&](const json::Value& item) {
      const json::Value* id = item.find("id");
      return id && id->is_string() && ids.contains(id->as_string());
    });
    if (copy.is_object()) copy.as_object().insert_or_assign(key, json::Value(std::move(list)));
  }
  if (value_links_to_any(copy, created_entry_ids(receipt)))
    conflicts.emplace_back("New links now refer to imported entries. Remove those links before undoing.");
  return conflicts;
}

// The conflict and manuscript checks come first, then the World is restored in a copy, and that
// copy is checked for entries that lost a connection end or a parent. An error at any of these
// points leaves the saved files untouched.
Result<model::World> undo_markdown_import(const fs::path& world_file, const model::World& expected,
                                          std::string_view batch_id, const fs::path& registry) {
  auto guard = storage_lock();
  auto loaded = load_world_for_markdown_import(world_file, expected);
  if (!loaded) return std::move(loaded).take_error();
  auto read = read_markdown_receipt(loaded->folder, batch_id);
  if (!read) return std::move(read).take_error();
  // A reference into `read`, so marking the receipt undone later changes the record, while
  // `read->bytes` keeps the old text for the write to hash.
  model::markdown_import::Receipt& receipt = read->receipt;
  if (receipt.undone || receipt.world_id != expected.id)
    return make_error("This import cannot be undone in this World.");
  const auto conflicts = markdown_import_conflicts(loaded->value, receipt);
  if (!conflicts.empty()) {
    std::string text;
    for (std::size_t i = 0; i < conflicts.size(); ++i) text += (i ? "\n" : "") + conflicts[i];
    return make_error(text);
  }
  // Every manuscript that uses the World: each draft of the book beside it, of every series book
  // sharing it, or of the branch that owns it.
  const std::set<std::string> created = created_entry_ids(receipt);
  {
    auto owners = read_world_with_owner(world_file, registry);
    if (!owners) return std::move(owners).take_error();
    if (domain::batch_ids_referenced(owning_manuscripts(owners->owners), created))
      return make_error(std::string(domain::kBatchEntryLinked));
  }
  json::Value world = loaded->value;
  const std::pair<const char*, const std::vector<model::Delta>*> groups[] = {
      {"entities", &receipt.entities}, {"relations", &receipt.relations}};
  for (const auto& [key, deltas] : groups) {
    json::Array list = list_under(world, key);
    for (const auto& delta : *deltas) {
      auto found = std::find_if(list.begin(), list.end(), [&](const json::Value& item) {
        const json::Value* id = item.find("id");
        return id && id->is_string() && id->as_string() == delta.id;
      });
      // An entry with a `before` is replaced where it stands, and one the import created is
      // erased. One the import removed is appended, so it returns at the end of the list and not
      // in its old place.
      if (found != list.end() && delta.before)
        *found = *delta.before;
      else if (found != list.end())
        list.erase(found);
      else if (delta.before)
        list.push_back(*delta.before);
    }
    world.as_object().insert_or_assign(key, json::Value(std::move(list)));
  }
  // Gathered after the restore, so entries that have just come back count as present and those
  // just erased do not.
  std::set<std::string> present;
  for (const auto& entity : list_under(world, "entities"))
    if (const json::Value* id = entity.find("id"); id && id->is_string()) present.insert(id->as_string());
  // Only relations that the undo brings back are checked. If one ran from A to B and B has been
  // deleted since the import, restoring it would leave a connection to nothing.
  for (const auto& delta : receipt.relations) {
    if (!delta.before) continue;
    const json::Value* from = delta.before->find("from");
    const json::Value* to = delta.before->find("to");
    if (!from || !from->is_string() || !to || !to->is_string() || !present.contains(from->as_string()) ||
        !present.contains(to->as_string()))
      return make_error("A connected entry was removed after import. Restore it before undoing.");
  }
  for (const auto& delta : receipt.entities) {
    if (!delta.before) continue;
    const json::Value* parent = delta.before->find("parentId");
    // An empty `parentId` means no parent, just as `normalize_entry_json` treats it.
    if (parent && parent->is_string() && !parent->as_string().empty() &&
        !present.contains(parent->as_string()))
      return make_error("A parent entry was removed after import. Restore it before undoing.");
  }
  world.as_object().insert_or_assign("updatedAt", json::Value(current_timestamp()));
  // Kept in the receipt so that a second undo is refused and history stops testing the batch for
  // conflicts.
  receipt.undone = true;
  // No pictures are passed, so those the import brought stay on disk. The receipt's old bytes go
  // along because its file is replaced, not created.
  return write_markdown_import(loaded->folder, loaded->bytes, world, receipt, read->bytes, {});
}

Result<std::vector<MarkdownHistoryRow>> markdown_import_history(const fs::path& world_file,
                                                                const model::World& expected) {
  auto guard = storage_lock();
  auto loaded = load_world_for_markdown_import(world_file, expected);
  if (!loaded) return std::move(loaded).take_error();
  auto entries = list_folder(loaded->folder);
  if (!entries) return std::move(entries).take_error();
  std::vector<MarkdownHistoryRow> rows;
  for (const auto& entry : *entries) {
    const std::string& name = entry.name;
    // The length test keeps prefix and suffix from overlapping and the subtraction below from
    // wrapping round. They take 16 and 5 characters, so a name with a 36-character UUID has 57 and
    // yields `substr(16, 36)`.
    if (name.size() < kReceiptPrefix.size() + kReceiptSuffix.size() || !name.starts_with(kReceiptPrefix) ||
        !name.ends_with(kReceiptSuffix))
      continue;
    if (rows.size() >= kHistoryLimit) return make_error("Import history exceeds 1,000 batches.");
    const std::string batch =
        name.substr(kReceiptPrefix.size(), name.size() - kReceiptPrefix.size() - kReceiptSuffix.size());
    // One receipt that cannot be read fails the whole history; it is not left out silently.
    auto read = read_markdown_receipt(loaded->folder, batch, name);
    if (!read) return std::move(read).take_error();
    const model::markdown_import::Receipt& receipt = read->receipt;
    if (receipt.world_id != expected.id) continue;
    MarkdownHistoryRow row{receipt.id, receipt.created_at, receipt.entities.size(), receipt.undone, {}};
    // An undone batch keeps an empty list: its `after` values have been taken out of the World, so
    // the test would report its own undo as changes.
    if (!receipt.undone) row.conflicts = markdown_import_conflicts(loaded->value, receipt);
    rows.push_back(std::move(row));
  }
  // Newest first by the text of the time (byte order), equal times in listing order.
  std::stable_sort(rows.begin(), rows.end(), [](const MarkdownHistoryRow& a, const MarkdownHistoryRow& b) {
    return a.created_at > b.created_at;
  });
  return rows;
}

json::Value markdown_history_json(const std::vector<MarkdownHistoryRow>& rows) {
  json::Array out;
  for (const auto& row : rows) {
    json::Object object;
    // Members are appended to the raw list, so they keep this order and each key must be given
    // only once.
    auto& m = object.raw_members();
    json::Array conflicts;
    for (const auto& c : row.conflicts) conflicts.emplace_back(c);
    m.emplace_back("id", json::Value(row.id));
    m.emplace_back("createdAt", json::Value(row.created_at));
    m.emplace_back("entries", json::Value(static_cast<unsigned long long>(row.entries)));
    m.emplace_back("undone", json::Value(row.undone));
    m.emplace_back("conflicts", json::Value(std::move(conflicts)));
    out.emplace_back(std::move(object));
  }
  return json::Value(std::move(out));
}

}  // namespace sorvel::persistence
