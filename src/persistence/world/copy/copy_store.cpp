/*
 * Carries an independent copy from one World folder to another through review, commit, undo and
 * recovery. Reviewing builds the whole outcome in memory and digests it into a revision; applying
 * rebuilds that review under the storage lock and commits only if the revision is unchanged. The
 * new World, the copied images and a receipt named after the operation ID go into one journalled
 * transaction, so the receipt tells later calls whether the operation ran. Undo and the resolving
 * of an uncertain run work from that receipt. Before apply, resolve or undo inspects the
 * destination, a leftover journal there is recovered.
 */
#include "src/persistence/world/copy/copy_store.hpp"

#include <algorithm>
#include <set>

#include "json/error_texts.hpp"
#include "json/text.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/transaction_files.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"

namespace sorvel::persistence {

// A receipt is stored compact, its keys in this order; every key is needed but `retired`, which
// receipts written before it existed leave out, and any other key is refused.
SORVEL_JSON_RECORD_TABLE(CopyReceipt, "Receipt", json::refuse_unknown_keys(),
                         json::field<&CopyReceipt::operation_id>("operationId"),
                         json::field<&CopyReceipt::request_hash>("requestHash"),
                         json::field<&CopyReceipt::source_file>("sourceFile"),
                         json::field<&CopyReceipt::source_revision>("sourceRevision"),
                         json::field<&CopyReceipt::world_before>("worldBefore"),
                         json::field<&CopyReceipt::world_after>("worldAfter"),
                         json::field<&CopyReceipt::entry_ids>("entryIds"),
                         json::field<&CopyReceipt::assets>("assets"),
                         json::field<&CopyReceipt::created_world_dir>("createdWorldDir"),
                         json::field<&CopyReceipt::undone>("undone"),
                         json::field<&CopyReceipt::retired>("retired", json::defaulted));
namespace fs = std::filesystem;

namespace {

// 134,217,728 bytes is 128 MiB and 536,870,912 is 512 MiB, so four images of the largest size fill
// the total exactly and are still accepted, because the total is tested with a strict
// greater-than.
constexpr std::uint64_t kImageLimit = 134'217'728;
constexpr std::uint64_t kImagesTotal = 536'870'912;
// Bounds both the World text that apply may write and the earlier World text that undo reads back
// from its own file.
constexpr std::uint64_t kWorldLimit = 134'217'728;

// One consistent reading of a World, kept in several forms because they serve different steps: the
// parsed document feeds the copy, the typed form gives names and entries, and the exact bytes are
// what gets hashed, stored for undo and compared later.
struct InspectedWorld {
  fs::path folder;  // canonical
  std::string bytes;
  json::Value document;
  model::World world;
  std::string revision;  // the copy owner revision
};

}  // namespace

// Every file the inspection read, the registry and the dormant drafts, but not the folders: the
// review's revision names the two World folders itself.
std::string copy_owner_revision(const WorldOwnerInspection& inspection) {
  // The order of the sources is part of the digest. A source without a revision is written as null
  // rather than left out, so a file that appears or disappears changes the result just as an
  // edited one does.
  json::Array sources;
  for (const domain::SourceRevision& s : inspection.sources)
    sources.emplace_back(json::Object{{"owner", json::Value(s.owner)},
                                      {"path", json::Value(s.path)},
                                      {"revision", s.revision ? json::Value(*s.revision) : json::Value()}});
  json::Object dormant;
  for (const auto& [key, files] : inspection.dormant_files) {
    json::Array list;
    for (const std::string& file : files) list.emplace_back(file);
    dormant.insert_or_assign(key, json::Value(std::move(list)));
  }
  // The three parts sit at fixed places in one array, with null for an absent registry revision,
  // so a value from one part cannot be mistaken for a value of another.
  return content_hash_hex(json::write_compact(json::Value(json::Array{
      json::Value(std::move(sources)),
      inspection.registry_revision ? json::Value(*inspection.registry_revision) : json::Value(),
      json::Value(std::move(dormant))})));
}

namespace {

// One reading of a World file with everything that owns it: its bytes, its parse, its typed form,
// and the revision of every file the reading depended on.
Result<InspectedWorld> inspect_world(const fs::path& world_file, const fs::path& registry) {
  // A failure to read is passed on unchanged, while a failure to build the typed World gets a
  // prefix that says which step refused it. The revision comes from the same inspection as the
  // bytes, so the two describe one reading.
  auto inspection = read_world_with_owner(world_file, registry);
  if (!inspection) return std::move(inspection).take_error();
  auto world = model::deserialize_world_value_ref(inspection->world_document);
  if (!world) return make_error("Cannot inspect the World: " + world.error());
  const std::string revision = copy_owner_revision(*inspection);
  return InspectedWorld{inspection->world_file.parent_path(), std::move(inspection->world_bytes),
                        std::move(inspection->world_document), std::move(*world), revision};
}

// Here \"world\" is the name of the owner, and it stands for the World's own folder. The paths
// below it are relative to that folder, so owner \"world\" with path \"world/a.png\" means the
// file a.png in the media folder inside the World folder.
TransactionOwners owners_of(const fs::path& folder) { return TransactionOwners{{"world", folder}}; }

// Does not check the ID itself. Callers reach it only after name_receipt has accepted the same ID
// as a UUID, which keeps separators and dots out of the path.
std::string before_path(const std::string& operation_id) {
  return std::string(kCopyReceiptFolder) + "/" + operation_id + ".before.json";
}

// Absence is an ordinary answer, false, while a failed lookup is an error. Callers must keep the
// two apart, because false makes them plan the creation of the folder.
Result<bool> folder_exists(const TransactionOwners& owners, const std::string& relative) {
  auto path = resolve_transaction_path(owners, "world", relative);
  if (!path) return std::move(path).take_error();
  auto info = link_metadata(*path);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

// The identity of each copied entry, in the plan's order.
std::vector<std::string> copied_entry_ids(const IndependentCopyPlan& plan) {
  std::vector<std::string> ids;
  for (const json::Value& entry : plan.entries) ids.push_back(entry["id"].as_string());
  return ids;
}

// One change creating each file, in ascending order of its path.
std::vector<FileChange> new_file_changes(const std::map<std::string, std::string>& created) {
  std::vector<FileChange> files;
  // The empty third field states that no file is there beforehand, and the fourth is the content
  // to write. Replacing a file gives the hash of its present content instead, and deleting one
  // leaves the fourth field empty.
  for (const auto& [path, content] : created)
    files.push_back(FileChange{"world", path, std::nullopt, content});
  return files;
}

// Whether the media folder holds anything but the copied images: the author's own files keep it.
bool media_folder_holds_other_entries(const std::vector<FolderEntry>& listed,
                                      const std::map<std::string, std::string>& assets) {
  // The keys of the assets are paths such as \"world/copy-1.png\", so the folder name is put
  // before each listed name. A name that is not UTF-8 counts as the author's own, since the
  // receipt is JSON text and could not have recorded it.
  for (const FolderEntry& item : listed)
    if (!json::is_valid_utf8(item.name) || !assets.contains("world/" + item.name)) return true;
  return false;
}

// What an operation knows about its destination before it decides anything. It is filled in
// stages: inspect_destination sets the World and owners, name_receipt the path, and read_receipt
// the bytes, which stay empty when no receipt exists.
struct OperationStart {
  InspectedWorld destination;
  TransactionOwners owners;
  std::string receipt_path;
  std::optional<std::string> receipt_bytes;
};

// Finishes what the destination was left in, then inspects it.
Result<OperationStart> inspect_destination(const fs::path& destination_file, const fs::path& registry) {
  if (!destination_file.has_parent_path()) return make_error("Missing destination folder");
  // Recovery has to come before the inspection. Otherwise an interrupted transaction could be read
  // half applied, and its mixed state would be hashed and judged as the author's World.
  if (auto r = recover_independent_copy(destination_file.parent_path()); !r) return std::move(r).take_error();
  auto destination = inspect_world(destination_file, registry);
  if (!destination) return std::move(destination).take_error();
  OperationStart start{std::move(*destination), {}, {}, {}};
  // The owners are built from the inspected folder, which is canonical, and not from the path the
  // caller passed.
  start.owners = owners_of(start.destination.folder);
  return start;
}

// Kept apart from read_receipt so that start_requested_operation can compute the request hash
// between the two. No path is formed from an ID that fails the UUID check.
Result<void> name_receipt(OperationStart& start, std::string_view operation_id) {
  auto receipt = copy_receipt_path(operation_id);
  if (!receipt) return make_error("Invalid copy operation ID");
  start.receipt_path = *receipt;
  return {};
}

// Needs receipt_path to be set already. A missing file is a success with empty bytes and means
// that no run with this ID has been recorded here; only a failed read is an error.
Result<void> read_receipt(OperationStart& start) {
  auto path = resolve_transaction_path(start.owners, "world", start.receipt_path);
  if (!path) return std::move(path).take_error();
  auto bytes = read_optional_regular_file(*path);
  if (!bytes) return std::move(bytes).take_error();
  start.receipt_bytes = std::move(*bytes);
  return {};
}

// The start used by undo, which is given an operation ID but neither a source nor a request to
// compare with the receipt.
Result<OperationStart> start_operation(const fs::path& destination_file, const fs::path& registry,
                                       std::string_view operation_id) {
  auto start = inspect_destination(destination_file, registry);
  if (!start) return std::move(start).take_error();
  if (auto r = name_receipt(*start, operation_id); !r) return std::move(r).take_error();
  if (auto r = read_receipt(*start); !r) return std::move(r).take_error();
  return start;
}

// Answers a repeated apply without copying again. The World returned is the destination as it
// stands now, with whatever edits followed the copy, while the entry IDs are those the receipt
// recorded.
IndependentCopyResult existing_result(const IndependentCopyRequest& request, const OperationStart& start,
                                      const CopyReceipt& receipt) {
  return IndependentCopyResult{request.operation_id, start.destination.world, receipt.entry_ids, true};
}

}  // namespace

// Ties an operation ID to one source and one set of choices. Reusing the ID with a different
// source path or a changed request gives another hash, which start_requested_operation refuses.
// The path must already be canonical, or two spellings of one file would look like two requests.
std::string copy_request_hash(const fs::path& canonical_source, const IndependentCopyRequest& request) {
  // The request enters as the object of its compact form (its keys in their declared order),
  // not as a string holding it. The source path enters as text, bad byte sequences replaced, so
  // that any folder name gives a receipt the JSON reader accepts.
  return content_hash_hex("[" + json::write_compact(json::Value(path_display_text(canonical_source))) + "," +
                          write_copy_request_json(request) + "]");
}

// Expects a bare file name without its folder. For operation U, \"copy-U-a.png\" passes, but
// \"copy-V-a.png\" belongs to another operation and \"copy-U-x/a.png\" would lead into a
// subfolder. Undo relies on this before it plans a deletion.
bool is_generated_copy_image(std::string_view operation_id, std::string_view name) {
  const std::string prefix = "copy-" + std::string(operation_id) + "-";
  return name.starts_with(prefix) && name.find('/') == std::string_view::npos;
}

// The UUID check is what lets the ID become part of a file name: text such as \"../x\" is refused
// here and never reaches path resolution.
Result<std::string> copy_receipt_path(std::string_view operation_id) {
  if (!canonical_uuid(operation_id)) return make_error("Invalid copy operation ID");
  return std::string(kCopyReceiptFolder) + "/" + std::string(operation_id) + ".json";
}

std::string write_copy_receipt(const CopyReceipt& r) { return json::write_compact(r); }

Result<CopyReceipt> read_copy_receipt(std::string_view text) { return json::read_text<CopyReceipt>(text); }

// Entries and their aliases keep the order they have in the World.
json::Value summarize_destination_entries(const std::vector<model::WorldEntity>& entities) {
  json::Array entries;
  for (const model::WorldEntity& entry : entities) {
    json::Array aliases;
    for (const std::string& alias : entry.aliases) aliases.push_back(json::Value(alias));
    entries.push_back(json::Value(json::Object{{"aliases", json::Value(std::move(aliases))},
                                               {"id", json::Value(entry.id)},
                                               {"kind", json::Value(entry.kind)},
                                               {"name", json::Value(entry.name)},
                                               {"summary", json::Value(entry.summary)}}));
  }
  return json::Value(std::move(entries));
}

// Writes nothing and takes no lock, so its callers hold the storage lock around it. Both prepare
// and apply call it, and the same inputs must lead to the same revision, since apply compares its
// own result with the one the author reviewed. References still undecided do not fail the review;
// they are reported in the plan.
Result<IndependentCopyReview> build_independent_copy_review(const fs::path& source_file,
                                                            const fs::path& destination_file,
                                                            const fs::path& registry,
                                                            const IndependentCopyRequest& request) {
  auto source = inspect_world(source_file, registry);
  if (!source) return std::move(source).take_error();
  auto destination = inspect_world(destination_file, registry);
  if (!destination) return std::move(destination).take_error();
  // Both folders are canonical, so one World reached by two different paths is recognised as the
  // same.
  if (source->folder == destination->folder)
    return make_error(
        "Choose another World for an independent copy. Books sharing one series World already share these "
        "entries.");
  auto plan = copy_entries_independently(source->document, destination->document, request);
  if (!plan) return std::move(plan).take_error();

  IndependentCopyReview review;
  const TransactionOwners source_owners = owners_of(source->folder);
  const TransactionOwners destination_owners = owners_of(destination->folder);
  json::Array digests;
  // The images are read during the review because their content is part of the revision, and apply
  // later writes these same bytes without reading the source files again.
  for (const auto& [name, copy] : plan->assets) {
    auto from = resolve_transaction_path(source_owners, "world", "world/" + name);
    if (!from) return std::move(from).take_error();
    auto bytes = read_file_limited(*from, kImageLimit);
    if (!bytes) return std::move(bytes).take_error();
    review.asset_bytes += bytes->size();
    // Checked after each image, so at most one image beyond the total is ever held in memory.
    if (review.asset_bytes > kImagesTotal) return make_error("The copied images exceed the 512 MB limit.");
    auto to = resolve_transaction_path(destination_owners, "world", "world/" + copy);
    if (!to) return std::move(to).take_error();
    auto existing = read_optional_regular_file(*to);
    if (!existing) return std::move(existing).take_error();
    // A file that already has a generated name is not overwritten; the copy is refused instead,
    // since undo deletes what the receipt lists and must not list a file the copy did not create.
    if (existing->has_value())
      return make_error("A generated copy image already exists. Start a new copy review.");
    review.images["world/" + copy] = std::move(*bytes);
  }
  // Goes through the destination paths in ascending order, so the digests do not depend on the
  // order in which the images were read.
  for (const auto& [path, bytes] : review.images)
    digests.push_back(json::Value(json::Array{json::Value(path), json::Value(content_hash_hex(bytes))}));
  // The review's revision names both folders in JSON text, which only Unicode paths can be.
  if (!json::is_valid_utf8(source->folder.string()) || !json::is_valid_utf8(destination->folder.string()))
    return make_error("path contains invalid UTF-8 characters");
  // The request is written in its own key order; the World JSON with its keys in byte order.
  std::string inputs = "[";
  // The digested text is one array: source revision, destination revision, source folder,
  // destination folder, request, image digests, resulting World. Changing an item's place or form
  // changes every revision, and reviews prepared before such a change would then be refused by
  // apply.
  for (const json::Value& item : {json::Value(source->revision), json::Value(destination->revision),
                                  json::Value(source->folder.string()), json::Value(destination->folder.string())})
    inputs += json::write_compact(item) + ",";
  // The resulting World is digested as well as the inputs, so a plan that comes out differently
  // from the same files also invalidates the earlier review.
  inputs += write_copy_request_json(request) + "," + json::write_compact(json::Value(std::move(digests))) + "," +
            json::write_compact(plan->world) + "]";
  review.revision = content_hash_hex(inputs);
  review.source_name = source->world.name;
  review.destination_name = destination->world.name;
  review.source_folder = source->folder;
  review.destination_entries = summarize_destination_entries(destination->world.entities);
  // The plan and the destination bytes are moved out only now, after the digest has used the
  // plan's World and assets.
  review.plan = std::move(*plan);
  review.source_revision = source->revision;
  review.destination_bytes = std::move(destination->bytes);
  review.destination_roots = destination_owners;
  return review;
}

// Writes the keys in a fixed order by hand. The image contents stay behind: only their total size
// is sent. The two file paths can be written as text because the review has already refused
// folders that are not UTF-8.
std::string independent_copy_review_json(const IndependentCopyReview& review) {
  std::string out = "{\"revision\":";
  json::append_quoted(out, review.revision);
  out += ",\"sourceName\":";
  json::append_quoted(out, review.source_name);
  out += ",\"destinationName\":";
  json::append_quoted(out, review.destination_name);
  out += ",\"sourceFile\":";
  json::append_quoted(out, (review.source_folder / "world.json").string());
  out += ",\"destinationFile\":";
  json::append_quoted(out, (review.destination_roots.at("world") / "world.json").string());
  out += ",\"plan\":" + write_copy_plan_json(review.plan);
  out += ",\"assetBytes\":" + std::to_string(review.asset_bytes);
  out += ",\"destinationEntries\":" + json::write_compact(review.destination_entries) + "}";
  return out;
}

// The lock covers the whole build, so nothing else that takes it can change either World between
// the readings that make up one revision.
Result<std::string> prepare_independent_copy(const fs::path& source_file, const fs::path& destination_file,
                                             const fs::path& registry,
                                             const IndependentCopyRequest& request) {
  auto guard = storage_lock();
  auto review = build_independent_copy_review(source_file, destination_file, registry, request);
  if (!review) return std::move(review).take_error();
  return independent_copy_review_json(*review);
}

std::string independent_copy_result_json(const IndependentCopyResult& result) {
  std::string out = "{\"operationId\":";
  json::append_quoted(out, result.operation_id);
  out += ",\"world\":";
  // The World is appended by its own writer directly into the output, without building a second
  // JSON tree first.
  model::world_to_json_writer(result.world, out);
  out += ",\"entryIds\":[";
  for (std::size_t i = 0; i < result.entry_ids.size(); ++i) {
    if (i) out += ',';
    json::append_quoted(out, result.entry_ids[i]);
  }
  out += std::string("],\"alreadyCompleted\":") + (result.already_completed ? "true" : "false") + "}";
  return out;
}

namespace {

// A request's operation as a run before may have left it: its start, the request's hash and the
// receipt of that run, which must belong to the same request.
struct RequestedOperation {
  OperationStart start;
  fs::path source;
  std::string hash;
  std::optional<CopyReceipt> earlier;
};

// The common beginning of apply and resolve. It ends in one of three ways: no receipt, a receipt
// of this very request in `earlier`, or an error.
Result<RequestedOperation> start_requested_operation(const fs::path& source_file,
                                                     const fs::path& destination_file,
                                                     const fs::path& registry,
                                                     const IndependentCopyRequest& request) {
  // The source is made canonical before the identity names a receipt, so a missing source
  // answers as such whatever identity came with it.
  auto start = inspect_destination(destination_file, registry);
  if (!start) return std::move(start).take_error();
  auto source = canonical_path(source_file);
  if (!source) return std::move(source).take_error();
  RequestedOperation requested{std::move(*start), std::move(*source), {}, std::nullopt};
  if (auto r = name_receipt(requested.start, request.operation_id); !r) return std::move(r).take_error();
  requested.hash = copy_request_hash(requested.source, request);
  if (auto r = read_receipt(requested.start); !r) return std::move(r).take_error();
  // A receipt that cannot be read stops the operation. Treating it as absent would let an
  // operation that may already have run start again.
  if (requested.start.receipt_bytes) {
    auto receipt = read_copy_receipt(*requested.start.receipt_bytes);
    if (!receipt) return std::move(receipt).take_error();
    // The ID inside the receipt is compared too, not just the one in its file name, so a receipt
    // stored under another operation's name is not accepted.
    if (receipt->operation_id != request.operation_id || receipt->request_hash != requested.hash)
      return make_error("This copy operation ID belongs to another request.");
    requested.earlier = std::move(*receipt);
  }
  return requested;
}

}  // namespace

// Safe to repeat with the same request: once the receipt exists, a second call returns the
// recorded entry IDs with alreadyCompleted true. The lock is taken again inside
// start_requested_operation during recovery, so this relies on one thread being able to hold it
// more than once.
Result<IndependentCopyResult> apply_independent_copy(const fs::path& source_file,
                                                     const fs::path& destination_file,
                                                     const fs::path& registry,
                                                     const IndependentCopyRequest& request,
                                                     const std::string& revision) {
  auto guard = storage_lock();
  auto requested = start_requested_operation(source_file, destination_file, registry, request);
  if (!requested) return std::move(requested).take_error();
  auto& [start, source, hash, earlier] = *requested;
  if (earlier) {
    // Retired is tested before undone because a retired receipt carries both marks, and the other
    // order would give it the wrong message.
    if (earlier->retired)
      return make_error("This uncommitted copy was retired by a new review. Use the new reviewed operation.");
    if (earlier->undone) return make_error("This copy was undone. Start a new review to copy again.");
    return existing_result(request, start, *earlier);
  }
  auto review = build_independent_copy_review(source, destination_file, registry, request);
  if (!review) return std::move(review).take_error();
  // The review is rebuilt from the files as they are now. If, say, one byte of one copied image
  // has changed since the author looked, its digest differs, the revision differs, and nothing is
  // written.
  if (review->revision != revision)
    return make_error(
        "The source, destination or images changed after review. Review the independent copy again.");
  if (!review->plan.unresolved.empty()) return make_error("Resolve every external reference before copying.");
  // Reading the result as a typed World before the commit keeps a document the model cannot load
  // from being written. The same value is returned to the caller at the end.
  auto world = model::deserialize_world_value_ref(review->plan.world);
  if (!world) return std::move(world).take_error();
  // This exact text is both written and hashed into the receipt. Undo compares the file with that
  // hash, so formatting it a second time in another way would make each undo look like a later
  // edit.
  const std::string bytes = json::write_pretty(review->plan.world);
  if (bytes.size() > kWorldLimit) return make_error("The destination World exceeds its size limit.");
  // The earlier World is stored as a string inside the JSON receipt, which can hold only UTF-8.
  if (!json::is_valid_utf8(review->destination_bytes))
    return make_error(std::string(json::kInvalidUtf8Stream));

  CopyReceipt receipt;
  receipt.operation_id = request.operation_id;
  receipt.request_hash = hash;
  receipt.source_file = path_display_text(source);
  receipt.source_revision = review->source_revision;
  receipt.world_after = content_hash_hex(bytes);
  receipt.entry_ids = copied_entry_ids(review->plan);
  for (const auto& [path, image] : review->images) receipt.assets[path] = content_hash_hex(image);
  auto media = folder_exists(start.owners, "world");
  if (!media) return std::move(media).take_error();
  // Recorded before the transaction creates anything. Undo may remove the media folder only if
  // this copy made it.
  receipt.created_world_dir = !*media;

  // The receipt holds the World as it was. Only when that would make the receipt too big to read
  // back does the World go to a file of its own beside it, so that the copy can still be undone.
  std::map<std::string, std::string> created = review->images;
  receipt.world_before = review->destination_bytes;
  std::string receipt_text = write_copy_receipt(receipt);
  if (receipt_text.size() > kRegularFileLimit) {
    // An empty worldBefore is the mark that sends undo to the separate file. It cannot be confused
    // with a real value, since the destination was parsed as a World and so was not empty.
    receipt.world_before.clear();
    receipt_text = write_copy_receipt(receipt);
    created[before_path(request.operation_id)] = review->destination_bytes;
  }
  created[start.receipt_path] = std::move(receipt_text);
  std::vector<FileChange> files = new_file_changes(created);
  // The hash of the reviewed bytes states which content this change replaces.
  files.push_back(FileChange{"world", "world.json", content_hash_hex(review->destination_bytes), bytes});
  std::vector<DirectoryChange> folders;
  // The media folder is planned even when the copy brings no image, in agreement with
  // createdWorldDir.
  for (const char* folder : {"world", kCopyReceiptFolder}) {
    auto exists = folder_exists(start.owners, folder);
    if (!exists) return std::move(exists).take_error();
    if (!*exists) folders.push_back(DirectoryChange{"world", folder, false, true});
  }
  // The images, the receipt, any separate earlier World and the new World are one transaction.
  // Committed apart, an interruption could leave a copied World without a receipt, and a retry
  // would copy again. The journal folder must be the one recover_independent_copy looks in.
  if (auto r = commit_file_transaction(start.destination.folder / kCopyJournalFolder, start.owners, files,
                                       folders);
      !r)
    return std::move(r).take_error();
  return IndependentCopyResult{request.operation_id, std::move(*world), receipt.entry_ids, false};
}

// For a caller that does not know whether its apply went through. A live receipt gives the
// finished result. Without one, the ID is closed for good by a retired receipt, so a delayed apply
// with the same ID is refused, and the empty answer means that no copy from this operation is in
// force.
Result<std::optional<IndependentCopyResult>> resolve_independent_copy(const fs::path& source_file,
                                                                      const fs::path& destination_file,
                                                                      const fs::path& registry,
                                                                      const IndependentCopyRequest& request) {
  auto guard = storage_lock();
  auto requested = start_requested_operation(source_file, destination_file, registry, request);
  if (!requested) return std::move(requested).take_error();
  auto& [start, source, hash, earlier] = *requested;
  if (earlier) {
    // Calling again after the ID was retired ends here, with the same empty answer and no further
    // write.
    if (earlier->undone || earlier->retired) return std::optional<IndependentCopyResult>{};
    return std::optional(existing_result(request, start, *earlier));
  }
  CopyReceipt retired;
  retired.operation_id = request.operation_id;
  retired.request_hash = hash;
  retired.source_file = path_display_text(source);
  // Nothing was copied, so the World recorded as the result is simply the present one.
  retired.world_after = content_hash_hex(start.destination.bytes);
  // Marked undone as well, which makes undo refuse this receipt: it has no earlier World to
  // restore.
  retired.undone = true;
  retired.retired = true;
  std::vector<DirectoryChange> folders;
  auto exists = folder_exists(start.owners, kCopyReceiptFolder);
  if (!exists) return std::move(exists).take_error();
  if (!*exists) folders.push_back(DirectoryChange{"world", kCopyReceiptFolder, false, true});
  if (auto r = commit_file_transaction(
          start.destination.folder / kCopyJournalFolder, start.owners,
          {FileChange{"world", start.receipt_path, std::nullopt, write_copy_receipt(retired)}}, folders);
      !r)
    return std::move(r).take_error();
  return std::optional<IndependentCopyResult>{};
}

// Puts back the earlier World text byte for byte, deletes the copied images and marks the receipt,
// in one transaction. It works only while world.json is exactly what the copy wrote.
Result<IndependentCopyResult> undo_independent_copy(const fs::path& destination_file,
                                                    const fs::path& registry,
                                                    const std::string& operation_id) {
  auto guard = storage_lock();
  auto start = start_operation(destination_file, registry, operation_id);
  if (!start) return std::move(start).take_error();
  if (!start->receipt_bytes) return make_error("The independent-copy receipt is unavailable.");
  auto receipt = read_copy_receipt(*start->receipt_bytes);
  if (!receipt) return std::move(receipt).take_error();
  if (receipt->operation_id != operation_id || receipt->undone)
    return make_error("This independent copy has already been undone.");
  // Restoring the earlier World would discard anything written since. The comparison is on bytes,
  // so even one added space in world.json stops the undo.
  if (content_hash_hex(start->destination.bytes) != receipt->world_after)
    return make_error(
        "The destination has later edits. Open the copied entry and use its reviewed deletion action "
        "instead.");
  std::vector<FileChange> files;
  // These paths come from a stored file and lead to deletions, so each must be an image name of
  // this very operation directly in the media folder. substr(6) drops \"world/\"; the prefix test
  // before it ensures that those six characters exist.
  for (const auto& [path, digest] : receipt->assets) {
    const bool generated =
        path.starts_with("world/") && is_generated_copy_image(operation_id, std::string_view(path).substr(6));
    if (!generated) return make_error("Invalid copied-image receipt.");
    // The digest recorded at copy time states which content is to be deleted, and the empty last
    // field makes the change a deletion.
    files.push_back(FileChange{"world", path, digest, std::nullopt});
  }
  std::string before = receipt->world_before;
  if (before.empty()) {
    auto path = resolve_transaction_path(start->owners, "world", before_path(operation_id));
    if (!path) return std::move(path).take_error();
    auto kept = read_file_limited(*path, kWorldLimit);
    if (!kept) return std::move(kept).take_error();
    before = std::move(*kept);
  }
  // The earlier text is parsed before anything is planned with it, so damaged text is refused
  // while the present World is still in place.
  auto world = model::world_from_json_text(before);
  if (!world) return std::move(world).take_error();
  files.push_back(FileChange{"world", "world.json", receipt->world_after, before});
  CopyReceipt undone = *receipt;
  // The receipt is rewritten and not deleted. Without it, a repeated apply with the same ID would
  // find no trace of the run and could copy again.
  undone.undone = true;
  files.push_back(FileChange{"world", start->receipt_path, content_hash_hex(*start->receipt_bytes),
                             write_copy_receipt(undone)});
  std::vector<DirectoryChange> folders;
  if (receipt->created_world_dir) {
    auto media = resolve_transaction_path(start->owners, "world", "world");
    if (!media) return std::move(media).take_error();
    auto listed = list_folder(*media);
    if (!listed) return std::move(listed).take_error();
    // The folder is removed only if this copy created it and it now holds nothing beyond the
    // copied images, which the same transaction deletes. One picture added by the author is enough
    // to keep it.
    if (!media_folder_holds_other_entries(*listed, receipt->assets))
      folders.push_back(DirectoryChange{"world", "world", true, false});
  }
  if (auto r = commit_file_transaction(start->destination.folder / kCopyJournalFolder, start->owners, files,
                                       folders);
      !r)
    return std::move(r).take_error();
  return IndependentCopyResult{operation_id, std::move(*world), receipt->entry_ids, false};
}

// Returns success when there is no journal, so it can be called before each operation.
Result<void> recover_independent_copy(const fs::path& folder) {
  auto guard = storage_lock();
  auto info = link_metadata(folder / kCopyJournalFolder);
  if (!info || !info->has_value()) return {};
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  const TransactionOwners owners = owners_of(*canonical);
  const fs::path journal_folder = *canonical / kCopyJournalFolder;
  // Looked up again under the canonical path, since that is the path the journal is then loaded
  // and recovered from.
  auto again = link_metadata(journal_folder);
  if (!again) return std::move(again).take_error();
  if (!again->has_value()) return {};
  // The journal is read and its names judged before anything it names is touched; a journal
  // that cannot be read is refused, never rolled anywhere.
  auto journal = load_transaction_journal(journal_folder, owners);
  if (!journal) return std::move(journal).take_error();
  // Accepts only paths that apply, resolve and undo write: \"world.json\", \"world/copy-...\" and
  // receipt files named by a UUID. \"world/map.png\" fails on its prefix and
  // \"world/a/copy-b.png\" on its second slash. The operation ID is not known here, so images are
  // judged by \"copy-\" alone.
  auto own_file = [](const std::string& path) {
    if (path == "world.json") return true;
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos || path.find('/', slash + 1) != std::string::npos) return false;
    const std::string folder_name = path.substr(0, slash), name = path.substr(slash + 1);
    if (folder_name == "world") return name.rfind("copy-", 0) == 0;
    if (folder_name != kCopyReceiptFolder) return false;
    // Both endings are needed. With \".json\" alone, \"U.before.json\" would leave \"U.before\",
    // which is not a UUID, and a journal holding a separate earlier World would be refused.
    for (const char* suffix : {".before.json", ".json"}) {
      const std::string s = suffix;
      if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0 &&
          canonical_uuid(name.substr(0, name.size() - s.size())))
        return true;
    }
    return false;
  };
  // A temporary file must lie in the same folder as the file it belongs to. For \"world.json\" the
  // parent is empty, so its slot may not contain a slash; for \"world/copy-a.png\" the slot must
  // be directly in \"world\".
  auto beside = [](const std::string& path, const std::string& slot) {
    const auto parent = [](const std::string& p) {
      const std::size_t slash = p.rfind('/');
      return slash == std::string::npos ? std::string() : p.substr(0, slash);
    };
    return parent(path) == parent(slot) && slot.find("..") == std::string::npos;
  };
  constexpr const char* kUnrelated =
      "The recovery journal contains an unrelated destination; backups retained.";
  // Every entry and folder is checked before recovery starts, so one unrelated name leaves the
  // whole journal and its files untouched.
  for (const Entry& entry : journal->entries)
    if (entry.owner != "world" || !own_file(entry.path) || (entry.temp && !beside(entry.path, *entry.temp)))
      return make_error(kUnrelated);
  for (const DirectoryChange& change : journal->directories)
    if (change.owner != "world" || (change.path != "world" && change.path != kCopyReceiptFolder))
      return make_error(kUnrelated);
  return recover_file_transaction(journal_folder, owners);
}

void install_independent_copy_recovery() {
  // Starts from the hooks already set and replaces just one, so hooks installed by others stay in
  // force whatever the order of installation.
  RecoveryHooks hooks = recovery_hooks();
  hooks.independent_copy = [](const fs::path& folder) { return recover_independent_copy(folder); };
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence
