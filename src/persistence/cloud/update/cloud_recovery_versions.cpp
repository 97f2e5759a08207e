/*
 * Lists, reads and restores the copies of a book kept in its recovery folder, each addressed by a
 * version text made of a prefix and a uuid. resolve_recovery_version turns that text into a folder
 * and confirms that the copy belongs to the book; reading and restoring both go through it, and
 * listing does so through read_recovery_version for each copy. These three entry points hold the
 * storage lock throughout, while helpers take it again inside. install_recovery_versions hands the
 * listing and reading functions to the snapshot side as callbacks.
 */
#include "src/persistence/cloud/update/cloud_recovery_versions.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "json/text.hpp"
#include "src/cloud/cloud_records.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"

namespace sorvel::persistence::cloud_update {
namespace j = sorvel::json;
namespace fs = std::filesystem;

// These names are the keys of the record's JSON form, so changing one changes what readers of that
// JSON must look for.
SORVEL_JSON_RECORD_TABLE(RestoredVersion, "RestoredVersion", j::RecordOptions{},
                         j::field<&RestoredVersion::path>("path"),
                         j::field<&RestoredVersion::manifest>("manifest"),
                         j::field<&RestoredVersion::book>("book"));

namespace {

constexpr const char* kInvalidVersion = "Invalid recovery version";

// The copy identifier of a canonical "cloud-recovery:<uuid>" text.
Result<std::string> copy_id_of(std::string_view version) {
  // Texts of 14 characters or fewer are too short to hold the 15-character prefix and an
  // identifier.
  if (version.size() <= 14 || version.substr(0, kCloudRecoveryPrefix.size()) != kCloudRecoveryPrefix)
    return make_error(kInvalidVersion);
  const std::string_view rest = version.substr(kCloudRecoveryPrefix.size());
  auto canonical = canonical_uuid(rest);
  // A uuid in any spelling other than the canonical one is refused, so one copy has one version
  // text and the folder name built from it is exact.
  if (!canonical || *canonical != rest) return make_error(kInvalidVersion);
  return std::string(rest);
}

Result<model::ProjectManifest> manifest_of(const fs::path& folder) {
  // Callers such as read_recovery_version already hold this lock when they get here, so the code
  // relies on one thread being able to take it more than once.
  auto guard = storage_lock();
  auto manifest = resolve_project_files(folder);
  if (!manifest) return make_error(manifest.error_text());
  return std::move(*manifest);
}

// RFC 3339 in UTC with "+00:00" and 3, 6 or 9 fraction digits as the time needs.
std::string utc_text(const struct timespec& when) {
  std::tm utc{};
  gmtime_r(&when.tv_sec, &utc);
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string text = base;
  // A whole second gets no fraction at all, not ".000".
  if (when.tv_nsec != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09ld", when.tv_nsec);
    // Zeros are dropped in groups of three, never below three digits: 120,000,000 ns goes from
    // "120000000" through "120000" to "120", while 1,500 ns stays "000001500".
    std::string part = digits;
    while (part.size() > 3 && part.substr(part.size() - 3) == "000") part.resize(part.size() - 3);
    text += "." + part;
  }
  return text + "+00:00";
}

}  // namespace

Result<fs::path> resolve_recovery_version(const fs::path& book_folder, std::string_view version) {
  auto id = copy_id_of(version);
  if (!id) return std::move(id).take_error();
  auto location = cloud_recovery_location(book_folder);
  if (!location) return std::move(location).take_error();
  // The identifier has been checked as a uuid by now, so it adds a single name below the recovery
  // folder.
  const fs::path copy = location->recovery_folder / (*id + ".bookproj");
  auto present = regular_folder_exists(copy);
  if (!present) return std::move(present).take_error();
  if (!*present) return make_error("This recovery version could not be found");
  auto book_manifest = manifest_of(location->book_folder);
  if (!book_manifest) return std::move(book_manifest).take_error();
  auto copy_manifest = manifest_of(copy);
  if (!copy_manifest) return std::move(copy_manifest).take_error();
  // The folder name says nothing about which book a copy came from; equal project ids in both
  // manifests tie the two together.
  if (book_manifest->project_id != copy_manifest->project_id)
    return make_error("Recovery book identity does not match");
  return copy;
}

// The lock spans both the identity check and the reading, so other holders of the lock cannot
// change the copy in between. The manifest is resolved again here because resolve_recovery_version
// returns only the path.
Result<model::Book> read_recovery_version(const fs::path& book_folder, std::string_view version) {
  auto guard = storage_lock();
  auto copy = resolve_recovery_version(book_folder, version);
  if (!copy) return std::move(copy).take_error();
  auto manifest = resolve_project_files(*copy);
  if (!manifest) return make_error(manifest.error_text());
  auto book = read_book_file(*copy / manifest->book_file);
  if (!book) return make_error(book.error_text());
  if (auto fits = companion_book_state(*copy, *book); !fits) return make_error(fits.error_text());
  return std::move(*book);
}

Result<std::vector<model::SnapshotMeta>> list_recovery_versions(const fs::path& book_folder) {
  auto guard = storage_lock();
  std::vector<model::SnapshotMeta> versions;
  // A folder without the ".bookproj" extension has no versions to list, which is an empty result
  // and not an error.
  if (fs::path(last_component(book_folder)).extension() != ".bookproj") return versions;
  auto location = cloud_recovery_location(book_folder);
  if (!location) return std::move(location).take_error();
  auto there = followed_metadata(location->recovery_folder);
  // No recovery folder, something other than a folder in its place, or a failed look at it all
  // give an empty list.
  if (!there || !there->has_value() || !S_ISDIR((*there)->st_mode)) return versions;
  auto listed = list_folder(location->recovery_folder);
  if (!listed) return std::move(listed).take_error();
  for (const FolderEntry& item : *listed) {
    const fs::path name(item.name);
    // Other names are skipped quietly, among them the ".json" records that sit beside the copies.
    if (name.extension() != ".bookproj") continue;
    const std::string stem = name.stem().string();
    if (!is_uuid(stem)) continue;
    const std::string version = std::string(kCloudRecoveryPrefix) + stem;
    // The whole book is read for its word count, and one copy that cannot be read fails the entire
    // listing.
    auto book = read_recovery_version(book_folder, version);
    if (!book) return std::move(book).take_error();
    model::SnapshotMeta entry;
    entry.file = version;
    entry.word_count = domain::book_word_total(*book);
    const fs::path record_path = location->recovery_folder / (stem + ".json");
    // Whether the record is there follows links (a link to nothing is no record); what is there is
    // then looked at as it stands, so a link to a record is refused.
    auto record_seen = followed_metadata(record_path);
    if (!record_seen) return std::move(record_seen).take_error();
    if (record_seen->has_value()) {
      auto record_info = link_metadata(record_path);
      if (!record_info) return std::move(record_info).take_error();
      // Type and size are checked before reading, so a link, a folder or a record above
      // kLargestCopyRecord is refused without loading it.
      if (!record_info->has_value() || !S_ISREG((**record_info).st_mode) ||
          static_cast<std::uint64_t>((**record_info).st_size) > kLargestCopyRecord)
        return make_error("Invalid recovery metadata");
      auto text = read_file(record_path, FileKind::Record, Links::Refuse);
      if (!text) return make_error(format_project_error(ProjectError::io(text.error())));
      auto record = j::read_record<cloud_sync::HistoryRecord>(*text);
      if (!record) return make_error(format_project_error(ProjectError::json(record.error())));
      auto own = manifest_of(location->book_folder);
      if (!own) return std::move(own).take_error();
      // The copy itself was matched to the book above; its record is a separate file and needs its
      // own match.
      if (record->project_id != own->project_id) return make_error("Recovery metadata identity changed");
      entry.reason = record->reason;
      entry.created_at = record->created_at;
    } else {
      // A copy without a record is still listed, with a fixed reason and the folder's modification
      // time in place of the recorded values.
      entry.reason = "pre-cloud-update-conflict";
      entry.created_at = utc_text(item.modified);
    }
    versions.push_back(std::move(entry));
  }
  return versions;
}

Result<RestoredVersion> restore_recovery_version(const fs::path& book_folder, std::string_view version,
                                                 const std::string& expected_fingerprint) {
  auto guard = storage_lock();
  // Recovery of an earlier update runs first because it may change the book folder; the version
  // and the manifest's project id are looked up only afterwards.
  if (auto recovered = recover_cloud_update(book_folder); !recovered)
    return std::move(recovered).take_error();
  auto copy = resolve_recovery_version(book_folder, version);
  if (!copy) return std::move(copy).take_error();
  auto manifest = manifest_of(book_folder);
  if (!manifest) return std::move(manifest).take_error();
  // The current project id and the caller's fingerprint go along as the expected state of the
  // book, and the last text is the reason given for this replacement.
  auto replaced = replace_local_book(book_folder, *copy, true, manifest->project_id, expected_fingerprint,
                                     "pre-cloud-restore");
  if (!replaced) return std::move(replaced).take_error();
  return RestoredVersion{path_display_text(book_folder), std::move(replaced->manifest),
                         std::move(replaced->book)};
}

// Listing and reading are reachable through the callbacks only after this has run; restoring is
// not registered and is called directly.
void install_recovery_versions() {
  set_cloud_recovery_versions({&list_recovery_versions, &read_recovery_version});
}

}  // namespace sorvel::persistence::cloud_update
