// Reviewing and running an acceptance. Nothing of a plan is kept between the two: the run plans
// again and goes on only when the new token equals the reviewed one. Writing happens under the
// branch recovery record, and what is on disk afterwards decides the outcome.
#include <sys/stat.h>
#include <unistd.h>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// The before side of a plan file is already a hash and is passed on as it is, while the after side
// holds the new bytes and is hashed here. A file the plan removes has no after bytes, so its entry
// gets no hash and a size of 0; one whose new content is "abc" gets the hash of those bytes and
// size 3.
std::vector<model::AcceptanceFile> review_files(const AcceptancePlan& plan) {
  std::vector<model::AcceptanceFile> out;
  for (const auto& file : plan.files) {
    out.push_back({file.owner, file.path, file.before,
                   file.after ? std::optional(content_hash_hex(*file.after)) : std::nullopt,
                   file.after ? static_cast<std::uint64_t>(file.after->size()) : 0});
  }
  return out;
}

// The comma goes in front of each item but the first, so an empty list gives [] and two items give
// [a,b]. Item order is part of the hashed text.
template <class T>
void append_list(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    json::write_compact(items[i], out);
  }
  out += ']';
}

// The hashed array: [1, identity, owners, series or null, request, files, directories].
std::string acceptance_token_payload(const model::ExperimentalBranch& identity, const Owners& owners,
                                     const model::Series* series,
                                     const model::BranchAcceptanceRequest& request,
                                     const model::AcceptanceReview& review) {
  // Bytes of planned files enter this text only through the hashes in the review, which is enough
  // for a changed byte to change the token.
  std::string text = "[1,";
  json::write_compact(identity, text);
  text += ',';
  json::write_compact(owners, text);
  text += ',';
  // Writing null when there is no series keeps the later elements at the same positions.
  if (series != nullptr) {
    json::write_compact(*series, text);
  } else {
    text += "null";
  }
  text += ',';
  json::write_compact(request, text);
  text += ',';
  append_list(text, review.files);
  text += ',';
  append_list(text, review.directories);
  text += ']';
  return text;
}

}  // namespace

// Both the review and the run build their plan and token here, so equal inputs on disk give equal
// tokens. The two callers already hold the storage lock when they call, so taking it again has to
// work when nested.
Result<PreparedAcceptance> prepare_branch_acceptance(const fs::path& project_path, const fs::path& registry,
                                                     const model::BranchAcceptanceRequest& request) {
  StorageGuard guard = storage_lock();
  auto snapshot = read_branch_state(project_path);
  if (!snapshot) return std::move(snapshot).take_error();
  // The canon owners come from the base project path stored in the branch, not from the caller.
  auto source = resolve_branch_owners(snapshot->base_project_path, registry);
  if (!source) return std::move(source).take_error();
  auto manifest = resolve_project_files_locked(source->project_path);
  if (!manifest) return make_error(manifest.error_text());
  PreparedAcceptance out;
  out.owners = {source->project_path, source->world_file, manifest->book_file,
                source->book_id,      source->world_id,   source->series_id};

  auto series_list = load_series_list(registry);
  if (!series_list) return std::move(series_list).take_error();
  auto world_folder = parent_of(source->world_file);
  if (!world_folder || world_folder->empty()) return make_error("World folder missing");
  const model::Series* series = nullptr;
  // Looks for a series that claims this World folder although the owners do not name it. Entries
  // without a World path, or whose path cannot be resolved, are passed over. If the owners name
  // series A, an entry A on this folder is fine, but an entry B on it stops the acceptance; with
  // no series named, a single entry on the folder is enough to stop it.
  for (const auto& entry : *series_list) {
    if (!entry.world_path) continue;
    auto folder = canonical_path(*entry.world_path);
    if (!folder) continue;
    if (*folder == *world_folder && (!source->series_id || *source->series_id != entry.id)) {
      return make_error(
          "The owning World is linked to another series; resolve its sharing scope before accepting branch "
          "changes");
    }
  }
  auto& review = out.review;
  // The pointer set here leads into series_list, which must stay alive and unchanged until the
  // token is computed. If no entry has the id, the pointer stays null and the token text holds
  // null for the series, while the owners still carry the id.
  if (source->series_id) {
    for (const auto& entry : *series_list) {
      if (entry.id != *source->series_id) continue;
      series = &entry;
      review.series_name = entry.name;
      for (const auto& book : entry.books) review.series_books.push_back(book.project_path);
      break;
    }
  }

  auto plan = apply_branch_acceptance(project_path, source->project_path, source->world_file,
                                      source->series_id, request);
  if (!plan) return std::move(plan).take_error();
  out.plan = std::move(plan).value();

  review.revision = out.plan.revision;
  review.branch_id = snapshot->identity.id;
  review.book_id = source->book_id;
  review.world_id = source->world_id;
  review.book_title = source->book_title;
  review.world_name = source->world_name;
  review.series_id = source->series_id;
  review.files = review_files(out.plan);
  review.directories = out.plan.directories;
  // Two things must hold: the World belongs to a series, and at least one planned file is the
  // World's. A plan with book files only needs no confirmation, even inside a series.
  review.shared_confirmation_required =
      source->series_id && std::any_of(review.files.begin(), review.files.end(),
                                       [](const model::AcceptanceFile& f) { return f.owner == "world"; });
  // The token comes last because its text reads the files and directories filled in above.
  review.token =
      content_hash_hex(acceptance_token_payload(snapshot->identity, out.owners, series, request, review));
  return out;
}

