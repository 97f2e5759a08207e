/*
 * Replaces a saved World whose identities fail the audit with an edited JSON draft, in a read,
 * prepare and apply sequence. Reading hands out the file's bytes with their hash, and that hash
 * must come back with the draft. Preparing and applying both run the same planner, which reloads
 * the file, checks the draft and hashes the inputs with the result. Applying writes only when its
 * own recomputed hash equals the one it is given, so it saves exactly what was shown. Applying
 * holds the storage lock while the planner takes it again, so that lock has to allow nested use.
 */
#include "src/persistence/world/identities/identity_repair.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "src/domain/world/operations/json_pointers.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/provenance/ledger_chain.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/portable_backup/world_import_staging.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"
#include "src/persistence/world/store/world_origin.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace j = sorvel::json;

// The member `references` travels under the key "entryReferences" in both records, so renaming the
// member leaves the JSON unchanged.
SORVEL_JSON_RECORD_TABLE(IdentityRepairSource, "IdentityRepairSource", j::RecordOptions{},
                         j::field<&IdentityRepairSource::json>("json"),
                         j::field<&IdentityRepairSource::revision>("revision"),
                         j::field<&IdentityRepairSource::references>("entryReferences"));
SORVEL_JSON_RECORD_TABLE(IdentityRepairReview, "IdentityRepairReview", j::RecordOptions{},
                         j::field<&IdentityRepairReview::revision>("revision"),
                         j::field<&IdentityRepairReview::changes>("changes"),
                         j::field<&IdentityRepairReview::references>("entryReferences"));

namespace {

// Shared by the two reads of the file, since either can find it gone.
constexpr const char* kMissing = "The saved World is missing.";

// The saved World as the repair sees it: its bytes and their parsed value.
struct SavedWorld {
  // All three members come from one read: `value` is parsed from `bytes` and `world` is read from
  // `value`. The revision is the hash of `bytes`, so they must stay exactly as read.
  std::string bytes;
  json::Value value;
  model::World world;
};

// Reads the file twice: once as a World to compare with `expected`, once as raw bytes to hash and
// edit. Each caller holds the storage lock. It fails unless both reads agree and the identities
// really need repair.
Result<SavedWorld> load_world_for_identity_repair(const fs::path& world_file, const model::World& expected) {
  if (world_file.filename() != kWorldFileName) return make_error("Choose this World's world.json file.");
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  if (auto versions = check_saved_world_versions(world_file); !versions)
    return std::move(versions).take_error();
  auto loaded = load_world_file(world_file);
  if (!loaded) return std::move(loaded).take_error();
  if (!loaded->has_value()) return make_error(kMissing);
  const model::World& saved = **loaded;
  // The World on screen must still be the saved one; its save time and version do not count.
  model::World compared = model::clone_world(expected);
  compared.updated_at = saved.updated_at;
  compared.schema_version = saved.schema_version;
  if (!model::window_world_eq(compared, saved))
    return make_error("The World changed. Reopen the repair before continuing.");

  auto bytes = read_world_json_file(world_file);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) return make_error(kMissing);
  auto value = json::parse(**bytes);
  if (!value) return std::move(value).take_error();
  auto again = model::deserialize_world_value_ref(*value);
  if (!again) return std::move(again).take_error();
  // Ties the raw bytes to the World compared above; without this, a write between the two reads
  // could pair an approved World with other bytes.
  if (!model::world_eq(*again, saved))
    return make_error("The saved World changed during repair preparation.");
  // The audit reads the World as read: a record given by position holds its identifier at its
  // place, not under a key.
  if (audit_world_identities(model::write_world(*again)).passed())
    return make_error("This World no longer needs identity repair. Reopen it to continue editing.");
  auto record = branch_record_of(*value);
  if (!record) return std::move(record).take_error();
  // Only success matters here and the resolved origin is dropped; the planner resolves it again
  // for the repaired World.
  if (auto origin = resolve_world_branch_book_locked(world_file, *again, *record); !origin)
    return std::move(origin).take_error();
  return SavedWorld{std::move(**bytes), std::move(*value), std::move(*again)};
}

// Null when the key is absent and also when the root is not an object, as for a World given by
// position.
const json::Value* root_member(const json::Value& value, std::string_view key) {
  return value.is_object() ? value.as_object().find(key) : nullptr;
}

// Absent on both sides counts as the same; absent on one side is a difference, even if the other
// side holds an explicit null.
bool same_member(const json::Value& a, const json::Value& b, std::string_view key) {
  const json::Value* x = root_member(a, key);
  const json::Value* y = root_member(b, key);
  if (!x || !y) return !x && !y;
  return *x == *y;
}

// The limit counts Unicode scalars of the compact text, not bytes, and the ellipsis comes on top
// of it. `truncated` is only ever set, never cleared, so one flag can serve both sides of a
// change.
std::string preview(const json::Value& value, bool& truncated) {
  std::string text = json::write_compact(value);
  if (scalar_count(text) <= kIdentityRepairPreviewLimit) return text;
  truncated = true;
  return first_scalars(text, kIdentityRepairPreviewLimit) + "\u2026";
}

