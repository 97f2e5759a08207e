// The acceptance planner: the selected changes of each document merged into one new document,
// selected files copied as they are, then the accepted canon checked as a whole.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <tuple>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/branches/branch_diff.hpp"
#include "src/domain/world/operations/path_orderings.hpp"
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/branches/acceptance/branch_comparison.hpp"
#include "src/persistence/branches/branch_drafts.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/branches/referenced_files.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;
using json::Value;

Result<std::optional<std::string>> read_owner_file(const OwnerRoots& roots, const std::string& owner,
                                                   const std::string& path) {
  // Resolving comes first, so a path the rule refuses is never looked at or read.
  auto resolved = resolve_transaction_path(roots, owner, path);
  if (!resolved) return std::move(resolved).take_error();
  // A folder under a file's name fails as reading it would, with the system's own words; a pipe
  // or device is refused unread, since reading one could wait for ever.
  if (auto info = link_metadata(*resolved); info && info->has_value() && S_ISDIR((*info)->st_mode))
    return make_error(os_error_text(EISDIR));
  // Any file of a book or World may be planned, whatever its size: a file the branch holds must
  // never be refused as too large while the comparison lists it.
  return read_whole_file_if_present(*resolved, FileKind::Asset, Links::Refuse);
}

namespace {

// Null and non-objects answer null, so the recursion below can step into documents that lack a
// whole branch of the tree without testing at each level.
const Value* member(const Value* value, const std::string& key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  return value->as_object().find(key);
}

// One element without a string id makes the whole array a plain one. An empty array counts as
// keyed, which is harmless because restoring it gives an empty array again.
bool keyed_array(const Value& value) {
  if (!value.is_array()) return false;
  for (const Value& element : value.as_array()) {
    if (!element.is_object()) return false;
    const Value* id = element.as_object().find("id");
    if (id == nullptr || !id->is_string()) return false;
  }
  return true;
}

// The first match wins if an id is repeated.
const Value* element_with_id(const Value* array, const std::string& id) {
  if (array == nullptr || !array->is_array()) return nullptr;
  for (const Value& element : array->as_array()) {
    const Value* element_id = member(&element, "id");
    if (element_id != nullptr && element_id->is_string() && element_id->as_string() == id) return &element;
  }
  return nullptr;
}

// Declared ahead because it and restore_canon_details call each other, one level of nesting at a
// time.
Value restore_keyed_items(const Value* canon, const Value* normalized, const Value& merged,
                          const Value* branch, bool under_fields);

}  // namespace

// Walks the four documents in step, with the merged one deciding the content. For canon {a:1,
// updatedAt:T}, normalized {a:1} and merged {a:2}, the result starts as the canon's copy, takes
// a:2 and keeps updatedAt:T.
Value restore_canon_details(const Value* canon, const Value* normalized, const Value& merged,
                            const Value* branch, bool under_fields) {
  // An untouched part is answered with the canon's own value, details below it included. Kinds are
  // compared too, so an equal value of another kind still counts as changed.
  if (normalized != nullptr && normalized->kind() == merged.kind() && *normalized == merged) {
    return canon != nullptr ? *canon : merged;
  }
  if (merged.is_object()) {
    json::Object result = canon != nullptr && canon->is_object() ? canon->as_object() : json::Object();
    // A member in the normalized canon but not in the merge was deleted by it and must go. One
    // that only the raw canon has was never offered for comparison, so it stays.
    if (normalized != nullptr && normalized->is_object()) {
      for (const auto& [key, value] : normalized->as_object()) {
        if (!merged.as_object().contains(key)) result.erase(key);
      }
    }
    // Once a "fields" member is entered, under_fields stays true for everything beneath it,
    // however deep.
    for (const auto& [key, value] : merged.as_object()) {
      result.insert_or_assign(
          key, restore_canon_details(member(canon, key), member(normalized, key), value, member(branch, key),
                                     under_fields || key == "fields"));
    }
    // An object new to the canon has no times there to keep, so the branch supplies them. Times
    // the canon or the merge already gave are not overwritten.
    if (!under_fields) {
      for (const char* key : {"createdAt", "updatedAt"}) {
        const Value* from_branch = member(branch, key);
        if (!result.contains(key) && from_branch != nullptr) result.insert_or_assign(key, *from_branch);
      }
    }
    return Value(std::move(result));
  }
  if (keyed_array(merged)) return restore_keyed_items(canon, normalized, merged, branch, under_fields);
  // Scalars and arrays without ids are taken as merged, since there is no key to match their
  // elements by.
  return merged;
}

