/*
 * Loads the drafts of one version of a book and refuses the set unless list, inventory and files
 * agree. read_draft_manuscripts takes its list from "drafts.json" or, where the inventory has
 * none, makes a list of one draft around the book file. It then reads each listed manuscript
 * through read_draft_document, which holds the bytes against the inventory's digest, and joins
 * document and list entry. The resulting list_value has the shape draft_list_value needs to strip
 * and normalise it for comparison. The first failure ends the reading with an error.
 */
#include "src/persistence/branches/branch_drafts.hpp"

#include <utility>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/style/feature_records.hpp"
#include "src/domain/branches/branch_diff.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {

using json::Value;

namespace {

struct ReadDocument {
  Value document;
  std::string bytes;
  bool owner_checked = false;
};

// Tells three outcomes apart: an error, an empty optional when the inventory does not list the
// path for the owner "book", and a document whose bytes match the inventory. Callers decide
// whether absence is an error. A match with `known` uses it up, so a later call with the same
// pointer parses the file.
Result<std::optional<ReadDocument>> read_draft_document(const TransactionOwners& roots,
                                                        const std::vector<model::SnapshotFile>& inventory,
                                                        const std::string& path,
                                                        std::optional<KnownBook>* known = nullptr) {
  const model::SnapshotFile* entry = nullptr;
  for (const auto& file : inventory) {
    if (file.owner == "book" && file.path == path) {
      entry = &file;
      break;
    }
  }
  if (!entry) return std::optional<ReadDocument>();
  auto resolved = resolve_transaction_path(roots, "book", path);
  if (!resolved) return std::move(resolved).take_error();
  // The file is read even when a known book is at hand, because only its present bytes can show
  // that the known document still applies. What a match saves is the parse and, with a digest, the
  // hash.
  auto bytes = read_book_bytes(*resolved, Links::Refuse);
  if (!bytes) return std::move(bytes).take_error();
  // The same bytes as ones of a known digest are not hashed again.
  const bool same_as_known = known && known->has_value() && (*known)->bytes == *bytes;
  // A known book without a digest still spares the parse, but its bytes are hashed here.
  const bool digest_known = same_as_known && !(*known)->sha256.empty();
  // The inventory's digest decides even when the bytes equal the known ones: a known book that
  // differs from the inventory is refused too.
  if ((digest_known ? (*known)->sha256 : content_hash_hex(*bytes)) != entry->sha256) {
    return make_error("A draft changed during comparison");
  }
  if (same_as_known) {
    // The document is moved out, so `known` must be emptied at once. Left in place, its bytes
    // would match again on a later call and hand out a moved-from document.
    ReadDocument read{std::move((*known)->document), std::move(bytes).value(), (*known)->owner_checked};
    known->reset();
    return std::optional<ReadDocument>(std::move(read));
  }
  auto document = json::parse(*bytes);
  if (!document) return make_error("Cannot compare draft file " + path + ": " + document.error());
  return std::optional<ReadDocument>(ReadDocument{std::move(document).value(), std::move(bytes).value()});
}

// Builds a list entry from the record, for drafts with no stored entry to copy, as when the list
// was made from the book file alone.
Value meta_value(const model::DraftMeta& meta) {
  return Value(json::Object{{"id", Value(meta.id)},
                            {"name", Value(meta.name)},
                            {"createdAt", Value(meta.created_at)},
                            {"updatedAt", Value(meta.updated_at)},
                            {"wordCount", Value(static_cast<unsigned long long>(meta.word_count))},
                            {"contentFile", Value(meta.content_file)}});
}

std::string text_member(const Value& value, std::string_view key) {
  const Value& member = value[key];
  return member.is_string() ? member.as_string() : std::string();
}

// The size test must come first: with a suffix longer than the text the subtraction would wrap
// round and substr would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

Result<DraftManuscripts> read_draft_manuscripts(const TransactionOwners& roots,
                                                const std::vector<model::SnapshotFile>& inventory,
                                                const std::string& active_path, DraftReading reading) {
  DraftManuscripts out;
  model::DraftsState list;
  std::optional<ReadDocument> active_read;
  // No known book is passed, since the one in `reading` stands for the book file and not for the
  // list.
  auto stored = read_draft_document(roots, inventory, "drafts.json");
  if (!stored) return std::move(stored).take_error();
  if (stored->has_value()) {
    // The draft list's own rule: a key its text repeats is a reading error, never the last value.
    json::ReadOptions options;
    options.refuse_repeated_keys = true;
    auto state = json::read_record<model::DraftsState>((*stored)->document, options);
    if (!state) return make_error("Cannot compare the draft list: " + state.error());
    // A list that reads well but has another version or no drafts is refused here, so the loop
    // below has at least one draft.
    if (state->version != 1 || state->drafts.empty()) {
      return make_error("Resolve the draft list before comparing branches");
    }
    list = std::move(state).value();
    out.list_bytes = (*stored)->bytes;
    // The parsed list is kept beside the record because the entries built below are copied from
    // it, with whatever members they hold.
    out.list_document = (*stored)->document;
  } else {
    // Without "drafts.json" the book file is the only draft. It is read before the loop because
    // the made-up entry takes its times from the document.
    auto active = read_draft_document(roots, inventory, active_path, &reading.active);
    if (!active) return std::move(active).take_error();
    if (!active->has_value()) return make_error("The active manuscript is missing");
    active_read = std::move(**active);  // read once: the loop below takes it
    list.version = 1;
    list.active_draft_id = "draft-1";
    // The word count is a placeholder of 0; draft_list_value removes that member before any
    // comparison.
    list.drafts.push_back({"draft-1", "Draft 1", text_member(active_read->document, "createdAt"),
                           text_member(active_read->document, "updatedAt"), 0, active_path});
  }

  out.active_draft_id = list.active_draft_id;
  out.registered_files.insert("drafts.json");
  json::Array elements;
  std::set<std::string> ids;
  for (const auto& meta : list.drafts) {
    // The id becomes part of a file path just below, so it is checked before that path is built. A
    // repeated id would also overwrite the earlier manuscript in the map.
    if (!valid_draft_id(meta.id) || !ids.insert(meta.id).second) {
      return make_error("Drafts must have unique safe identities");
    }
    // The path follows from the id and not from the stored location. With "draft-1" open,
    // "draft-1" gives active_path and "draft-2" gives "drafts/draft-2.json".
    const std::string expected =
        meta.id == list.active_draft_id ? active_path : "drafts/" + meta.id + ".json";
    // An empty location is accepted, and the derived path is used for it.
    if (!meta.content_file.empty() && meta.content_file != expected) {
      return make_error("A draft's content location disagrees with its identity");
    }
    // The exchange leaves active_read empty after its one use; a plain move would leave the
    // optional filled with a moved-from document. The known book is offered only for active_path,
    // the one file it can stand for.
    auto manuscript = active_read && expected == active_path
                          ? Result<std::optional<ReadDocument>>(std::exchange(active_read, std::nullopt))
                          : read_draft_document(roots, inventory, expected,
                                                expected == active_path ? &reading.active : nullptr);
    if (!manuscript) return std::move(manuscript).take_error();
    if (!manuscript->has_value()) return make_error("A draft manuscript is missing: " + expected);

    Value element;
    if (out.list_document) {
      const Value& drafts = (*out.list_document)["drafts"];
      if (drafts.is_array()) {
        // Looks for the stored entry with this id. If none is found, `element` stays a non-object
        // and the entry is built from the record instead.
        for (const Value& stored_entry : drafts.as_array()) {
          const Value& id = stored_entry["id"];
          if (stored_entry.is_object() && id.is_string() && id.as_string() == meta.id) {
            element = stored_entry;
            break;
          }
        }
      }
    }
    if (!element.is_object()) element = meta_value(meta);
    ReadDocument& read = **manuscript;
    if (reading.documents_in_list_only) {
      element.as_object().insert_or_assign("content", std::move(read.document));
      // Set to null on purpose, so that the map holds a definite null and not whatever the move
      // left behind.
      read.document = Value();
    } else {
      element.as_object().insert_or_assign("content", read.document);
    }
    elements.push_back(std::move(element));
    out.registered_files.insert(expected);
    out.manuscripts[meta.id] = {expected, std::move(read.document), std::move(read.bytes),
                                read.owner_checked};
  }
  // Can only be asked after the loop, which fills `ids`.
  if (!ids.count(list.active_draft_id)) return make_error("The active draft is missing from its list");
  for (const auto& file : inventory) {
    // Catches manuscripts the list forgot: "drafts/draft-3.json" is refused when only "draft-1"
    // and "draft-2" are listed. Other files under "drafts/", such as "drafts/notes.txt", pass.
    if (file.owner == "book" && file.path.rfind("drafts/", 0) == 0 && ends_with(file.path, ".json") &&
        !out.registered_files.count(file.path)) {
      return make_error("A dormant manuscript is not registered in the draft list: " + file.path);
    }
  }
  // Built by moving: an initializer list would copy every manuscript once more.
  json::Object list_object;
  list_object.insert_or_assign("drafts", Value(std::move(elements)));
  out.list_value = Value(std::move(list_object));
  return out;
}

// Needs an object whose "drafts" member is an array, as read_draft_manuscripts builds it. The
// value is changed in place and returned.
Value draft_list_value(Value list_value, const model::BranchSnapshot& snapshot, bool branch_side) {
  Value value = std::move(list_value);
  const domain::NormalizeIdentity identity{snapshot.identity.name, snapshot.identity.base_book_id,
                                           snapshot.identity.base_world_id, snapshot.branch_book_id,
                                           snapshot.branch_world_id};
  for (Value& element : value.as_object()["drafts"].as_array()) {
    if (!element.is_object()) continue;
    auto& members = element.as_object();
    // These members can differ while the draft's text is the same. A draft open in one version and
    // dormant in another has two different contentFile values, which would otherwise show up as a
    // change.
    for (const char* key : {"contentFile", "wordCount", "createdAt", "updatedAt"}) members.erase(key);
    // An entry without content stays in the list with its remaining members.
    if (Value* content = members.find("content")) {
      domain::normalize_compared_document(*content, identity, branch_side, true, false);
    }
  }
  return value;
}

}  // namespace sorvel::persistence