// Walks both values together and records the deepest places where they differ; a null pointer
// means the side has nothing there. For {"a":[1,2]} against {"a":[1,3,4]} it records /a/1 as 2 to
// 3 and /a/2 as added 4. A subtree found on one side only, or a value whose kind changed, is one
// change.
Result<void> changes_at(const std::string& location, const json::Value* before, const json::Value* after,
                        std::vector<IdentityRepairChange>& out) {
  if (!before && !after) return {};
  if (before && after && *before == *after) return {};
  if (before && after && before->is_array() && after->is_array()) {
    // Elements are matched by position, not by identifier: [1,2] against [0,1,2] gives three
    // changes, because everything after the insertion has shifted.
    const std::size_t longest = std::max(before->as_array().size(), after->as_array().size());
    for (std::size_t i = 0; i < longest; ++i) {
      const json::Value* x = i < before->as_array().size() ? &before->as_array()[i] : nullptr;
      const json::Value* y = i < after->as_array().size() ? &after->as_array()[i] : nullptr;
      if (auto r = changes_at(location + "/" + std::to_string(i), x, y, out); !r) return r;
    }
    return {};
  }
  if (before && after && before->is_object() && after->is_object()) {
    // Both objects keep their keys in ascending order: one merge pass over the two.
    const json::Object& x = before->as_object();
    const json::Object& y = after->as_object();
    auto i = x.begin();
    auto k = y.begin();
    while (i != x.end() || k != y.end()) {
      // The smaller key is taken from its own side, and equal keys from both. With keys a, c
      // against b, c the passes take a from x, b from y, then c from both. At least one side
      // advances each time, so the loop ends.
      const bool take_x = k == y.end() || (i != x.end() && i->first <= k->first);
      const bool take_y = i == x.end() || (k != y.end() && k->first <= i->first);
      const std::string& key = take_x ? i->first : k->first;
      if (auto r = changes_at(domain::json_pointer_child(location, key), take_x ? &i->second : nullptr,
                              take_y ? &k->second : nullptr, out);
          !r)
        return r;
      if (take_x) ++i;
      if (take_y) ++k;
    }
    return {};
  }
  // Checked before adding, so a list of exactly the limit still succeeds. Going over it is an
  // error rather than a cut, so a returned list is always complete.
  if (out.size() >= kIdentityRepairChangeLimit)
    return make_error(
        "This repair changes more than 2,000 locations. Make a smaller repair so every change can be "
        "reviewed.");
  // An empty `before` marks an addition and an empty `after` a removal.
  IdentityRepairChange change{location, std::nullopt, std::nullopt, false};
  if (before) change.before = preview(*before, change.truncated);
  if (after) change.after = preview(*after, change.truncated);
  out.push_back(std::move(change));
  return {};
}

}  // namespace

// The root's location is the empty string, so a difference in the whole value is recorded under
// "".
Result<std::vector<IdentityRepairChange>> collect_json_changes(const json::Value* before,
                                                               const json::Value* after) {
  std::vector<IdentityRepairChange> changes;
  if (auto r = changes_at("", before, after, changes); !r) return std::move(r).take_error();
  return changes;
}

Result<IdentityRepairSource> read_identity_repair(const fs::path& world_file, const model::World& expected) {
  auto guard = storage_lock();
  auto saved = load_world_for_identity_repair(world_file, expected);
  if (!saved) return std::move(saved).take_error();
  // The bytes are handed out as a JSON string member, which must hold valid UTF-8.
  if (!json::is_valid_utf8(saved->bytes)) return make_error("The saved World is not valid UTF-8 text.");
  IdentityRepairSource source;
  source.references = collect_entry_references(saved->value, kIdentityRepairReferenceRows, nullptr);
  // The hash has to be taken before the next line moves the bytes away.
  source.revision = content_hash_hex(saved->bytes);
  source.json = std::move(saved->bytes);
  return source;
}