Result<model::AcceptanceReview> review_branch_acceptance(const fs::path& project_path,
                                                         const fs::path& registry,
                                                         const model::BranchAcceptanceRequest& request) {
  StorageGuard guard = storage_lock();
  auto prepared = prepare_branch_acceptance(project_path, registry, request);
  if (!prepared) return std::move(prepared).take_error();
  return std::move(prepared->review);
}

// Compares the disk with one side of the plan: the planned result when after_side is true, the
// state before it otherwise. A difference gives false, and a failure to look gives an error, so
// callers can tell "not this state" from "unknown".
Result<bool> canon_matches_plan(const Owners& owners, const AcceptancePlan& plan, bool after_side) {
  auto checked = check_recovery_owners(owners);
  if (!checked) return std::move(checked).take_error();
  const OwnerRoots roots(std::move(*checked));
  for (const auto& file : plan.files) {
    auto bytes = read_owner_file(roots, file.owner, file.path);
    if (!bytes) return std::move(bytes).take_error();
    // An absent file is an empty optional here and on the expected side, so a planned removal
    // matches only when the file is gone.
    std::optional<std::string> found = *bytes ? std::optional(content_hash_hex(**bytes)) : std::nullopt;
    std::optional<std::string> expected =
        after_side ? (file.after ? std::optional(content_hash_hex(*file.after)) : std::nullopt) : file.before;
    if (found != expected) return false;
  }
  for (const auto& folder : plan.directories) {
    auto path = resolve_transaction_path(roots, folder.owner, folder.path);
    if (!path) return std::move(path).take_error();
    auto info = link_metadata(*path);
    if (!info) return std::move(info).take_error();
    // Something other than a directory at this path matches neither side, even where the plan
    // expects nothing to be there.
    if (info->has_value() && !S_ISDIR((*info)->st_mode)) return false;
    if (info->has_value() != (after_side ? folder.after : folder.before)) return false;
  }
  return true;
}

// Puts one copy of the same record into each distinct owner folder and returns it. The caller
// needs the returned record to find the journal and to clear the recovery later.
Result<Record> write_branch_recovery(const Owners& owners) {
  StorageGuard guard = storage_lock();
  auto roots = check_recovery_owners(owners);
  if (!roots) return std::move(roots).take_error();
  // Every folder is checked before the first copy is written, so a refusal here leaves no new
  // marker behind.
  for (const auto& [key, folder] : *roots) {
    if (auto r = check_suggestion_recovery(folder); !r) return std::move(r).take_error();
    if (auto r = ensure_no_pending_recovery(folder); !r) return std::move(r).take_error();
  }
  // The fresh uuid sets this record apart from one written for the same owners by another run,
  // which the comparison in undo depends on.
  Record record{1, new_uuid_v4(), owners};
  const std::string text = json::write_compact(record);
  // Only copies read back as this very record are removed again: a copy of another recovery
  // that appeared meanwhile stays.
  auto undo = [&](const std::string& error) -> Result<Record> {
    // A copy that cannot be read is left in place, and the caller still gets the error that led
    // here.
    for (const auto& [key, folder] : *roots) {
      auto copy = read_branch_recovery(folder);
      if (copy && copy->has_value() && same_recovery_record(**copy, record)) {
        ::unlink((folder / ".branch-recovery.json").c_str());
      }
    }
    return make_error(error);
  };
  // The set tracks the folders still to be written. If book and World both live in /p, it holds /p
  // once: the first erase returns 1 and the copy is written, the second returns 0 and the loop
  // moves on.
  std::set<fs::path> folders;
  for (const auto& [key, folder] : *roots) folders.insert(folder);
  for (const auto& [key, folder] : *roots) {
    if (!folders.erase(folder)) continue;  // book and World in one folder: one copy
    // Complete on disk before it takes its name through a hard link, never over an existing copy.
    const fs::path temporary = folder / (std::string(kBranchMarkerPrefix) + new_uuid_v4());
    // If the second folder fails, the copy already placed in the first is taken back through undo.
    if (auto written = publish_new_file_by_link(temporary, folder / ".branch-recovery.json", text);
        !written) {
      return undo(written.error());
    }
    storage_step("branch-recovery-marker-written");
  }
  return record;
}

