/*
 * Plans, reviews, applies, lists and undoes the merge or deletion of a World entry, across the
 * World file and the manuscripts of its owners. A caller first gets a revision and a timestamp,
 * then a review with a digest of the proposed change, and gives these values back to apply, which
 * plans again from disk and goes on only if the digest comes out the same. Applying stores the old
 * bytes and a receipt in the same journaled commit as the change; undoing checks both against the
 * current files and commits the old bytes. Recovery markers surround each of these commits.
 */
#include "src/persistence/world/entry_changes/world_merge_store.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "model/world/history.hpp"
#include "model/world/results/command_results.hpp"
#include "model/world/results/entry_change_readers.hpp"
#include "model/world/results/operation_record_fields.hpp"
#include "src/domain/world/operations/entry_labels.hpp"
#include "src/domain/world_steps/world_file_entry.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"
#include "src/persistence/world/entry_changes/manuscript_entry_references.hpp"
#include "src/persistence/world/entry_changes/world_merge_recovery.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/owners/manuscript_world_links.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"
#include "src/persistence/world/series_transfer/world_media_tree.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;
using json::Value;

namespace {

// 32 MiB for the World and, below, 128 MiB for one manuscript, both measured on the pretty JSON
// about to be written and not on the file that was read.
constexpr std::size_t kWorldOutputLimit = 33'554'432;
constexpr std::size_t kManuscriptOutputLimit = 134'217'728;
constexpr std::uint64_t kReceiptLimit = 4'194'304;
// As large as the biggest manuscript the output limit lets through.
constexpr std::uint64_t kBackupLimit = 134'217'728;
// The sum over all backups of one undo, 512 MiB, which is room for four of the largest.
constexpr std::uint64_t kUndoLimit = 536'870'912;
const std::string kWorld(kWorldOwner);

// A whole change held in memory, with nothing written yet. Prepare turns it into the review's
// JSON; apply builds it anew and commits its files.
struct PreparedEntryChange {
  WorldOwnerInspection inspection;
  // Stands for the files as they were read, while `revision` below stands for the change proposed
  // on top of them.
  std::string source_revision;
  std::string revision;
  std::string prepared_at;
  EntryChangePlan plan;
  // Lists each manuscript inspected, also those without a reference to the entry; `files` holds
  // the World first and then only the manuscripts that change.
  std::vector<model::EntryChangeManuscript> manuscripts;
  std::vector<FileChange> files;
  std::string request_json;
};

// Either request, and what differs between a merge and a deletion.
struct ChangeRequest {
  // Exactly one of the two pointers is set: the methods take a null `merge` to mean that
  // `deletion` can be followed. Both are borrowed, so the request must outlive this object.
  const model::EntryMergeRequest* merge = nullptr;
  const model::EntryDeleteRequest* deletion = nullptr;
  const std::string& source_id() const { return merge ? merge->source_id : deletion->entry_id; }
  // Empty for a deletion, and stored that way in the receipt.
  std::string target_id() const { return merge ? merge->target_id : std::string(); }
  std::string history() const { return std::string(merge ? kEntryMergeHistory : kEntryDeleteHistory); }
  std::string json() const { return merge ? json::write_pretty(*merge) : json::write_pretty(*deletion); }
};

// Null both for a missing key and for a value that is no object, so callers need one test.
Value* member(Value& v, std::string_view key) { return v.is_object() ? v.as_object().find(key) : nullptr; }
bool blank(const std::string& s) { return trim_text_space(s).empty(); }

// Takes the change over: the plan holds the proposed World, written once and then released.
std::string review_json(PreparedEntryChange&& change) {
  // The new file bytes, the request and the inspection stay out of the answer; the revision stands
  // for them when the review comes back to apply.
  return model::to_json_value_boxed(model::EntryChangeReview{
      std::move(change.source_revision), std::move(change.revision), std::move(change.prepared_at),
      std::move(change.plan), std::move(change.manuscripts)});
}

// Appends `text`, pretty JSON written on its own, as the next element of a pretty array: each of
// its line breaks goes one level deeper. A JSON string never holds a raw line break, so every one
// in `text` is the layout's.
void append_pretty_element(std::string& out, std::string_view text, bool first) {
  // The text `[\n  1\n]`, appended as a later element, becomes `,\n  [\n    1\n  ]`: two spaces
  // follow each of its line breaks, and the digest depends on that exact layout.
  if (!first) out += ',';
  out += "\n  ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
}

// The digest of the review as a pretty array of source revision, request, `preparedAt`, plan,
// manuscripts and file changes (owner, path, digest of the new bytes).
std::string review_revision(const PreparedEntryChange& change) {
  // Order and layout are part of the digest. Changing either makes a review that is already open
  // fail at apply, even though its content is the same.
  std::string out = "[";
  std::string element;
  json::append_quoted(element, change.source_revision);
  append_pretty_element(out, element, true);
  // Already pretty JSON, so it goes in as it is; quoting it would turn the request into one
  // string.
  append_pretty_element(out, change.request_json, false);
  element.clear();
  json::append_quoted(element, change.prepared_at);
  append_pretty_element(out, element, false);
  element.clear();
  append_entry_change_plan_pretty(change.plan, element);
  append_pretty_element(out, element, false);
  element.clear();
  json::write_pretty(change.manuscripts, element);
  append_pretty_element(out, element, false);
  // File contents enter as digests, which keeps the text small and still ties the review to each
  // output byte. A change without new bytes would enter as null.
  json::Array files;
  files.reserve(change.files.size());
  for (const FileChange& f : change.files)
    files.push_back(
        json::Array{Value(f.owner), Value(f.path), f.after ? Value(content_hash_hex(*f.after)) : Value()});
  element.clear();
  json::write_pretty(Value(std::move(files)), element);
  append_pretty_element(out, element, false);
  out += "\n]";
  return content_hash_hex(out);
}

using ManuscriptRewrite = std::pair<Value, std::vector<model::ManuscriptEntryReference>>;

// The manuscript's references to `entry_id`, after the manuscript reads as a `Book`.
Result<std::vector<model::ManuscriptEntryReference>> manuscript_references_to(const Value& manuscript,
                                                                              const std::string& entry_id) {
  // The typed book is read only as a check and dropped. The search runs on the generic value,
  // because the paths it returns must point into the value that gets rewritten.
  if (auto book = model::deserialize_book_value(manuscript); !book)
    return make_error("Cannot inspect manuscript references: " + book.error());
  std::vector<model::ManuscriptEntryReference> selected;
  for (model::ManuscriptEntryReference& r : find_manuscript_entry_references(manuscript))
    if (r.entry_id == entry_id) selected.push_back(std::move(r));
  return selected;
}

// A merge repoints the value the whole pointer names, wherever it stands.
Result<ManuscriptRewrite> rewrite_manuscript_for_merge(const model::EntryMergeRequest& request,
                                                       const Value& manuscript) {
  // The paths returned with the copy are those found before the change; a merge replaces strings
  // in place, so they stay valid in the copy too.
  const std::string& S = request.source_id;
  if (blank(S) || blank(request.target_id))
    return make_error("Choose two entries with nonempty identities before merging.");
  auto selected = manuscript_references_to(manuscript, S);
  if (!selected) return std::move(selected).take_error();
  // Merging an entry into itself leaves no reference to change, and with an empty list the
  // manuscript is not written at all.
  if (S == request.target_id) selected->clear();
  // The edit is made on a copy, so the inspected manuscript stays as it was read.
  Value copy = manuscript;
  for (const model::ManuscriptEntryReference& r : *selected) {
    Value* at = resolve_pointer(copy, r.path);
    if (!at) return make_error("A manuscript reference location changed during planning.");
    // The place must still hold the source id just before it is overwritten; otherwise some other
    // value would be replaced by the target id.
    if (!at->is_string() || at->as_string() != S)
      return make_error("A manuscript reference changed during planning.");
    *at = Value(request.target_id);
  }
  return ManuscriptRewrite{std::move(copy), std::move(*selected)};
}

// A deletion removes the key from the object that holds it.
Result<ManuscriptRewrite> rewrite_manuscript_for_delete(const model::EntryDeleteRequest& request,
                                                        const Value& manuscript) {
  // Follows the same steps as the merge but needs the parent of each reference, since a key can be
  // erased only through the object that holds it.
  const std::string& S = request.entry_id;
  if (blank(S)) return make_error("Choose an entry with a nonempty identity before deleting.");
  auto selected = manuscript_references_to(manuscript, S);
  if (!selected) return std::move(selected).take_error();
  Value copy = manuscript;
  for (const model::ManuscriptEntryReference& r : *selected) {
    // Splits the pointer at its last slash: /a/3/b gives the parent /a/3 and the token b. A slash
    // inside a key is written ~1 in a JSON pointer, so the last raw slash is a separator; the
    // token must be unescaped before it is used as a key.
    const std::size_t slash = r.path.rfind('/');
    if (slash == std::string::npos) return make_error("Invalid manuscript reference path");
    Value* parent = resolve_pointer(copy, r.path.substr(0, slash));
    if (!parent || !(parent->is_object() || parent->is_array()))
      return make_error("A manuscript reference location changed during planning.");
    // Checks the value before removing it. In an array the element is set to null and not erased,
    // because erasing would shift the elements that later references in this loop name by index.
    Value* at = resolve_pointer(copy, r.path);
    if (!at || !at->is_string() || at->as_string() != S)
      return make_error("A manuscript reference changed during planning.");
    // A run in positional form keeps its place: its mark becomes null, which reads as absent.
    if (parent->is_array())
      *at = Value();
    else
      parent->as_object().erase(unescape_pointer_token(r.path.substr(slash + 1)));
  }
  return ManuscriptRewrite{std::move(copy), std::move(*selected)};
}

Result<ManuscriptRewrite> rewrite_manuscript(const ChangeRequest& request, const Value& manuscript) {
  return request.merge ? rewrite_manuscript_for_merge(*request.merge, manuscript)
                       : rewrite_manuscript_for_delete(*request.deletion, manuscript);
}

// A merge stamps the first surviving entry and no other.
void stamp_merge_target(Value& proposed, const std::string& target_id, const std::string& prepared_at) {
  // Changes nothing when there is no array of entities. Otherwise the search stops at the first
  // entry with the target id, so a later duplicate keeps its old time.
  Value* entities = member(proposed, "entities");
  if (!entities || !entities->is_array()) return;
  for (Value& e : entities->as_array()) {
    const Value* id = e.is_object() ? e.as_object().find("id") : nullptr;
    if (id && id->is_string() && id->as_string() == target_id) {
      e.as_object().insert_or_assign("updatedAt", Value(prepared_at));
      return;
    }
  }
}

// A deletion stamps every entry that is new or whose JSON changed.
void stamp_changed_entries(Value& proposed, const Value& before_world, const std::string& prepared_at) {
  Value* entities = member(proposed, "entities");
  if (!entities || !entities->is_array()) return;
  // Entries are matched by id, not by position, so moving an entry does not count as a change. An
  // entry without an id finds no partner and is stamped as new.
  const Value* before = before_world.find("entities");
  for (Value& e : entities->as_array()) {
    if (!e.is_object()) continue;
    const Value* id = e.as_object().find("id");
    const Value* old = nullptr;
    if (before && before->is_array() && id)
      for (const Value& b : before->as_array())
        if (const Value* bid = b.find("id"); bid && *bid == *id) {
          old = &b;
          break;
        }
    // The comparison comes before the stamp, so the new time is never itself the difference that
    // is found.
    if (!old || !(*old == e)) e.as_object().insert_or_assign("updatedAt", Value(prepared_at));
  }
}

// Must give the same result for the same files and arguments: apply calls it again and compares
// digests. That is why the time comes in as `prepared_at` and no clock is read here. It only
// plans; nothing is written.
Result<PreparedEntryChange> build_entry_change(const fs::path& world_file, const fs::path& registry,
                                               const std::string& source_revision,
                                               const ChangeRequest& request, const std::string& prepared_at) {
  // The text goes unchanged into the World, the manuscripts and the receipt, so it has to be a
  // real instant first.
  if (!rfc3339_instant(prepared_at)) return make_error("The entry change review timestamp is invalid.");
  auto inspection = read_world_with_owner(world_file, registry);
  if (!inspection) return std::move(inspection).take_error();
  auto revision = inspection_revision(*inspection);
  if (!revision) return std::move(revision).take_error();
  // Catches a change made between the caller's first read and this call, before any planning is
  // done on newer files.
  if (*revision != source_revision)
    return make_error("The World, manuscript drafts or ownership changed. Review the entry change again.");
  auto plan = request.merge ? plan_entry_merge(inspection->world_document, *request.merge)
                            : plan_entry_delete(inspection->world_document, request.deletion->entry_id);
  if (!plan) return std::move(plan).take_error();
  PreparedEntryChange change;
  // A plan with blockers skips the write check, so the review can still show what stands in the
  // way; apply refuses such a plan later.
  if (plan->blockers.empty()) {
    auto checked = prepare_world_value_for_write(plan->proposed);
    if (!checked) return std::move(checked).take_error();
    plan->proposed = std::move(*checked);
  }
  // Refers into `plan`, so it must not be used once the plan is moved into the change further
  // down.
  Value& proposed = plan->proposed;
  proposed.as_object().insert_or_assign("updatedAt", Value(prepared_at));
  if (request.merge)
    stamp_merge_target(proposed, request.merge->target_id, prepared_at);
  else
    stamp_changed_entries(proposed, inspection->world_document, prepared_at);
  // The first manuscript that carries a branch supplies the record. It has to be in the proposal
  // before the World's text is made, so that the file and the World returned after apply agree.
  for (const OwnerManuscript& m : inspection->owners)
    if (m.branch) {
      proposed.as_object().insert_or_assign("experimentalBranch", json::to_value(*m.branch));
      break;
    }
  // A generic value: written with its keys in byte order, the branch record's included.
  std::string world_bytes = json::write_pretty(proposed);
  if (world_bytes.size() > kWorldOutputLimit)
    return make_error("The changed World exceeds the 32 MiB limit.");
  // The World is written even if no manuscript refers to the entry, since its `updatedAt` has
  // changed. The digest is taken over the bytes as read, which apply compares again before it
  // makes the backup.
  change.files.push_back(
      {kWorld, domain::kWorldFileName, content_hash_hex(inspection->world_bytes), std::move(world_bytes)});
  // The World's references count first and each manuscript adds its own. With 19,990 from the
  // World and 10 from a manuscript the sum is 20,000 and passes; one more refuses the whole
  // change.
  std::size_t total = plan->retained.size() + plan->rewrites.size();
  for (const OwnerManuscript& m : inspection->owners) {
    auto rewritten = rewrite_manuscript(request, m.value);
    if (!rewritten) return std::move(rewritten).take_error();
    total += rewritten->second.size();
    if (total > kEntryChangeReviewLimit)
      return make_error(
          "The entry change exceeds the 20,000-reference review limit; no partial entry change can be "
          "applied.");
    // A manuscript without a selected reference keeps its bytes and its time, but it is still
    // listed in the review below.
    if (!rewritten->second.empty()) {
      if (rewritten->first.is_object())
        rewritten->first.as_object().insert_or_assign("updatedAt", Value(prepared_at));
      std::string bytes = json::write_pretty(rewritten->first);
      if (bytes.size() > kManuscriptOutputLimit)
        return make_error("A changed manuscript exceeds the 128 MiB limit.");
      change.files.push_back({m.owner, m.path, content_hash_hex(m.bytes), std::move(bytes)});
    }
    // `at` throws for an unknown key, so each owner in `owners` must have an entry in `roots`.
    change.manuscripts.push_back({m.owner, inspection->roots.at(m.owner).string(), m.path, m.book_id, m.title,
                                  m.draft_id, m.draft_name, m.active, std::move(rewritten->second)});
  }
  change.source_revision = source_revision;
  change.prepared_at = prepared_at;
  change.request_json = request.json();
  // Moved only now, after the last use of `proposed` and of the inspected documents.
  change.plan = std::move(*plan);
  change.inspection = std::move(*inspection);
  // Comes last because the digest reads the other fields; anything set after it would not be
  // covered by the review.
  change.revision = review_revision(change);
  return change;
}

Result<PreparedEntryChange> build_entry_merge_change(const fs::path& world_file, const fs::path& registry,
                                                     const std::string& source_revision,
                                                     const model::EntryMergeRequest& request,
                                                     const std::string& prepared_at) {
  return build_entry_change(world_file, registry, source_revision, ChangeRequest{&request, nullptr},
                            prepared_at);
}

Result<PreparedEntryChange> build_entry_delete_change(const fs::path& world_file, const fs::path& registry,
                                                      const std::string& source_revision,
                                                      const model::EntryDeleteRequest& request,
                                                      const std::string& prepared_at) {
  return build_entry_change(world_file, registry, source_revision, ChangeRequest{nullptr, &request},
                            prepared_at);
}

// `relative` is resolved under the World's root, where the history of both kinds of change is
// kept, also for backups of a book's manuscript.
Result<std::string> read_history_file(const TransactionOwners& roots, const std::string& relative,
                                      std::uint64_t limit) {
  auto path = resolve_transaction_path(roots, kWorld, relative);
  if (!path) return std::move(path).take_error();
  auto info = link_metadata(*path);
  if (!info) return std::move(info).take_error();
  // A missing file is reported with the system's own text for ENOENT, as if opening it had failed.
  if (!info->has_value()) return make_error(os_error_text(ENOENT));
  if (!S_ISREG((*info)->st_mode) || static_cast<std::uint64_t>((*info)->st_size) > limit)
    return make_error("Entry change history is not a supported regular file.");
  // The extra byte shows a file that grew after its size was checked.
  auto bytes = read_file_limited(*path, limit + 1);
  if (!bytes) return std::move(bytes).take_error();
  if (bytes->size() > limit) return make_error("Entry change history exceeded its size limit.");
  return bytes;
}

// False tells apply to create the folder and the listing to answer with an empty array. Something
// else under that name is an error, so nothing is created over it.
Result<bool> history_folder_exists(const TransactionOwners& roots, const std::string& relative) {
  auto path = resolve_transaction_path(roots, kWorld, relative);
  if (!path) return std::move(path).take_error();
  auto info = link_metadata(*path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return false;
  if (!S_ISDIR((*info)->st_mode)) return make_error("The entry change history location is not a directory.");
  return true;
}

// The open book's refreshed manuscript, when the change touched the open project's active one.
struct ActiveBookUpdate {
  std::string project_path;
  Value book;
};

// Empty when no project is open or when the project is not the root of an active manuscript. An
// active manuscript that the change leaves alone is still answered, with its value as read.
Result<std::optional<ActiveBookUpdate>> active_book_update(const WorldOwnerInspection& inspection,
                                                           const std::vector<FileChange>& files,
                                                           const std::optional<fs::path>& project) {
  if (!project) return std::optional<ActiveBookUpdate>();
  auto canonical = canonical_path(*project);
  if (!canonical) return std::move(canonical).take_error();
  for (const OwnerManuscript& m : inspection.owners) {
    // Plain path comparison, which is why the project's path is made canonical first.
    if (!m.active || inspection.roots.at(m.owner) != *canonical) continue;
    Value book = m.value;
    for (const FileChange& f : files)
      if (f.owner == m.owner && f.path == m.path) {
        if (!f.after) return make_error("Active manuscript output is missing");
        // Parsed from the very bytes about to be written, so the open book and the file cannot
        // differ.
        auto parsed = json::parse(*f.after);
        if (!parsed) return std::move(parsed).take_error();
        book = std::move(*parsed);
      }
    return std::optional(ActiveBookUpdate{canonical->string(), std::move(book)});
  }
  return std::optional<ActiveBookUpdate>();
}

// The markers go only once the journal is gone, checked again under the lock.
Result<void> finish_entry_merge_commit(const model::EntryMergeRecoveryRecord& marker) {
  // Taken here as well because this step depends on the journal's absence staying true until the
  // markers are removed.
  auto guard = storage_lock();
  auto journal = entry_merge_transaction_folder(marker);
  if (!journal) return std::move(journal).take_error();
  auto info = link_metadata(*journal);
  if (!info) return std::move(info).take_error();
  if (info->has_value()) return make_error("Entry merge recovery is still pending.");
  return remove_entry_merge_markers(marker);
}

Result<void> commit_entry_change(const WorldOwnerInspection& inspection, const std::vector<FileChange>& files,
                                 const std::vector<DirectoryChange>& directories) {
  // The markers must be in every folder before the journal starts. An interruption from here on is
  // then noticed whichever of the folders is opened next.
  auto marker = write_entry_merge_markers(inspection);
  if (!marker) return std::move(marker).take_error();
  auto journal = entry_merge_transaction_folder(*marker);
  if (!journal) return std::move(journal).take_error();
  // The outcome is kept and not returned at once, because a failed commit may or may not have left
  // a journal, and that decides what happens to the markers.
  auto committed = commit_file_transaction(*journal, inspection.roots, files, directories);
  auto info = link_metadata(*journal);
  if (!info) return std::move(info).take_error();
  // A journal left behind is recovery's to finish: the markers stay with it, and the commit's own
  // answer stands.
  if (info->has_value()) return committed;
  // Reached with the journal gone, after success and also after a failure that left none behind.
  // In both cases nothing remains to recover, so the markers go and the commit's own result is
  // returned.
  if (auto finished = finish_entry_merge_commit(*marker); !finished) return finished;
  return committed;
}

// `book` is empty when no open project was affected, and the answer then carries the World alone.
std::string result_json(const std::string& receipt_id, Value world, std::optional<ActiveBookUpdate> book) {
  std::optional<model::EntryChangeBookResult> answered;
  if (book) answered = model::EntryChangeBookResult{std::move(book->project_path), std::move(book->book)};
  return model::to_json_value_boxed(
      model::EntryChangeOutcome{receipt_id, std::move(world), std::move(answered)});
}

Result<std::string> apply_entry_change(const fs::path& world_file, const fs::path& registry,
                                       const std::string& source_revision, const ChangeRequest& request,
                                       const std::string& prepared_at, const std::string& revision,
                                       const std::optional<fs::path>& project) {
  // Held from planning to commit, so the files compared are the files replaced. The calls below
  // take the lock again, so it must be one that a thread can hold more than once.
  auto guard = storage_lock();
  // Nothing survives the review: the change is planned again from the files as they are now.
  auto change =
      request.merge
          ? build_entry_merge_change(world_file, registry, source_revision, *request.merge, prepared_at)
          : build_entry_delete_change(world_file, registry, source_revision, *request.deletion, prepared_at);
  if (!change) return std::move(change).take_error();
  // A different choice in the request changes the request's text and with it the digest, so what
  // is applied is what was reviewed. Open choices and blockers are refused even if the digest
  // matches.
  if (change->revision != revision || !change->plan.unresolved.empty() || !change->plan.blockers.empty())
    return make_error(
        "Resolve every entry change choice and review the exact proposed changes before applying.");
  // Worked out before the commit, so a failure here leaves the files untouched.
  auto book = active_book_update(change->inspection, change->files, project);
  if (!book) return std::move(book).take_error();
  const std::string history = request.history();
  // Names both the record's folder and the receipt inside it; the listing and undo refuse a record
  // where the two differ.
  const std::string id = new_uuid_v4();
  const std::string record = history + "/" + id;
  std::vector<DirectoryChange> directories;
  auto history_present = history_folder_exists(change->inspection.roots, history);
  if (!history_present) return std::move(history_present).take_error();
  // Only the first change of its kind has to create the history folder, and it is listed ahead of
  // the record's folder inside it.
  if (!*history_present) directories.push_back({kWorld, history, false, true});
  auto record_present = history_folder_exists(change->inspection.roots, record);
  if (!record_present) return std::move(record_present).take_error();
  if (*record_present) return make_error("Entry change history identity is already in use.");
  directories.push_back({kWorld, record, false, true});
  // The revision the files will have after the commit, worked out from the planned bytes. Undo
  // later demands exactly this revision, so it must be known before the receipt is written.
  auto after_revision = inspection_revision_after(change->inspection, change->files);
  if (!after_revision) return std::move(after_revision).take_error();

  model::Receipt receipt;
  receipt.history = history;
  receipt.version = 1;
  receipt.id = id;
  receipt.source_revision = source_revision;
  receipt.after_revision = *after_revision;
  receipt.review_revision = revision;
  receipt.source_id = request.source_id();
  const Value* name = change->plan.source_entry.find("name");
  // An entry whose name is missing or not a string is recorded under its id, so the history has
  // something to show.
  receipt.source_name = name && name->is_string() ? name->as_string() : receipt.source_id;
  receipt.target_id = request.target_id();
  receipt.prepared_at = prepared_at;
  std::vector<FileChange> files;
  std::set<std::string> backed_up;
  // Runs parallel to `inspection.owners`: a position found in this list is used as the index into
  // the other, so neither may be reordered.
  const std::vector<domain::OwningManuscript> owning = owning_manuscript_places(change->inspection.owners);
  for (const FileChange& f : change->files) {
    const std::string* current = nullptr;
    if (domain::is_world_file_entry(f.owner, f.path)) {
      current = &change->inspection.world_bytes;
    } else {
      // Anything besides the World file must be a manuscript the inspection found; otherwise there
      // would be no bytes to back up.
      if (!domain::has_owning_manuscript(owning, f.owner, f.path))
        return make_error(std::string(domain::kNotAnOwningManuscript));
      current = &change->inspection.owners[*domain::next_matching_entry(owning, f.owner, f.path)].bytes;
    }
    const std::string digest = content_hash_hex(*current);
    // The bytes about to be saved must be the bytes the plan started from, or undo would restore
    // something the change never replaced.
    if (!f.before || *f.before != digest)
      return make_error("An entry change backup disagrees with its source.");
    // The receipt needs a digest of the new content, so a change that removes a file has no place
    // here.
    if (!f.after) return make_error("Merge cannot delete a manuscript");
    receipt.files.push_back({f.owner, f.path, digest, content_hash_hex(*f.after)});
    // Backups are named by their digest, so two manuscripts with identical bytes share one backup
    // file while the receipt lists both. The empty `before` marks a file that does not exist yet.
    if (backed_up.insert(digest).second)
      files.push_back({kWorld, record + "/" + digest, std::nullopt, *current});
  }
  // The backups, the receipt and the changed files go through one transaction, so a change is not
  // left without its way back.
  files.push_back({kWorld, record + "/receipt.json", std::nullopt, json::write_pretty(receipt)});
  for (const FileChange& f : change->files) files.push_back(f);
  // The last step that can fail; after it only the answer is built from values already in memory.
  if (auto committed = commit_entry_change(change->inspection, files, directories); !committed)
    return std::move(committed).take_error();
  // The World just written is the proposed one: its pretty text reads back as this very value.
  return result_json(id, std::move(change->plan.proposed), std::move(*book));
}

// A stored receipt is parsed first and then read, so a wrong element is the reader's text alone,
// with no line and column, and an array too long for the record expects fewer elements.
Result<model::Receipt> read_receipt(const std::string& bytes) {
  auto parsed = json::parse(bytes);
  if (!parsed) return std::move(parsed).take_error();
  // A receipt may be stored as an array of its fields in order or as an object, and each form has
  // its own reader.
  if (parsed->is_array()) return read_entry_change_receipt_array(std::move(*parsed));
  return model::read_entry_change_receipt_from_value(std::move(*parsed));
}

}  // namespace

Result<model::Receipt> read_entry_change_receipt_array(json::Value&& array) {
  return json::take_value<model::Receipt>(std::move(array));
}
// A named function because its address is a template argument in the reader table below.
Result<model::SavedFile> read_saved_file_array(json::Value&& array) {
  return json::take_value<model::SavedFile>(std::move(array));
}

namespace {
// A receipt's files are read through their record entry, which sends an array here.
constexpr json::NamedReaders kSavedFileReaders{
    &json::positional_entry<model::SavedFile, &read_saved_file_array>, nullptr, nullptr, nullptr};
// The constant exists for the call in its initializer, which ties the readers to the record entry.
// Nothing reads the bool itself, hence the attribute.
[[maybe_unused]] const bool kSavedFileEntryNamed =
    json::read_through(model::kSavedFileEntry, kSavedFileReaders);
}  // namespace

// Gives whole seconds since the Unix epoch in UTC and the nanoseconds within that second, or
// nothing for text that does not fit. 1970-01-02T00:30:00.25+01:00 becomes 86,400 + 1,800 - 3,600
// = 84,600 seconds and 250,000,000 nanoseconds.
std::optional<std::pair<std::int64_t, std::uint32_t>> rfc3339_instant(std::string_view t) {
  // Reads exactly `n` decimal digits and takes no sign or blank; text that ends too early gives
  // nothing instead of being read past its end.
  const auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    if (at + n > t.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
       minute = digits(14, 2), second = digits(17, 2);
  // The order matters: once the seconds at positions 17 and 18 have been read, the text has at
  // least 19 characters, and only then may the separators be looked at by index.
  if (!year || !month || !day || !hour || !minute || !second || t[4] != '-' || t[7] != '-' ||
      (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || t[13] != ':' || t[16] != ':')
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // `ok` refuses days such as 30 February. A second of 60 is let through for leap seconds and
  // counts as the first second of the next minute.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  std::size_t i = 19;
  std::uint32_t nanos = 0;
  // The first nine digits of the fraction count and further ones are skipped over. Shorter
  // fractions are filled up: .25 is read as 25 and multiplied by ten seven times. A dot without a
  // digit is refused.
  if (i < t.size() && t[i] == '.') {
    std::size_t n = 0;
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++n)
      if (n < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(t[i] - '0');
    if (n == 0) return std::nullopt;
    for (; n < 9; ++n) nanos *= 10;
  }
  std::int64_t offset = 0;
  if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) {
    ++i;
  } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    // Once the two minute digits at `i + 4` are read, the colon at `i + 3` is known to lie inside
    // the text.
    auto oh = digits(i + 1, 2), om = digits(i + 4, 2);
    if (!oh || !om || t[i + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
    // Positive east of UTC. It is subtracted at the end, which turns local time into UTC.
    offset = (t[i] == '-' ? -1 : 1) * (*oh * 3600 + *om * 60);
    i += 6;
  } else {
    // A time without a zone names no single instant, so it is refused.
    return std::nullopt;
  }
  // Refuses anything left over after the zone.
  if (i != t.size()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return std::pair{days * 86400 + *hour * 3600 + *minute * 60 + *second - offset, nanos};
}

// The first step of a change: it proves that the World the caller shows is the one on disk, then
// returns the revision and time that prepare and apply expect back.
Result<std::string> read_entry_change(const fs::path& world_file, const fs::path& registry,
                                      const model::World& expected) {
  auto guard = storage_lock();
  auto inspection = read_world_with_owner(world_file, registry);
  if (!inspection) return std::move(inspection).take_error();
  auto saved = model::deserialize_world_value_ref(inspection->world_document);
  if (!saved) return std::move(saved).take_error();
  model::World compared = model::clone_world(expected);
  // This field and the schema version are copied from the saved World, so a difference in these
  // two alone does not count as a change.
  compared.updated_at = saved->updated_at;
  compared.schema_version = saved->schema_version;
  if (!model::window_world_eq(compared, *saved))
    return make_error("The saved World changed. Reopen it before reviewing an entry change.");
  // Taken from the same inspection that was just compared, so the revision belongs to the World
  // the caller has seen.
  auto revision = inspection_revision(*inspection);
  if (!revision) return std::move(revision).take_error();
  return model::to_json_value_boxed(model::EntryChangeStamp{std::move(*revision), current_timestamp()});
}

Result<std::string> prepare_entry_merge(const fs::path& world_file, const fs::path& registry,
                                        const std::string& source_revision,
                                        const model::EntryMergeRequest& request,
                                        const std::string& prepared_at) {
  // Nothing is written here, but the lock keeps a commit by another thread from landing between
  // the reads of the World and its manuscripts.
  auto guard = storage_lock();
  auto change = build_entry_merge_change(world_file, registry, source_revision, request, prepared_at);
  if (!change) return std::move(change).take_error();
  return review_json(std::move(*change));
}

Result<std::string> prepare_entry_delete(const fs::path& world_file, const fs::path& registry,
                                         const std::string& source_revision,
                                         const model::EntryDeleteRequest& request,
                                         const std::string& prepared_at) {
  auto guard = storage_lock();
  auto change = build_entry_delete_change(world_file, registry, source_revision, request, prepared_at);
  if (!change) return std::move(change).take_error();
  return review_json(std::move(*change));
}

Result<std::string> apply_entry_merge(const fs::path& world_file, const fs::path& registry,
                                      const std::string& source_revision,
                                      const model::EntryMergeRequest& request, const std::string& prepared_at,
                                      const std::string& revision, const std::optional<fs::path>& project) {
  return apply_entry_change(world_file, registry, source_revision, ChangeRequest{&request, nullptr},
                            prepared_at, revision, project);
}

Result<std::string> apply_entry_delete(const fs::path& world_file, const fs::path& registry,
                                       const std::string& source_revision,
                                       const model::EntryDeleteRequest& request,
                                       const std::string& prepared_at, const std::string& revision,
                                       const std::optional<fs::path>& project) {
  return apply_entry_change(world_file, registry, source_revision, ChangeRequest{nullptr, &request},
                            prepared_at, revision, project);
}

// Reads each record's receipt and answers with a JSON array. One bad folder or receipt fails the
// whole listing, so a gap in the history is not passed over in silence.
Result<std::string> entry_change_history(std::string_view history_name, const fs::path& world_file,
                                         const fs::path& registry) {
  auto guard = storage_lock();
  const std::string history(history_name);
  auto inspection = read_world_with_owner(world_file, registry);
  if (!inspection) return std::move(inspection).take_error();
  auto present = history_folder_exists(inspection->roots, history);
  if (!present) return std::move(present).take_error();
  // No folder yet means that no change of this kind was made, which is no error.
  if (!*present) return std::string("[]");
  auto revision = inspection_revision(*inspection);
  if (!revision) return std::move(revision).take_error();
  const std::string current = *revision;
  std::vector<domain::EntryChangeHistoryRecord> items;
  auto entries = list_folder(inspection->roots.at(kWorld) / history);
  if (!entries) return std::move(entries).take_error();
  for (const FolderEntry& entry : *entries) {
    const std::string& name = entry.name;
    if (!json::is_valid_utf8(name)) return make_error("Invalid entry change history filename");
    // Any spelling a UUID reads in will do here; the receipt's own `id` must then be the name.
    if (!canonical_uuid(name)) return make_error("An entry change history folder has an invalid identity.");
    // 1,000 records are listed; the next one ends the listing with an error before its receipt is
    // read.
    if (items.size() >= 1000)
      return make_error("Entry change history exceeds the 1,000-record review limit.");
    auto bytes = read_history_file(inspection->roots, history + "/" + name + "/receipt.json", kReceiptLimit);
    if (!bytes) return std::move(bytes).take_error();
    auto receipt = read_receipt(*bytes);
    if (!receipt) return std::move(receipt).take_error();
    // A receipt copied into another record's folder, or from the merge history into the deletion
    // history, fails here.
    if (receipt->history != history || receipt->version != 1 || receipt->id != name)
      return make_error("Entry change history has a conflicting identity.");
    // A record is available while the files are exactly as its change left them. After change A
    // and then B only B is; undoing B brings back the revision B started from, and if that was the
    // one A left, A becomes available again.
    items.push_back({std::move(receipt->id), std::move(receipt->source_id), std::move(receipt->source_name),
                     std::move(receipt->target_id), std::move(receipt->prepared_at), receipt->undone,
                     !receipt->undone && receipt->after_revision == current, receipt->files.size()});
  }
  domain::order_entry_change_history(items);
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const domain::EntryChangeHistoryRecord& r = items[i];
    if (i) out += ',';
    out += "{\"id\":";
    json::append_quoted(out, r.id);
    out += ",\"sourceId\":";
    json::append_quoted(out, r.source_id);
    // The key is left out when the name is empty, so a reader must accept its absence.
    if (!r.source_name.empty()) {
      out += ",\"sourceName\":";
      json::append_quoted(out, r.source_name);
    }
    out += ",\"targetId\":";
    json::append_quoted(out, r.target_id);
    out += ",\"preparedAt\":";
    json::append_quoted(out, r.prepared_at);
    out += ",\"undone\":";
    out += r.undone ? "true" : "false";
    out += ",\"available\":";
    out += r.available ? "true" : "false";
    // The number of files the change wrote, the World included; backups and the receipt do not
    // count.
    out += ",\"files\":" + std::to_string(r.files) + "}";
  }
  out += ']';
  return out;
}

// Restores the backups of one record in three stages: it proves that nothing changed since, proves
// each backup, and then commits the old bytes together with the receipt marked as undone. Nothing
// is written before all checks have passed.
Result<std::string> undo_entry_change(std::string_view history_name, const fs::path& world_file,
                                      const fs::path& registry, const std::string& receipt_id,
                                      const std::optional<fs::path>& project) {
  auto guard = storage_lock();
  const std::string history(history_name);
  // The identity must read as a UUID, but the record folder and the receipt are named by the text
  // exactly as given: another spelling is another (usually missing) record, never this one.
  if (!canonical_uuid(receipt_id)) return make_error("Invalid entry change history identity.");
  auto inspection = read_world_with_owner(world_file, registry);
  if (!inspection) return std::move(inspection).take_error();
  const std::string record = history + "/" + receipt_id;
  // These raw bytes are kept to the end, since their digest is the `before` of the rewritten
  // receipt.
  auto receipt_bytes = read_history_file(inspection->roots, record + "/receipt.json", kReceiptLimit);
  if (!receipt_bytes) return std::move(receipt_bytes).take_error();
  auto receipt = read_receipt(*receipt_bytes);
  if (!receipt) return std::move(receipt).take_error();
  if (!model::receipt_can_be_undone(*receipt, history, receipt_id))
    return make_error("This entry change cannot be undone from this history record.");
  // Covers the whole inspected set, so a later edit in a file this change never touched also stops
  // the undo.
  auto revision = inspection_revision(*inspection);
  if (!revision) return std::move(revision).take_error();
  if (*revision != receipt->after_revision)
    return make_error(
        "The World, drafts or ownership changed after this entry change. Undo would replace newer work; "
        "originals "
        "remain in entry change history.");
  std::vector<FileChange> restoring;
  const std::vector<domain::OwningManuscript> owning = owning_manuscript_places(inspection->owners);
  std::set<std::pair<std::string, std::string>> seen;
  std::optional<Value> world_backup;
  std::uint64_t total = 0;
  for (const model::SavedFile& saved : receipt->files) {
    // No file may be restored twice, and `before` must have the form of a digest because it is
    // used as a file name just below.
    if (!seen.insert({saved.owner, saved.path}).second || !is_content_hash(saved.before))
      return make_error("Invalid or duplicate entry change backup.");
    const bool is_world = domain::is_world_file_entry(saved.owner, saved.path);
    const OwnerManuscript* manuscript = nullptr;
    if (const auto at = domain::next_matching_entry(owning, saved.owner, saved.path))
      manuscript = &inspection->owners[*at];
    // A file the inspection read but that is no World or manuscript (an owner's manifest) is
    // there, so the history disagrees with it rather than having lost its owner.
    const domain::SourceRevision* source =
        domain::find_owner_file(inspection->sources, saved.owner, saved.path);
    if (!source) return make_error("Entry change backup no longer has a native owner.");
    // After this check a file that is not the World has a manuscript, so the pointer can be
    // followed further down. The current digest must also be the one the change left behind.
    if ((!is_world && !manuscript) || source->revision != saved.after)
      return make_error("Entry change history disagrees with the current owner or content.");
    auto bytes = read_history_file(inspection->roots, record + "/" + saved.before, kBackupLimit);
    if (!bytes) return std::move(bytes).take_error();
    // Added after each read; a single read is already held to 128 MiB, so the sum can overshoot by
    // no more than one backup.
    total += bytes->size();
    if (total > kUndoLimit) return make_error("Entry change undo exceeds the 512 MiB limit.");
    // The name is also the checksum: a backup whose bytes no longer give its own name is refused.
    if (content_hash_hex(*bytes) != saved.before)
      return make_error("Entry change backup is corrupt; nothing was restored.");
    auto parsed = json::parse(*bytes);
    if (!parsed) return std::move(parsed).take_error();
    if (!is_world) {
      // The parsed value is moved away here, whereas the World case below keeps it because it is
      // used twice more.
      auto book = json::take_value<model::Book>(std::move(*parsed));
      if (!book) return std::move(book).take_error();
      // The book may have been replaced by another, or its draft assigned to another branch, since
      // the backup was made.
      if (book->id != manuscript->book_id || book->metadata.experimental_branch != manuscript->branch)
        return make_error("Entry change backup belongs to another book or branch.");
    } else {
      auto world = model::deserialize_world_value_ref(*parsed);
      if (!world) return std::move(world).take_error();
      if (auto refusal = world_identity_refusal(*parsed)) return make_error(*refusal);
      if (world->id != inspection->world_id)
        return make_error("Entry change backup belongs to another World.");
      // Kept as a generic value so that it can be prepared for writing after the loop.
      world_backup = *parsed;
    }
    // The two digests of the receipt change places: what the change wrote is now the expected
    // content, and the backup is the new one.
    restoring.push_back({saved.owner, saved.path, saved.after, std::move(*bytes)});
  }
  // Apply puts the World into each receipt, so one without it is incomplete.
  if (!world_backup) return make_error("Entry change history is missing its World backup.");
  auto restored_revision = inspection_revision_after(*inspection, restoring);
  if (!restored_revision) return std::move(restored_revision).take_error();
  // Catches a receipt that lists too little: if one changed manuscript were missing, the restored
  // set would give another revision than the reviewed one. The comparison uses the plain backups,
  // before the World's text may be adapted below.
  if (*restored_revision != receipt->source_revision)
    return make_error("Entry change history does not restore its reviewed source set.");
  auto prepared = prepare_world_value_for_write(*world_backup);
  if (!prepared) return std::move(prepared).take_error();
  // The same choice as when a change is planned: the first manuscript with a branch decides.
  for (const OwnerManuscript& m : inspection->owners)
    if (m.branch) {
      prepared->as_object().insert_or_assign("experimentalBranch", json::to_value(*m.branch));
      break;
    }
  // The World file's restored bytes become the World as written for this book's branch.
  domain::RecordedFileWalkOf<FileChange> walk{restoring};
  FileChange* restored_world = domain::find_world_file_entry(walk, &FileChange::owner, &FileChange::path);
  if (!restored_world) return make_error("Entry change history is missing its World backup.");
  // Written anew only if the preparation changed something; otherwise the backup's exact bytes and
  // layout are restored.
  if (!(*prepared == *world_backup)) restored_world->after = json::write_pretty(*prepared);
  // Copied now, because `restored_world` points into `restoring` and the later `push_back` may
  // move the elements.
  const std::string world_bytes = *restored_world->after;
  auto book = active_book_update(*inspection, restoring, project);
  if (!book) return std::move(book).take_error();
  // Goes into the same commit as the restored files, so the record cannot say undone while the
  // change still stands.
  receipt->undone = true;
  restoring.push_back(
      {kWorld, record + "/receipt.json", content_hash_hex(*receipt_bytes), json::write_pretty(*receipt)});
  // No folders to create: the record was read from its folder, so that folder is there.
  if (auto committed = commit_entry_change(*inspection, restoring, {}); !committed)
    return std::move(committed).take_error();
  // Read from the text that was committed, so the caller gets the World with the branch and any
  // adaptation made above.
  auto world = json::parse(world_bytes);
  return result_json(receipt_id, world ? std::move(*world) : Value(), std::move(*book));
}

}  // namespace sorvel::persistence
