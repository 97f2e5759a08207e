// Taking selected draft changes into the canon: the accepted draft list is merged on the canon's
// stored form, then each draft's manuscript and the list itself are written only where they
// differ from the canon's bytes.
#include <map>

#include "json/stored_text.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/branches/branch_drafts.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::persistence {

using json::Value;

Result<std::vector<PlannedFile>> plan_draft_changes(const DraftManuscripts& canon, const DraftManuscripts& branch,
                                                    const model::BranchSnapshot& snapshot,
                                                    const std::vector<domain::BranchChange>& changes,
                                                    const std::vector<model::BranchAcceptanceSelection>& selections,
                                                    const std::optional<std::string>& requested_active) {
  const Value normalized = draft_list_value(canon.list_value, snapshot, false);
  auto accepted = domain::apply_selected_changes(normalized, changes, selections);
  if (!accepted) return std::move(accepted).take_error();
  Value full = restore_canon_details(&canon.list_value, &normalized, *accepted, &branch.list_value, false);

  const Value* canon_series = nullptr;
  if (auto open = canon.manuscripts.find(canon.active_draft_id); open != canon.manuscripts.end()) {
    const Value& metadata = open->second.document["metadata"];
    if (metadata.is_object()) canon_series = metadata.as_object().find("series");
  }
  Value* drafts = full.is_object() ? full.as_object().find("drafts") : nullptr;
  if (drafts == nullptr || !drafts->is_array()) return make_error("Accepted draft collection is invalid");
  auto& elements = drafts->as_array();
  if (canon_series != nullptr) {
    for (Value& element : elements) {
      const Value& id = element["id"];
      if (!id.is_string() || canon.manuscripts.count(id.as_string())) continue;
      Value* content = element.is_object() ? element.as_object().find("content") : nullptr;
      if (content != nullptr && content->is_object()) {
        Value& metadata = content->as_object()["metadata"];
        if (metadata.is_object()) metadata.as_object().insert_or_assign("series", *canon_series);
      }
    }
  }

  const std::string open_id = requested_active.value_or(canon.active_draft_id);
  auto has_id = [&](const std::string& wanted) {
    for (const Value& element : elements) {
      if (element["id"].is_string() && element["id"].as_string() == wanted) return true;
    }
    return false;
  };
  if (!has_id(open_id)) {
    return make_error("Choose which remaining draft to open before accepting deletion of the active draft");
  }
  if (requested_active && *requested_active != canon.active_draft_id && has_id(canon.active_draft_id)) {
    return make_error("The open canon draft stays unchanged unless its deletion needs a replacement");
  }

  std::map<std::string, std::string> written;  // path -> bytes
  json::Array new_list;
  for (const Value& element : elements) {
    const Value& id_value = element["id"];
    if (!id_value.is_string()) return make_error("Accepted draft identity missing");
    const std::string& id = id_value.as_string();
    const Value* content = element.as_object().find("content");
    if (content == nullptr) return make_error("Accepted manuscript missing");
    auto book = model::deserialize_book_value(*content);
    if (!book) return make_error("Accepted draft " + id + " is invalid: " + book.error());
    if (book->id != snapshot.identity.base_book_id || book->metadata.experimental_branch) {
      return make_error("An accepted draft must retain canon ownership");
    }
    const std::string path = id == open_id ? snapshot.book_file : "drafts/" + id + ".json";
    auto same = canon.manuscripts.find(id);
    // A changed manuscript is written as every save writes a book: keys in the record's order.
    std::string bytes;
    if (same != canon.manuscripts.end() && same->second.document == *content) {
      bytes = same->second.bytes;
    } else {
      auto text = json::write_pretty_stored(*book);
      if (!text) return make_error("Accepted draft " + id + " is invalid: " + text.error());
      bytes = std::move(text).value();
    }
    if (!written.emplace(path, std::move(bytes)).second) return make_error("Two drafts cannot share a content file");
    json::Object entry = element.as_object();
    entry.erase("content");
    entry.insert_or_assign("contentFile", Value(path));
    entry.insert_or_assign("wordCount", Value(static_cast<unsigned long long>(domain::book_word_total(*book))));
    new_list.push_back(Value(std::move(entry)));
  }

  std::vector<PlannedFile> out;
  std::map<std::string, const std::string*> canon_files;
  for (const auto& [id, manuscript] : canon.manuscripts) canon_files[manuscript.path] = &manuscript.bytes;
  std::set<std::string> paths;
  for (const auto& [path, bytes] : canon_files) paths.insert(path);
  for (const auto& [path, bytes] : written) paths.insert(path);
  for (const std::string& path : paths) {
    auto old_file = canon_files.find(path);
    auto new_file = written.find(path);
    const std::string* before = old_file != canon_files.end() ? old_file->second : nullptr;
    if (before != nullptr && new_file != written.end() && *before == new_file->second) continue;
    out.push_back({"book", path, before ? std::optional(content_hash_hex(*before)) : std::nullopt,
                   new_file != written.end() ? std::optional(new_file->second) : std::nullopt});
  }

  if (!canon.list_document && new_list.size() == 1) {
    const auto& old_drafts = canon.list_value["drafts"].as_array();
    bool same_names = old_drafts.size() == 1;
    for (const char* key : {"id", "name"}) {
      same_names = same_names && new_list[0][key] == old_drafts[0][key];
    }
    if (same_names) return out;
  }
  Value document = canon.list_document && canon.list_document->is_object()
                       ? *canon.list_document
                       : Value(json::Object{{"version", Value(1)}});
  document.as_object().insert_or_assign("activeDraftId", Value(open_id));
  document.as_object().insert_or_assign("drafts", Value(std::move(new_list)));
  if (!canon.list_document || !(document == *canon.list_document)) {
    out.push_back({"book", "drafts.json",
                   canon.list_bytes ? std::optional(content_hash_hex(*canon.list_bytes)) : std::nullopt,
                   json::write_pretty(document)});
  }
  return out;
}

}  // namespace sorvel::persistence