// The journal folder is derived from the record, so the record must outlast it. While the journal
// exists this stops with an error and goes no further.
Result<void> clear_branch_recovery(const Record& record) {
  StorageGuard guard = storage_lock();
  auto roots = check_recovery_owners(record.owners);
  if (!roots) return std::move(roots).take_error();
  auto journal = branch_recovery_journal_dir(record);
  if (!journal) return std::move(journal).take_error();
  auto info = link_metadata(*journal);
  if (!info) return std::move(info).take_error();
  if (info->has_value()) return make_error("Recovery journal is still active");
  return read_recovery_owners(record, *roots);
}

// The order matters: plan again, compare tokens, check the confirmation, write the recovery
// record, commit, clear, then look at the disk. The lock is held from the first step to the last.
Result<model::AcceptanceResult> run_branch_acceptance(const fs::path& project_path, const fs::path& registry,
                                                      const model::BranchAcceptanceRequest& request,
                                                      const std::string& token,
                                                      const std::optional<std::string>& confirmed_series_id) {
  StorageGuard guard = storage_lock();
  auto prepared = prepare_branch_acceptance(project_path, registry, request);
  if (!prepared) return std::move(prepared).take_error();
  const Owners& owners = prepared->owners;
  const AcceptancePlan& plan = prepared->plan;
  if (prepared->review.token != token)
    return make_error("The selected acceptance plan changed; review it again");
  // The confirmed id must equal the owners' series id exactly. With series "s1", both a missing
  // confirmation and "s2" are refused, and this happens before the recovery record is written.
  if (prepared->review.shared_confirmation_required && confirmed_series_id != owners.series_id) {
    return make_error("Confirm the reviewed shared series before accepting World changes");
  }
  auto roots = check_recovery_owners(owners);
  if (!roots) return std::move(roots).take_error();
  // The record has to come before the commit, since the journal's place is worked out from it.
  auto record = write_branch_recovery(owners);
  if (!record) return std::move(record).take_error();
  auto journal = branch_recovery_journal_dir(*record);
  if (!journal) return std::move(journal).take_error();

  std::vector<FileChange> files;
  for (const auto& file : plan.files) files.push_back({file.owner, file.path, file.before, file.after});
  std::vector<DirectoryChange> directories;
  for (const auto& folder : plan.directories) {
    directories.push_back({folder.owner, folder.path, folder.before, folder.after});
  }
  std::optional<std::string> warning;
  bool recovery_required = false;
  // A commit that succeeds but cannot be cleared still counts as written: the result carries a
  // warning and recovery_required is set.
  if (auto committed = commit_file_transaction(*journal, *roots, files, directories); committed) {
    if (auto cleared = clear_branch_recovery(*record); !cleared) {
      warning = "Changes were written; finish recovery before editing: " + cleared.error();
      recovery_required = true;
    }
  } else {
    // After a failed commit, recovery is tried at once. Its success does not say which state the
    // files ended in, so the disk is compared below.
    warning = committed.error();
    if (auto finished = finish_branch_recovery(owners.book_root, registry); !finished) {
      *warning += "; recovery required: " + finished.error();
      recovery_required = true;
    }
  }

  // Asked whatever the commit returned. A failed commit whose recovery completed the writes is
  // therefore reported as an acceptance, with the commit's error as the warning.
  auto after = canon_matches_plan(owners, plan, true);
  if (!after) return std::move(after).take_error();
  if (*after) {
    return model::AcceptanceResult{prepared->review.token, owners.book_root,  owners.book_id, owners.world_id,
                                   plan.files.size(),      recovery_required, warning};
  }
  // The originals are reported as retained only when no recovery is outstanding and the disk
  // matches the before side. A pending recovery, or a disk matching neither side, ends in the
  // inspection error below.
  if (!recovery_required) {
    auto before = canon_matches_plan(owners, plan, false);
    if (!before) return std::move(before).take_error();
    if (*before)
      return make_error("Acceptance was not applied; original files were retained. " + warning.value_or(""));
  }
  return make_error(
      "Acceptance needs inspection and recovery before editing. Compare canon after recovery; do not retry "
      "this "
      "review. " +
      warning.value_or(""));
}

// Resolves the owners with the Recovering check instead of the default one. The project files are
// not resolved here, so the field that planning fills with the book file stays empty.
Result<Owners> current_branch_owners(const fs::path& book_root, const fs::path& registry) {
  auto source = resolve_branch_owners(book_root.string(), registry, OwnerCheck::Recovering);
  if (!source) return std::move(source).take_error();
  return Owners{source->project_path, source->world_file, std::string(),
                source->book_id,      source->world_id,   source->series_id};
}

void install_branch_recovery() {
  // Starts from the hooks already set and replaces one of them, so the others survive the call.
  RecoveryHooks hooks = recovery_hooks();
  hooks.resolve_branch_owners = [](const fs::path& book_root, const fs::path& registry) {
    return current_branch_owners(book_root, registry);
  };
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence
