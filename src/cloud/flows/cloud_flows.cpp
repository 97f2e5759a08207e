/*
 * Runs cloud upload, update, restore and discard, each holding the cloud operation lock from its
 * first statement until it returns. An upload packs the book into a folder named by account and
 * operation id, saves a record beside the snapshot, sends it, then adds the service's receipt to
 * the record; a repeat with the same id picks up from what that folder holds. Update and restore
 * share one download step into a scratch folder that lives until the flow ends, then either
 * replace a local book or unpack a new one. Disk work on the book is done under a separate storage
 * lock in the upload's packing step and in the restore's last steps.
 */
#include "src/cloud/flows/cloud_flows.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/cloud/cloud_pending.hpp"
#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud/series/series_membership_restore.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/provenance/ledger_operations.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/settings/recent_projects.hpp"

namespace sorvel::cloud_sync {
namespace j = sorvel::json;
namespace fs = std::filesystem;
namespace p = sorvel::persistence;
namespace ca = sorvel::persistence::cloud_archive;

SORVEL_JSON_RECORD_TABLE(CloudUploadResult, "CloudUploadResult", j::RecordOptions{},
                         j::field<&CloudUploadResult::cloud>("", j::flatten),
                         j::field<&CloudUploadResult::local_fingerprint>("local_fingerprint", j::optional,
                                                                         j::null_when_absent));
SORVEL_JSON_RECORD_TABLE(UpdateInput, "UpdateInput", j::RecordOptions{},
                         j::field<&UpdateInput::projectPath>("projectPath"),
                         j::field<&UpdateInput::expectedFingerprint>("expectedFingerprint"),
                         j::field<&UpdateInput::projectId>("projectId"),
                         j::field<&UpdateInput::protectLocalEdits>("protectLocalEdits", j::optional),
                         j::field<&UpdateInput::cloud>("", j::flatten));
SORVEL_JSON_RECORD_TABLE(DiscardInput, "DiscardInput", j::RecordOptions{},
                         j::field<&DiscardInput::accountId>("accountId"),
                         j::field<&DiscardInput::operationId>("operationId"));
SORVEL_JSON_RECORD_TABLE(CloudUpdateResult, "CloudUpdateResult", j::RecordOptions{},
                         j::field<&CloudUpdateResult::path>("path"),
                         j::field<&CloudUpdateResult::manifest>("manifest"),
                         j::field<&CloudUpdateResult::book>("book"),
                         j::field<&CloudUpdateResult::cloud>("cloud"),
                         j::field<&CloudUpdateResult::local_fingerprint>("local_fingerprint"),
                         j::field<&CloudUpdateResult::backup_path>("backup_path"));
SORVEL_JSON_RECORD_TABLE(CloudRestoreResult, "CloudRestoreResult", j::RecordOptions{},
                         j::field<&CloudRestoreResult::path>("path"),
                         j::field<&CloudRestoreResult::manifest>("manifest"),
                         j::field<&CloudRestoreResult::book>("book"),
                         j::field<&CloudRestoreResult::cloud>("cloud"),
                         j::field<&CloudRestoreResult::local_fingerprint>("local_fingerprint"));

namespace {

// Reads errno, so it must be called straight after the failing system call, before anything else
// can overwrite the value.
CloudError system_text() { return cloud_error_from_text(p::os_error_text(errno)); }

// Removes a scratch folder when the flow ends, whatever its outcome.
class ScratchFolder {
 public:
  // Only remembers the path and creates nothing, so it can be built before the folder exists and
  // still clean up if creation fails halfway.
  explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
  // A copy would delete the folder while the first owner still uses it. Deleting the copy
  // operations also leaves the class without a move, which is why Download holds it through a
  // unique_ptr.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor; the folder
    // then simply stays on disk.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Looked up following links: none when absent, the size otherwise.
CloudOutcome<std::optional<std::uint64_t>> followed_size(const fs::path& path) {
  auto info = p::followed_metadata(path);
  if (!info) return cloud_error_from_text(info.error());
  if (!info->has_value()) return std::optional<std::uint64_t>{};
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>((*info)->st_size));
}

CloudUploadResult upload_result(const CloudBookMetadata& receipt,
                                const std::optional<std::string>& fingerprint) {
  return CloudUploadResult{receipt, fingerprint};
}

}  // namespace

CloudOutcome<CloudUploadResult> upload_cloud_book(const CloudContext& context, const UploadInput& input) {
  auto lock = cloud_operation_lock();
  auto backend = check_cloud_backend_address(input.backend_url, context.transport.hosts);
  if (!backend) return backend.error();
  if (auto id = require_cloud_identifier(input.cloud_book_id); !id) return id.error();
  if (input.token.empty()) return cloud_error_from_text(std::string(kSignInToSync));
  // The link check has to come before canonical below, which resolves links and would hide that
  // the chosen path was one. Links in parent folders pass and are resolved.
  auto link = p::link_metadata(input.project_path);
  if (!link) return cloud_error_from_text(link.error());
  if (!link->has_value()) return cloud_error_from_text(p::os_error_text(ENOENT));
  if (S_ISLNK((*link)->st_mode))
    return cloud_error_from_text("Choose the original project folder, not a symbolic link.");
  std::error_code ec;
  // The resolved path goes into the record and is compared on a retry, so two spellings of the
  // same folder count as the same book.
  const fs::path book = fs::canonical(input.project_path, ec);
  if (ec) return cloud_error_from_text("Cannot find the local book: " + p::os_error_text(ec.value()));
  auto operation = cloud_operation_dir(context.data_folder, input.account_id, input.operation_id);
  if (!operation) return operation.error();
  if (auto made = ca::ensure_staging_not_symlink(*operation); !made)
    return ca::local_error_to_cloud_error(made.error());
  const fs::path record_file = *operation / "operation.json";
  const fs::path snapshot = *operation / "snapshot.zip";

  // The record decides between preparing and retrying. It is written after the snapshot is
  // complete and before anything is sent, so a snapshot without a record was not sent.
  auto record_size = followed_size(record_file);
  Pending record;
  const bool fresh =
      !record_size || !record_size->has_value();  // no earlier attempt may have reached the cloud
  if (fresh) {
    // A new preparation: a snapshot without a record is left over from an attempt cut short.
    if (auto left = followed_size(snapshot); left && left->has_value()) {
      if (::unlink(snapshot.c_str()) != 0) return system_text();
    }
    // Held to the end of this branch, so fingerprints, archive and record are made under one lock,
    // and released before the network transfer starts.
    auto storage = p::storage_lock();
    // Runs before the first fingerprint, so whatever it changes in the book is part of both
    // fingerprints and of the archive.
    p::mark_provenance_sent(book);
    auto first = ca::local_book_fingerprint(book);
    if (!first) return ca::local_error_to_cloud_error(first.error());
    auto packed = ca::write_cloud_archive(book, snapshot);
    if (!packed) {
      std::error_code ignored;
      fs::remove(snapshot, ignored);
      return ca::local_error_to_cloud_error(packed.error());
    }
    if (auto id = require_cloud_identifier(packed->manifest.project_id); !id) return id.error();
    // The same fingerprint before and after packing shows that no counted file changed meanwhile.
    // If an edit turns F1 into F2 during packing, the call fails here with snapshot.zip on disk
    // but no operation.json, and the next attempt deletes that snapshot and packs again.
    auto second = ca::local_book_fingerprint(book);
    if (!second) return ca::local_error_to_cloud_error(second.error());
    if (*second != *first)
      return cloud_error_from_text("Local files changed while preparing Cloud sync. Try again.");
    // Values go in by position, so their order must follow the fields of Pending. The leading 1 is
    // the version checked on a retry, and nullopt is the receipt, filled in once the service
    // confirms.
    record = Pending{1,
                     *backend,
                     p::path_display_text(book),
                     input.cloud_book_id,
                     input.base_revision,
                     packed->manifest.project_id,
                     packed->manifest.name,
                     packed->sha256,
                     packed->size,
                     std::nullopt,
                     *first};
    // Saved before sending: if the program stops during the transfer, a retry finds the record and
    // sends the same bytes under the same operation id.
    if (auto kept = preserve_cloud_retry_state(record_file, record); !kept) return kept.error();
  } else {
    auto size = followed_size(record_file);
    if (!size) return size.error();
    if (!size->has_value()) return cloud_error_from_text(p::os_error_text(ENOENT));
    // The size limit is tested before the record is read, so an oversized file is turned away
    // without being parsed.
    if (**size > kLargestPendingRecord)
      return cloud_error_from_text("Prepared cloud operation metadata is invalid.");
    auto kept = read_cloud_archive_manifest(record_file);
    if (!kept) return kept.error();
    record = std::move(*kept);
    auto files = p::resolve_project_files_locked(book);
    if (!files) return cloud_error_from_text(files.error_text());
    // An operation id stays bound to one book, address and base revision: a record made for base
    // revision 4 is rejected when the call says 5. The token is not part of the record, so a retry
    // may bring a new one.
    if (record.version != 1 || record.backend != *backend || record.cloud_id != input.cloud_book_id ||
        record.base_revision != input.base_revision || record.project_path != p::path_display_text(book))
      return cloud_error_from_text(
          "This cloud operation belongs to a different snapshot. Keep its original retry settings.");
    // An earlier call was already confirmed, so its result is repeated without network use. This
    // must precede the snapshot checks, because the snapshot is deleted after a confirmed upload.
    if (record.receipt) return upload_result(*record.receipt, record.local_fingerprint);
    auto snapshot_size = followed_size(snapshot);
    if (!snapshot_size) return snapshot_size.error();
    if (!snapshot_size->has_value()) return cloud_error_from_text(p::os_error_text(ENOENT));
    constexpr std::string_view kIntegrity =
        "Prepared cloud snapshot failed integrity verification. Your local book is safe.";
    if (**snapshot_size != record.size) return cloud_error_from_text(std::string(kIntegrity));
    // The hash covers the whole file, so it runs only once the cheaper size comparison has passed.
    // The book itself is not fingerprinted again: a retry sends the earlier snapshot, and the
    // fingerprint returned describes the book as packed then.
    auto digest = ca::hash_file_sha256_hex(snapshot);
    if (!digest) return ca::local_error_to_cloud_error(digest.error());
    if (*digest != record.sha256) return cloud_error_from_text(std::string(kIntegrity));
  }

  CloudUploadRequest request{
      *backend,     input.token, input.cloud_book_id, input.operation_id,  record.project_id,
      record.title, snapshot,    record.sha256,       input.base_revision, record.size};
  bool may_be_kept = false;
  auto confirmed = put_cloud_snapshot(request, context.transport, &may_be_kept);
  if (!confirmed) {
    // An earlier attempt may have reached the cloud unless the service refused this one; when
    // nothing of it can be waiting there (a sign-in that fails), nothing is kept waiting here.
    const auto status = confirmed.error().status;
    // Status 400 to 499 counts as a refusal; 500 or no status at all does not.
    const bool refused = status && *status >= 400 && *status < 500;
    // With may_be_kept false, a first attempt answered 401 is removed, and so is a retry answered
    // 409, but a retry that gets no answer keeps its folder, since the attempt before it may have
    // arrived. With may_be_kept true the folder stays in each case. A failed removal is ignored,
    // so the caller sees the upload's own error.
    if (!may_be_kept && (fresh || refused)) fs::remove_all(*operation, ec);
    return confirmed.error();
  }
  record.receipt = *confirmed;
  // The receipt is saved before the snapshot is deleted. In the opposite order, a stop in between
  // would leave a record with neither receipt nor snapshot, and each retry would fail on the
  // missing file.
  if (auto kept = preserve_cloud_retry_state(record_file, record); !kept) return kept.error();
  std::error_code ignored;
  fs::remove(snapshot, ignored);
  return upload_result(*confirmed, record.local_fingerprint);
}

namespace {

// Checks shared by the update and the restore, then the download into a fresh scratch folder.
struct Download {
  // Owns the folder that holds the archive, so the archive path is usable only while this Download
  // lives; callers keep it until the book is replaced or unpacked.
  std::unique_ptr<ScratchFolder> folder;
  CloudBookMetadata cloud;
  fs::path archive;
};

// The sign_in text also answers a revision of 0, which counts as no revision chosen. The prefix
// only shapes the scratch folder's name.
CloudOutcome<Download> download_revision(const CloudContext& context, const RestoreInput& input,
                                         std::string_view prefix, std::string_view sign_in) {
  auto backend = check_cloud_backend_address(input.backend_url, context.transport.hosts);
  if (!backend) return backend.error();
  if (auto id = require_cloud_identifier(input.cloud_book_id); !id) return id.error();
  if (input.token.empty() || input.revision == 0) return cloud_error_from_text(std::string(sign_in));
  auto account = cloud_pending_dir(context.data_folder, input.account_id);
  if (!account) return account.error();
  Download download;
  // Created before the folder is made, so each early return below removes whatever was written.
  // The fresh UUID keeps it apart from folders left by earlier runs.
  download.folder = std::make_unique<ScratchFolder>(*account / (std::string(prefix) + p::new_uuid_v4()));
  if (auto made = ca::ensure_staging_not_symlink(download.folder->path()); !made)
    return ca::local_error_to_cloud_error(made.error());
  download.archive = download.folder->path() / "snapshot.zip";
  auto fetched = fetch_cloud_snapshot(input.backend_url, input.token, input.cloud_book_id, input.revision,
                                      download.archive, context.transport);
  if (!fetched) return fetched.error();
  download.cloud = *fetched;
  return download;
}

}  // namespace

// The local book is touched only after the download has succeeded and its project id matches. A
// failure to update the recent list is ignored because the book has been replaced by then, whereas
// the restore reports it.
CloudOutcome<CloudUpdateResult> update_local_book_from_cloud(const CloudContext& context,
                                                             const UpdateInput& input) {
  auto lock = cloud_operation_lock();
  auto download =
      download_revision(context, input.cloud, "update-", "Sign in and select a current Cloud book.");
  if (!download) return download.error();
  if (download->cloud.project_id != input.projectId)
    return cloud_error_from_text("Cloud book identity changed.");
  // An absent protectLocalEdits does not equal false, so it is treated like true and gives the
  // conflict reason; only an explicit false gives the plain one.
  const std::string reason =
      input.protectLocalEdits == false ? "pre-cloud-update" : "pre-cloud-update-conflict";
  auto replaced = p::cloud_update::replace_local_book(input.projectPath, download->archive, false,
                                                      input.projectId, input.expectedFingerprint, reason);
  if (!replaced) return cloud_error_from_text(replaced.error());
  (void)p::update_recent_projects(context.data_folder, input.projectPath, replaced->manifest, 100);
  return CloudUpdateResult{
      input.projectPath, replaced->manifest,          replaced->book,
      download->cloud,   replaced->local_fingerprint, p::path_display_text(replaced->backup_path)};
}

CloudOutcome<CloudRestoreResult> restore_cloud_book(const CloudContext& context, const RestoreInput& input) {
  auto lock = cloud_operation_lock();
  auto download = download_revision(context, input, "download-", "Sign in and select a current cloud book.");
  if (!download) return download.error();
  fs::path parent;
  // A chosen folder wins; otherwise a documents folder of /home/u/Documents gives
  // /home/u/Documents/Sorvel. With neither, the flow ends before anything is unpacked and the
  // scratch folder is removed.
  if (input.parent_dir) {
    parent = *input.parent_dir;
  } else if (context.documents_folder) {
    parent = *context.documents_folder / "Sorvel";
  } else {
    return cloud_error_from_text("Could not determine the documents directory.");
  }
  auto unpacked = ca::unpack_cloud_archive(download->archive, parent, download->cloud.project_id);
  if (!unpacked) return ca::local_error_to_cloud_error(unpacked.error());
  // Taken after unpacking and held to the return, so joining the series, the recent list and the
  // fingerprint all happen under it.
  auto storage = p::storage_lock();
  // A book of a series rejoins it here, bringing the series World when this device has none.
  struct stat marker {};
  // Only the presence of either marker counts; the data read into marker is not used. lstat does
  // not follow links, so a marker that is itself a link counts even if its target is gone.
  if (::lstat((unpacked->path / p::cloud_series::kWorldMarker).c_str(), &marker) == 0 ||
      ::lstat((unpacked->path / p::cloud_series::kMemberMarker).c_str(), &marker) == 0) {
    auto registry = p::series_registry_path();
    if (!registry) return cloud_error_from_text(registry.error());
    // If joining fails, the newly unpacked folder is removed, so no book is left outside its
    // series. A failure of the recent list further down leaves the book in place and names its
    // path.
    if (auto joined =
            p::cloud_series::restore_series_membership(*registry, unpacked->path, unpacked->path, false);
        !joined) {
      std::error_code ignored;
      fs::remove_all(unpacked->path, ignored);
      return cloud_error_from_text(joined.error());
    }
  }
  if (auto recent = p::update_recent_projects(context.data_folder, unpacked->path, unpacked->manifest, 100);
      !recent)
    return cloud_error_from_text(
        "Book restored to " + p::path_display_text(unpacked->path) +
        ", but its shelf entry could not be saved: " + p::format_project_error(recent.error()));
  // Taken after the series step, so it describes the folder as it finally stands, including any
  // file that step changed.
  auto fingerprint = ca::local_book_fingerprint(unpacked->path);
  if (!fingerprint) return ca::local_error_to_cloud_error(fingerprint.error());
  return CloudRestoreResult{p::path_display_text(unpacked->path), unpacked->manifest, unpacked->book,
                            download->cloud, *fingerprint};
}

// Looks only for the record file, without taking the lock or reading whether a receipt is in it.
// Ids that give no folder, and a failed lookup, answer false.
bool cloud_upload_waiting(const fs::path& data_folder, const UploadInput& input) {
  auto operation = cloud_operation_dir(data_folder, input.account_id, input.operation_id);
  std::error_code ec;
  return operation && fs::exists(*operation / "operation.json", ec);
}

// Without its record, a later upload under the same operation id starts as a new preparation.
// Discarding an operation whose folder does not exist succeeds, since remove_all reports no error
// for a missing path.
CloudOutcome<CloudOk> discard_cloud_operation(const fs::path& data_folder, const DiscardInput& input) {
  auto lock = cloud_operation_lock();
  auto operation = cloud_operation_dir(data_folder, input.accountId, input.operationId);
  if (!operation) return operation.error();
  std::error_code ec;
  fs::remove_all(*operation, ec);  // links inside are removed as links
  if (ec) return cloud_error_from_text(p::os_error_text(ec.value()));
  return CloudOk{};
}

CloudOutcome<std::string> local_fingerprint_of_book(const fs::path& book_folder) {
  // Loading serves only as a check that the folder holds a readable book, so a wrong folder gets
  // the project error instead of a fingerprint.
  auto loaded = p::load_project(book_folder);
  if (!loaded) return cloud_error_from_text(loaded.error_text());
  auto fingerprint = ca::local_book_fingerprint(book_folder);
  if (!fingerprint) return ca::local_error_to_cloud_error(fingerprint.error());
  return *fingerprint;
}

}  // namespace sorvel::cloud_sync
