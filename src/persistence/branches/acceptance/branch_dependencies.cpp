// The dependency check of an acceptance: every reference the accepted canon would leave
// dangling that the canon does not already leave dangling. Reads documents, writes nothing.
#include <algorithm>
#include <functional>
#include <map>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/branches/branch_diff.hpp"
#include "src/persistence/apparatus/source_attachments.hpp"
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::persistence {

using json::Value;

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_dormant_draft(const FileKey& key) {
  return key.first == "book" && key.second.size() >= 7 && starts_with(key.second, "drafts/") &&
         ends_with(key.second, ".json");
}

}  // namespace

namespace {

using GapKey = std::pair<std::string, std::string>;
using Gaps = std::map<GapKey, std::string>;
using DocumentReader = std::function<Result<std::string>(const std::string& owner, const std::string& path)>;

// A path step is [kind, value] as compact JSON; the key of a gap is [label, path].
void image_asset_gaps(const Value& value, const std::string& label, const std::set<std::string>& asset_ids,
                      std::vector<Value>& path, Gaps& gaps) {
  if (value.is_object()) {
    for (const auto& [key, child] : value.as_object()) {
      if (key == "worldCompanion") continue;
      path.push_back(Value(json::Array{Value("field"), Value(key)}));
      const bool asset_key = key == "assetId" || ends_with(key, "AssetId");
      if (asset_key && child.is_string() && !child.as_string().empty()) {
        if (!asset_ids.count(child.as_string())) {
          const std::string first =
              json::write_compact(Value(json::Array{Value(label), Value(json::Array(path))}));
          gaps[{first, child.as_string()}] =
              "Select the required image asset entry together with its reference: " + child.as_string() +
              " (" + label + ")";
        }
      } else {
        image_asset_gaps(child, label, asset_ids, path, gaps);
      }
      path.pop_back();
    }
  } else if (value.is_array()) {
    const auto& elements = value.as_array();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const Value* id = elements[i].is_object() ? elements[i].as_object().find("id") : nullptr;
      if (id != nullptr && id->is_string()) {
        path.push_back(Value(json::Array{Value("item"), *id}));
      } else {
        path.push_back(Value(json::Array{Value("index"), Value(std::to_string(i))}));
      }
      image_asset_gaps(elements[i], label, asset_ids, path, gaps);
      path.pop_back();
    }
  }
}

Result<Gaps> dependency_gaps(const FileKeys& keys, const std::string& book_file, const DocumentReader& read) {
  Gaps gaps;
  std::string active_draft_id = "draft-1";
  if (keys.count({"book", "drafts.json"})) {
    auto bytes = read("book", "drafts.json");
    if (!bytes) return std::move(bytes).take_error();
    auto list = json::read_record<model::DraftsState>(*bytes);
    if (!list) return make_error("Cannot inspect draft dependencies: " + list.error());
    active_draft_id = list->active_draft_id;
  }
  if (keys.count({"world", "world.json"})) {
    auto bytes = read("world", "world.json");
    if (!bytes) return std::move(bytes).take_error();
    auto world = model::world_from_json_bytes(*bytes);
    if (!world) return make_error("Cannot inspect Wiki dependencies: " + world.error());
    auto wiki = domain::collect_wiki_dependencies(*world, keys);
    for (auto& [key, message] : wiki) gaps[key] = std::move(message);
  }
  for (const FileKey& key : keys) {
    if (key.first != "book" || (key.second != book_file && !is_dormant_draft(key))) continue;
    auto bytes = read("book", key.second);
    if (!bytes) return std::move(bytes).take_error();
    auto book = model::deserialize_book(*bytes);
    if (!book) return make_error("Cannot inspect manuscript dependencies: " + book.error());
    const std::string label =
        "draft " + (key.second == book_file ? active_draft_id : key.second.substr(7, key.second.size() - 12));
    std::set<std::string> asset_ids;
    for (const auto& asset : book->assets) asset_ids.insert(asset.id);
    // Walked as the book model writes it: members the model does not keep name nothing, and a
    // record stored in its positional form shows its keys.
    const Value value = model::write_book_value(*book);
    std::vector<Value> path;
    image_asset_gaps(value, label, asset_ids, path, gaps);
  }
  if (keys.count({"book", "apparatus.json"})) {
    auto bytes = read("book", "apparatus.json");
    if (!bytes) return std::move(bytes).take_error();
    auto apparatus = model::read_apparatus_json(*bytes);
    if (!apparatus || apparatus->version >= 3) {
      gaps[{"apparatus format", content_hash_hex(*bytes)}] =
          "Selected apparatus data is invalid or from an unsupported newer version";
    } else {
      for (const auto& source : apparatus->sources) {
        if (!source.attachment || source.attachment->empty()) continue;
        const std::string& name = *source.attachment;
        if (join_safe_file_name(".", name) && keys.count({"book", "sources/" + name})) continue;
        gaps[{"source attachment " + source.id, name}] =
            "Select the required source attachment too, or remove its reference: " + name + " (" +
            source.title + ")";
      }
    }
  }
  return gaps;
}

// The bytes a document will have after the plan: the planned ones when the plan writes it.
Result<std::string> read_accepted_document(const std::vector<PlannedFile>& plan, const OwnerRoots& roots,
                                           const std::string& owner, const std::string& path) {
  auto planned = std::find_if(plan.begin(), plan.end(),
                              [&](const PlannedFile& f) { return f.owner == owner && f.path == path; });
  if (planned != plan.end()) {
    if (!planned->after) return make_error("Accepted dependency document is missing: " + path);
    return *planned->after;
  }
  auto read = read_owner_file(roots, owner, path);
  if (!read) return std::move(read).take_error();
  if (!*read) return make_error("Accepted dependency document is missing: " + path);
  return std::move(**read);
}

}  // namespace

Result<void> check_branch_dependencies(const FileKeys& canon_keys, const FileKeys& accepted_keys,
                                       const std::string& book_file, const OwnerRoots& canon_roots,
                                       const std::vector<PlannedFile>& plan) {
  auto canon = dependency_gaps(canon_keys, book_file,
                               [&](const std::string& owner, const std::string& path) -> Result<std::string> {
                                 auto read = read_owner_file(canon_roots, owner, path);
                                 if (!read) return std::move(read).take_error();
                                 if (!*read)
                                   return make_error("Canon dependency document is missing: " + path);
                                 return std::move(**read);
                               });
  if (!canon) return std::move(canon).take_error();
  auto accepted =
      dependency_gaps(accepted_keys, book_file, [&](const std::string& owner, const std::string& path) {
        return read_accepted_document(plan, canon_roots, owner, path);
      });
  if (!accepted) return std::move(accepted).take_error();
  for (const auto& [key, message] : *accepted) {
    if (!canon->count(key)) return make_error(message);
  }
  return {};
}

}  // namespace sorvel::persistence