namespace {

// Each element against the elements with its id, wherever they stand.
Value restore_keyed_items(const Value* canon, const Value* normalized, const Value& merged,
                          const Value* branch, bool under_fields) {
  // Order and membership come from the merge alone: an element it dropped does not return from the
  // canon, and a moved one still finds its details by id.
  json::Array result;
  for (const Value& element : merged.as_array()) {
    // The unchecked lookup relies on keyed_array having found a string id in every element.
    const std::string& id = element.as_object().find("id")->as_string();
    result.push_back(restore_canon_details(element_with_id(canon, id), element_with_id(normalized, id),
                                           element, element_with_id(branch, id), under_fields));
  }
  return Value(std::move(result));
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Ordered by kind (json, file, drafts), then owner, then file.
using GroupKey = std::tuple<ChangeKind, std::string, std::string>;

Result<std::optional<Value>> parse_side(const std::optional<std::string>& bytes) {
  // A missing file gives an empty optional, which stays distinct from a file whose content is the
  // JSON value null.
  if (!bytes) return std::optional<Value>();
  auto value = json::parse(*bytes);
  if (!value) return make_error(value.error());
  return std::optional<Value>(std::move(value).value());
}

bool is_world_document(const std::string& owner, const std::string& path) {
  return owner == "world" && path == "world.json";
}

// Changes the value in place, so callers pass a copy when they still need the raw document for its
// details.
Result<void> normalize_accepted_document(Value& value, const model::BranchSnapshot& s,
                                         const std::string& owner, const std::string& path) {
  // A file under "drafts/" is treated as a manuscript only when it is an object with a "metadata"
  // member; other documents there are normalized as plain ones.
  const bool book = owner == "book" &&
                    (path == s.book_file || (path.size() >= 7 && starts_with(path, "drafts/") &&
                                             value.is_object() && value.as_object().contains("metadata")));
  const bool world = is_world_document(owner, path);
  // Page ids are assigned before normalizing, so the pages already carry them when changes are
  // applied to the normalized World.
  if (world) {
    if (auto assigned = domain::assign_wiki_page_ids(value); !assigned) return assigned;
  }
  const domain::NormalizeIdentity identity{s.identity.name, s.identity.base_book_id, s.identity.base_world_id,
                                           s.branch_book_id, s.branch_world_id};
  domain::normalize_compared_document(value, identity, false, book, world);
  return {};
}

// The page ids serve to match pages during the restore and are stripped just before writing, so
// they do not reach the canon's file.
std::string render_merged_document(const Value* canon, const Value* normalized, const Value& merged,
                                   const Value* branch, const std::string& owner, const std::string& path) {
  Value value = restore_canon_details(canon, normalized, merged, branch, false);
  if (is_world_document(owner, path)) domain::strip_wiki_page_ids(value);
  return json::write_pretty(value);
}

}  // namespace

// New World content passes the same checks as any World written to disk (drawn maps, identities,
// current schema) and keeps the members the model does not know, in key order.
Result<std::string> normalize_world_content(const std::string& bytes) {
  auto value = json::parse(bytes);
  if (!value) return make_error(value.error());
  auto world = world_from_json_value(std::move(*value));
  if (!world) return std::move(world).take_error();
  return json::write_pretty(*world);
}

namespace {

// Reads the document as it will be after the acceptance. A planned deletion and a file that never
// existed both end without bytes and give the same refusal.
Result<Value> planned_document_value(const std::vector<PlannedFile>& plan, const OwnerRoots& roots,
                                     const std::string& owner, const std::string& path) {
  std::optional<std::string> bytes;
  auto planned = std::find_if(plan.begin(), plan.end(),
                              [&](const PlannedFile& f) { return f.owner == owner && f.path == path; });
  if (planned != plan.end()) {
    bytes = planned->after;
  } else {
    auto read = read_owner_file(roots, owner, path);
    if (!read) return std::move(read).take_error();
    bytes = std::move(*read);
  }
  if (!bytes) return make_error("Acceptance cannot remove the book or World document");
  auto value = json::parse(*bytes);
  if (!value) return make_error(value.error());
  return std::move(value).value();
}

FileKeys file_keys(const std::vector<model::SnapshotFile>& files) {
  FileKeys keys;
  for (const auto& file : files) keys.emplace(file.owner, file.path);
  return keys;
}

FileKeys folder_keys(const std::vector<model::SnapshotDirectory>& folders) {
  FileKeys keys;
  for (const auto& folder : folders) keys.emplace(folder.owner, folder.path);
  return keys;
}

// "a/b/c.png" gives "a/b" and "world.json" gives an empty string, which is what ends the walk up
// through the parents in plan_folders.
std::string folder_part(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Whole path components: "a/b" lies in "a", "ab" does not.
bool component_prefix(const std::string& outer, const std::string& inner) {
  return inner == outer ||
         (starts_with(inner, outer) && inner.size() > outer.size() && inner[outer.size()] == '/');
}

// More "/"-separated pieces first; a stable sort keeps equal depths in key order.
bool deeper_folder_first(const FileKey& a, const FileKey& b) {
  return domain::compare_paths_deepest_first({a.first, a.second}, {b.first, b.second});
}

// Looks at any depth. The added slash keeps the folder "maps" from claiming "maps-old/a.png".
bool owner_file_under_folder(const FileKeys& accepted, const FileKey& folder) {
  const std::string prefix = folder.second + "/";
  return std::any_of(accepted.begin(), accepted.end(), [&](const FileKey& key) {
    return key.first == folder.first && starts_with(key.second, prefix);
  });
}

// A canon folder below stays: it is not marked for removal.
bool kept_folder_under(const FileKeys& canon_folders, const FileKeys& marked, const FileKey& folder) {
  const std::string prefix = folder.second + "/";
  return std::any_of(canon_folders.begin(), canon_folders.end(), [&](const FileKey& key) {
    return key.first == folder.first && starts_with(key.second, prefix) && !marked.count(key);
  });
}

// A planned deletion of the owner lies in the folder, below it, or in one of its parents; a
// deleted file at the top of the owner folder does not count.
bool deletion_touches_folder(const std::vector<PlannedFile>& plan, const FileKey& folder) {
  return std::any_of(plan.begin(), plan.end(), [&](const PlannedFile& file) {
    if (file.owner != folder.first || file.after) return false;
    const std::string parent = folder_part(file.path);
    // Deleting "a/b/c.png" touches "a/b", its parent "a" and also "a/b/d" below it, but not "a/x".
    return !parent.empty() &&
           (component_prefix(parent, folder.second) || component_prefix(folder.second, parent));
  });
}

// Plans folders in two parts: those the new files need and the canon lacks, then those the branch
// removed and nothing accepted still uses.
Result<std::vector<model::AcceptanceDirectory>> plan_folders(const std::vector<PlannedFile>& plan,
                                                             const BranchInventory& canon_scan,
                                                             const FileKeys& accepted,
                                                             const OwnerRoots& branch_roots,
                                                             const model::BranchSnapshot& snapshot) {
  std::vector<model::AcceptanceDirectory> out;
  const FileKeys canon_folders = folder_keys(canon_scan.directories);
  // A set, because several files may need the same folder. Its order also lists "a" before "a/b",
  // so a parent is created ahead of its child.
  FileKeys create;
  for (const auto& file : plan) {
    if (!file.after) continue;
    // Climbs from the file's folder to the top. With "a" already in the canon, "a/b/c.png" asks
    // only for "a/b".
    for (std::string folder = folder_part(file.path); !folder.empty(); folder = folder_part(folder)) {
      if (!canon_folders.count({file.owner, folder})) create.emplace(file.owner, folder);
    }
  }
  for (const auto& [owner, path] : create) out.push_back({owner, path, false, true});

  // The branch's folders are read from disk as they are now, while the base's come from the
  // snapshot; the difference is what the branch removed.
  auto branch_scan = scan_branch_inventory(branch_roots);
  if (!branch_scan) return std::move(branch_scan).take_error();
  const FileKeys branch_folders = folder_keys(branch_scan->directories);
  const FileKeys base_folders = folder_keys(snapshot.directories);
  std::vector<FileKey> candidates(canon_folders.begin(), canon_folders.end());
  // Children must be judged before parents: "a" can be marked only after "a/b" has been, otherwise
  // the unmarked child would count as a kept folder and hold its parent back.
  std::stable_sort(candidates.begin(), candidates.end(), deeper_folder_first);
  FileKeys marked;
  for (const FileKey& folder : candidates) {
    // A folder missing from the base was added by the canon itself, and one the branch still has
    // was not removed there; neither is a candidate.
    if (!base_folders.count(folder) || branch_folders.count(folder)) continue;
    if (!owner_file_under_folder(accepted, folder) && !kept_folder_under(canon_folders, marked, folder)) {
      marked.insert(folder);
    }
  }
  for (const FileKey& folder : marked) {
    // Being marked is not enough. A folder with no selected deletion in, below or above it stays,
    // so an unrelated selection does not remove empty folders as a side effect.
    if (deletion_touches_folder(plan, folder)) out.push_back({folder.first, folder.second, true, false});
  }
  return out;
}

// The planned entry of one document, when its new bytes differ from the canon's.
void emit(std::vector<PlannedFile>& plan, const std::string& owner, const std::string& file,
          const std::optional<std::string>& canon_bytes, std::optional<std::string> new_bytes) {
  // Absent on both sides means there is nothing to write or delete, and equal bytes need no entry.
  // That is how a selection without effect can leave the plan empty.
  if (!new_bytes && !canon_bytes) return;
  if (new_bytes && canon_bytes && *new_bytes == *canon_bytes) return;
  // The digest pins the canon bytes this entry was planned against; no digest means the file did
  // not exist, and no new bytes means it is to be deleted.
  plan.push_back({owner, file, canon_bytes ? std::optional(content_hash_hex(*canon_bytes)) : std::nullopt,
                  std::move(new_bytes)});
}

// Drafts are planned from both complete sets of manuscripts rather than file by file, because the
// list, the dormant files and the open draft depend on each other.
Result<std::vector<PlannedFile>> plan_drafts(const OwnerRoots& canon_roots, const OwnerRoots& branch_roots,
                                             const model::BranchSnapshot& s,
                                             const std::vector<domain::BranchChange>& changes,
                                             const std::vector<model::BranchAcceptanceSelection>& selections,
                                             const std::optional<std::string>& requested_active) {
  auto canon_scan = scan_branch_inventory(canon_roots);
  if (!canon_scan) return std::move(canon_scan).take_error();
  auto branch_scan = scan_branch_inventory(branch_roots);
  if (!branch_scan) return std::move(branch_scan).take_error();
  auto canon = read_draft_manuscripts(canon_roots, canon_scan->files, s.book_file);
  if (!canon) return std::move(canon).take_error();
  auto branch = read_draft_manuscripts(branch_roots, branch_scan->files, s.book_file);
  if (!branch) return std::move(branch).take_error();
  return plan_draft_changes(*canon, *branch, s, changes, selections, requested_active);
}

}  // namespace

// Compares, groups the selected changes by document, merges each group, then checks the canon as
// it would become. Every refusal returns before a plan is handed out, so a caller never gets half
// of one.
Result<AcceptancePlan> apply_branch_acceptance(const fs::path& project_path,
                                               const fs::path& canon_book_folder,
                                               const fs::path& canon_world_file,
                                               const std::optional<std::string>& series_id,
                                               const model::BranchAcceptanceRequest& request) {
  // Held until return, so the comparison, all reads and the closing comparison happen under one
  // lock.
  StorageGuard guard = storage_lock();
  auto comparison = compare_branch(project_path, canon_book_folder, canon_world_file, series_id);
  if (!comparison) return std::move(comparison).take_error();
  // The selected ids were taken from an earlier comparison, so they are looked up only once the
  // revision shows that it still holds.
  if (comparison->revision != request.revision)
    return make_error("The compared files changed; save and compare again");
  if (request.selected.empty()) return make_error("Select at least one change");
  auto snapshot = read_branch_state(project_path);
  if (!snapshot) return std::move(snapshot).take_error();
  const model::BranchSnapshot& s = *snapshot;

  auto canon_book_root = canonical_path(canon_book_folder);
  if (!canon_book_root) return std::move(canon_book_root).take_error();
  auto world_parent = parent_of(canon_world_file);
  if (!world_parent || world_parent->empty()) return make_error("World folder missing");
  auto canon_world_root = canonical_path(*world_parent);
  if (!canon_world_root) return std::move(canon_world_root).take_error();
  auto working = canonical_path(project_path);
  if (!working) return std::move(working).take_error();
  const OwnerRoots canon_roots{{"book", *canon_book_root}, {"world", *canon_world_root}};
  // A branch keeps its book and World in one folder, so both owners resolve to the same root; in
  // the canon they may be separate.
  const OwnerRoots branch_roots{{"book", *working}, {"world", *working}};

  // Grouping gathers all selected changes of one document, so it is merged and written once
  // instead of each change overwriting the last.
  std::map<GroupKey, std::vector<model::BranchAcceptanceSelection>> groups;
  std::set<std::string> seen;
  for (const auto& selection : request.selected) {
    if (!seen.insert(selection.id).second) return make_error("A change was selected more than once");
    auto found = std::find_if(comparison->changes.begin(), comparison->changes.end(),
                              [&](const ComparedChange& c) { return c.change.id == selection.id; });
    if (found == comparison->changes.end()) return make_error("A selected change is unavailable");
    // A conflict needs its own consent on the selection; being selected alone does not settle it.
    if (found->change.state == domain::ChangeState::Conflict && !selection.resolve_conflict) {
      return make_error("Resolve each selected conflict explicitly");
    }
    // Such a change is valid but needs no write. If every selection is of this state, no group
    // forms and the empty plan is refused further down.
    if (found->change.state == domain::ChangeState::AlreadyApplied) continue;
    groups[{found->kind, found->change.owner, found->change.file}].push_back(
        {selection.id, selection.resolve_conflict});
  }

  AcceptancePlan plan;
  plan.revision = request.revision;
  bool drafts_planned = false;
  for (const auto& [key, selections] : groups) {
    const auto& [kind, owner, file] = key;
    // Collects every change of the document, not only the selected ones, because the merge is
    // given both the full list and the selection.
    std::vector<domain::BranchChange> document_changes;
    for (const auto& compared : comparison->changes) {
      if (compared.kind == kind && compared.change.owner == owner &&
          compared.change.file == file) {
        document_changes.push_back(compared.change);
      }
    }
    if (kind == ChangeKind::drafts) {
      auto drafts =
          plan_drafts(canon_roots, branch_roots, s, document_changes, selections, request.active_draft_id);
      if (!drafts) return std::move(drafts).take_error();
      for (auto& planned : *drafts) plan.files.push_back(std::move(planned));
      // Remembered because a requested open draft has meaning only when drafts are planned;
      // otherwise the request is refused after the loop.
      drafts_planned = true;
      continue;
    }
    auto canon_bytes = read_owner_file(canon_roots, owner, file);
    if (!canon_bytes) return std::move(canon_bytes).take_error();
    auto branch_bytes = read_owner_file(branch_roots, owner, file);
    if (!branch_bytes) return std::move(branch_bytes).take_error();
    std::optional<std::string> new_bytes;
    if (kind == ChangeKind::file) {
      // Files are taken whole from the branch. When the branch has none, the bytes stay empty and
      // the canon's file is planned for deletion.
      new_bytes = *branch_bytes;
    } else {
      auto canon_document = parse_side(*canon_bytes);
      if (!canon_document) return std::move(canon_document).take_error();
      auto branch_document = parse_side(*branch_bytes);
      if (!branch_document) return std::move(branch_document).take_error();
      std::optional<Value> normalized;
      // A copy is normalized and the parsed canon kept as it was, since restoring the details
      // needs both.
      if (*canon_document) {
        normalized = **canon_document;
        if (auto r = normalize_accepted_document(*normalized, s, owner, file); !r)
          return std::move(r).take_error();
      }
      std::optional<Value> merged;
      // An empty path addresses the document itself, as when the branch added or deleted the whole
      // file. It is honoured only as the single selection; several selections go through the
      // merge.
      const domain::BranchChange* whole = nullptr;
      if (selections.size() == 1) {
        for (const auto& change : document_changes) {
          if (change.id == selections[0].id && change.path.empty()) whole = &change;
        }
      }
      if (whole != nullptr) {
        // If the branch no longer has the document, merged stays empty, no bytes are rendered and
        // the entry becomes a deletion.
        if (whole->branch.present) merged = whole->branch.value;
      } else {
        // Changes to parts need a canon document to be applied to.
        if (!normalized) return make_error("Selected document is missing");
        auto applied = domain::apply_selected_changes(*normalized, document_changes, selections);
        if (!applied) return std::move(applied).take_error();
        merged = std::move(applied).value();
      }
      // The normalized copy got its page ids earlier; the raw canon and branch need them too, or
      // the restore could not pair their pages with the merged ones.
      if (is_world_document(owner, file)) {
        for (auto* document : {&*canon_document, &*branch_document}) {
          if (*document) {
            if (auto r = domain::assign_wiki_page_ids(**document); !r) return std::move(r).take_error();
          }
        }
      }
      if (merged) {
        new_bytes = render_merged_document(*canon_document ? &**canon_document : nullptr,
                                           normalized ? &*normalized : nullptr, *merged,
                                           *branch_document ? &**branch_document : nullptr, owner, file);
      }
    }
    // Applies to a newly written World of either kind, merged or copied, and must run before emit
    // so that the comparison with the canon uses the final bytes.
    if (new_bytes && is_world_document(owner, file)) {
      auto world = normalize_world_content(*new_bytes);
      if (!world) return std::move(world).take_error();
      new_bytes = std::move(world).value();
    }
    emit(plan.files, owner, file, *canon_bytes, std::move(new_bytes));
  }
  if (request.active_draft_id && !drafts_planned) {
    return make_error("Choose an open draft only when accepting deletion of the current draft");
  }
  if (plan.files.empty()) return make_error("The selected changes are already present in canon");

  auto canon_scan = scan_branch_inventory(canon_roots);
  if (!canon_scan) return std::move(canon_scan).take_error();
  const FileKeys canon_keys = file_keys(canon_scan->files);
  // The file set after the acceptance: with a canon of a and b, writing c and deleting b leaves a
  // and c.
  FileKeys accepted = canon_keys;
  for (const auto& file : plan.files) {
    if (file.after) {
      accepted.emplace(file.owner, file.path);
    } else {
      accepted.erase({file.owner, file.path});
    }
  }

  // The book and World are read and checked even when the plan touches neither, because a deleted
  // asset or changed draft can break them from outside.
  auto book_value = planned_document_value(plan.files, canon_roots, "book", s.book_file);
  if (!book_value) return std::move(book_value).take_error();
  auto book = json::take_value<model::Book>(std::move(*book_value));
  if (!book) return make_error("Selected manuscript is invalid: " + book.error());
  auto world_value = planned_document_value(plan.files, canon_roots, "world", "world.json");
  if (!world_value) return std::move(world_value).take_error();
  auto world = model::deserialize_world_value(std::move(*world_value));
  if (!world) return make_error("Selected World is invalid: " + world.error());
  // Whatever was merged, the result must still carry the base's two ids and no branch mark;
  // otherwise the canon would turn into the branch's book.
  if (book->id != s.identity.base_book_id || world->id != s.identity.base_world_id ||
      book->metadata.experimental_branch) {
    return make_error("Acceptance must preserve canon ownership");
  }

  // The styles file's name comes from the canon's manifest, read with the storage lock already
  // held.
  auto manifest = resolve_project_files_locked(*canon_book_root);
  if (!manifest) return make_error(manifest.error_text());
  auto required = check_accepted_manuscripts(*book, *world, s.book_file, manifest->styles_file, accepted,
                                             plan.files, canon_roots);
  if (!required) return std::move(required).take_error();
  // Each referenced path must pass the path rule and be in the accepted set. This catches both a
  // new reference chosen without its image and an image deleted while still in use.
  for (const auto& [owner, path] : *required) {
    if (auto resolved = resolve_transaction_path(canon_roots, owner, path); !resolved) {
      return std::move(resolved).take_error();
    }
    if (!accepted.count({owner, path})) {
      return make_error("Select the required asset too, or keep its reference unchanged: " + path);
    }
  }
  // Given the files before and after, so that it can tell a loss this selection causes from one
  // the canon already had.
  if (auto r = check_branch_dependencies(canon_keys, accepted, s.book_file, canon_roots, plan.files); !r) {
    return std::move(r).take_error();
  }

  // Folders come last because they depend on the final file list and the accepted set.
  auto folders = plan_folders(plan.files, *canon_scan, accepted, branch_roots, s);
  if (!folders) return std::move(folders).take_error();
  plan.directories = std::move(folders).value();

  // The files were read one by one since the first comparison. If the revision has moved
  // meanwhile, the plan may mix two states, so it is dropped rather than returned.
  auto again = compare_branch(*working, canon_book_folder, canon_world_file, series_id);
  if (!again) return std::move(again).take_error();
  if (again->revision != request.revision) {
    return make_error("Files changed while preparing selected changes; compare again");
  }
  return plan;
}

}  // namespace sorvel::persistence