// Works out the whole repair without writing anything. The same file, path and draft must give the
// same revision, because applying repeats this work and compares.
Result<IdentityRepairPlan> plan_identity_repair(const fs::path& world_file, const model::World& expected,
                                                const std::string& source_revision,
                                                const std::string& draft) {
  auto guard = storage_lock();
  if (draft.size() > kIdentityRepairByteLimit) return make_error("Repair JSON exceeds the 32 MiB limit.");
  auto saved = load_world_for_identity_repair(world_file, expected);
  if (!saved) return std::move(saved).take_error();
  const std::string saved_revision = content_hash_hex(saved->bytes);
  // The draft was edited from the bytes with this hash; any other saved content would be silently
  // overwritten by it.
  if (saved_revision != source_revision)
    return make_error("The saved World changed. Reopen the repair before continuing.");
  auto parsed = json::parse(draft);
  if (!parsed) return std::move(parsed).take_error();
  // The branch record must match for every World, so a draft can neither add nor drop it. The root
  // `id` is pinned only when the saved World is a branch; otherwise the draft may change it.
  const bool saved_is_branch = root_member(saved->value, "experimentalBranch") != nullptr;
  if (!same_member(*parsed, saved->value, "experimentalBranch") ||
      (saved_is_branch && !same_member(*parsed, saved->value, "id")))
    return make_error("Repair cannot change this World's branch identity.");
  // This runs the identity audit on the draft, so one that still has a missing or repeated
  // identifier stops here. It may also raise `schemaVersion`.
  auto repaired = world_from_json_value(std::move(*parsed));
  if (!repaired) return std::move(repaired).take_error();
  auto world = model::deserialize_world_value_ref(*repaired);
  if (!world) return std::move(world).take_error();
  auto record = branch_record_of(saved->value);
  if (!record) return std::move(record).take_error();
  auto origin = resolve_world_branch_book_locked(world_file, *world, *record);
  if (!origin) return std::move(origin).take_error();
  if (*origin && repaired->is_object())
    repaired->as_object().insert_or_assign("experimentalBranch",
                                           model::write_experimental_branch((*origin)->snapshot.identity));
  // Written as a generic value, as a save of an owned World writes it: every object's keys, the
  // branch record's too, in byte order.
  std::string bytes = json::write_pretty(*repaired);
  // Checked again because indentation can push a draft that was within the limit beyond it.
  if (bytes.size() > kIdentityRepairByteLimit) return make_error("Repaired World exceeds the 32 MiB limit.");
  // Compared with the final value, so a raised `schemaVersion` or a rewritten branch record is
  // listed beside the user's own edits.
  auto changes = collect_json_changes(&saved->value, &*repaired);
  if (!changes) return std::move(changes).take_error();

  // The revision covers the saved bytes, the draft, the result and the path. Even a white space
  // edit to the draft changes it, though the resulting bytes may be the same. Hashing them as a
  // JSON array keeps the four parts distinct.
  json::Array pinned;
  pinned.emplace_back(saved_revision);
  pinned.emplace_back(content_hash_hex(draft));
  pinned.emplace_back(content_hash_hex(bytes));
  pinned.emplace_back(json::lenient_utf8(world_file.string()));
  IdentityRepairPlan plan;
  plan.review.revision = content_hash_hex(json::write_compact(json::Value(std::move(pinned))));
  plan.review.changes = std::move(*changes);
  plan.review.references = collect_entry_references(*repaired, kIdentityRepairReferenceRows, nullptr);
  plan.world = std::move(*world);
  plan.bytes = std::move(bytes);
  plan.saved_revision = saved_revision;
  return plan;
}

// Hands back only the review; the planned bytes and World are dropped, and applying builds them
// afresh.
Result<IdentityRepairReview> prepare_identity_repair(const fs::path& world_file, const model::World& expected,
                                                     const std::string& source_revision,
                                                     const std::string& draft) {
  auto plan = plan_identity_repair(world_file, expected, source_revision, draft);
  if (!plan) return std::move(plan).take_error();
  return std::move(plan->review);
}

Result<model::World> apply_identity_repair(const fs::path& world_file, const model::World& expected,
                                           const std::string& source_revision, const std::string& draft,
                                           const std::string& revision) {
  // Held from planning to commit, so that other holders of this lock cannot change the file in
  // between.
  auto guard = storage_lock();
  auto plan = plan_identity_repair(world_file, expected, source_revision, draft);
  if (!plan) return std::move(plan).take_error();
  if (plan->review.revision != revision)
    return make_error("The repair changed after review. Review it again before saving.");
  auto parent = parent_of(world_file);
  if (!parent || parent->empty()) return make_error("Missing World folder");
  auto folder = canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  // Taken before the commit, while the file still holds the old World; if it fails, nothing is
  // replaced.
  if (auto snapshot = snapshot_saved_world(world_file, kIdentityRepairSnapshotReason); !snapshot)
    return std::move(snapshot).take_error();
  const std::string owner(kWorldTransactionOwner);
  // Carries the hash of the bytes the plan was built on beside the new ones. The owner name here
  // must match the entry in the owners map below, which gives its folder.
  FileChange change{owner, std::string(kWorldFileName), plan->saved_revision, std::move(plan->bytes)};
  if (auto committed = commit_file_transaction(*folder / std::string(kWorldImportTransactionName),
                                               TransactionOwners{{owner, *folder}}, {std::move(change)}, {});
      !committed)
    return std::move(committed).take_error();
  return std::move(plan->world);
}

std::string identity_repair_source_json(const IdentityRepairSource& source) {
  return j::write_compact(source);
}

std::string identity_repair_review_json(const IdentityRepairReview& review) {
  return j::write_compact(review);
}

}  // namespace sorvel::persistence
