/*
 * Takes an import from the saved project to disk in two steps. read_import_baseline reads manifest
 * and book under the storage lock and keeps their raw bytes beside their parsed forms.
 * commit_import_transaction takes the lock again, compares the files on disk with those bytes,
 * checks the merged book against the baseline, and writes pictures, book and manifest as one
 * transaction. The lock is free between the two steps, so the byte comparison is what notices an
 * edit made meanwhile. A small separate record of the source file lets a later call tell whether
 * that file has changed.
 */
#include "src/import/import_commit.hpp"

#include <sys/stat.h>

#include <chrono>

#include "json/utf8/lenient_utf8.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "src/import/assembly/image_placement.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/saved_project.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::importers {

namespace j = sorvel::json;

// These keys are the on-disk format of "reimport-source.json", written by record_reimport_source
// and read back by read_reimport_source_file. Renaming one stops it matching records already
// written.
SORVEL_JSON_RECORD_TABLE(Stored, "Stored", j::RecordOptions{}, j::field<&Stored::path>("path"),
                         j::field<&Stored::format>("format"), j::field<&Stored::modified_ms>("modifiedMs"));

SORVEL_JSON_RECORD_TABLE(ReimportSourceStatus, "ReimportSourceStatus", j::RecordOptions{},
                         j::field<&ReimportSourceStatus::path>("path"),
                         j::field<&ReimportSourceStatus::file_name>("fileName"),
                         j::field<&ReimportSourceStatus::format>("format"),
                         j::field<&ReimportSourceStatus::exists>("exists"),
                         j::field<&ReimportSourceStatus::changed>("changed"));

namespace {

namespace p = sorvel::persistence;

// Shared by both byte comparisons in commit_import_transaction, so a changed book and a changed
// manifest read the same to the author.
const std::string kChanged = "The saved manuscript or project changed while preparing import. Import again.";

json::Value image_value(const model::ImageAsset& asset) { return json::to_value(asset); }

}  // namespace

std::string book_to_pretty_json(const model::Book& book) { return model::write_book(book); }

std::string manifest_to_pretty_json(const model::ProjectManifest& manifest) {
  return json::write_pretty(manifest);
}

Result<void> run_manuscript_import_transaction(const std::filesystem::path& project_folder,
                                               const persistence::TransactionOwners& owners,
                                               const std::vector<persistence::FileChange>& files,
                                               const std::vector<persistence::DirectoryChange>& folders) {
  if (files.empty() && folders.empty()) return {};
  return p::commit_file_transaction(project_folder / ".manuscript-import-transaction", owners, files,
                                    folders);
}

// The raw bytes and the parsed models must describe the same saved state, because the commit
// compares and hashes the bytes but builds the new files from the models.
Result<ImportBaseline> read_import_baseline(const std::string& project_path) {
  // Held until return, so no other holder of the lock can write between the reading of the
  // manifest and that of the book.
  auto guard = p::storage_lock();
  // Only the canonical folder is kept: the book is read again below from the bytes we hash.
  auto saved = load_saved_project(project_path);
  if (!saved) return std::move(saved).take_error();
  const std::filesystem::path folder = std::move(saved->folder);
  auto resolved = p::resolve_project_files_locked(folder);
  if (!resolved) return make_error(p::format_project_error(resolved.error()));
  ImportBaseline baseline;
  baseline.project_folder = folder;
  baseline.manifest = std::move(*resolved);
  auto manifest = read_regular_file_if_present(folder / "manifest.json");
  // Two layers: a failed read is an error of its own, while a successful read of an absent file
  // gives an empty optional, caught on the next line.
  if (!manifest) return std::move(manifest).take_error();
  if (!*manifest) return make_error("The project manifest is missing.");
  baseline.manifest_bytes = std::move(**manifest);
  auto parsed_manifest = model::parse_project_manifest(baseline.manifest_bytes);
  if (!parsed_manifest) return std::move(parsed_manifest).take_error();
  // The manifest was obtained twice, once resolved and once from the raw bytes. If the two differ,
  // the bytes kept for the commit would not belong to the manifest it copies, so the import stops
  // here.
  if (p::project_manifest_to_value(*parsed_manifest) != p::project_manifest_to_value(baseline.manifest))
    return make_error("The project changed while preparing the manuscript import. Try again.");
  // The owner name "book" stands for the project folder. The commit builds the same map, so both
  // steps resolve the book file's path alike.
  const p::TransactionOwners owners{{"book", folder}};
  auto book_path = p::resolve_transaction_path(owners, "book", baseline.manifest.book_file);
  if (!book_path) return std::move(book_path).take_error();
  auto book = read_regular_file_if_present(*book_path);
  if (!book) return std::move(book).take_error();
  if (!*book) return make_error("The saved manuscript is missing.");
  // Parsed from these very bytes instead of a second read, so baseline.book cannot differ from
  // what is hashed.
  baseline.book_bytes = std::move(**book);
  auto parsed_book = model::deserialize_book(baseline.book_bytes);
  if (!parsed_book) return std::move(parsed_book).take_error();
  if (auto state = p::companion_book_state(folder, *parsed_book); !state)
    return make_error(state.error_text());
  baseline.book = std::move(*parsed_book);
  return baseline;
}

// Digests are taken over the raw bytes, so even a change of white space in either file gives
// another fingerprint. The folder comes first, which keeps two projects with identical files
// apart.
std::string baseline_fingerprint(const ImportBaseline& baseline) {
  return baseline.project_folder.string() + "\n" + p::content_hash_hex(baseline.book_bytes) + "\n" +
         p::content_hash_hex(baseline.manifest_bytes);
}

// The checks run from the saved files to the merged book to the pictures, and the snapshot and the
// transaction come after all of them. A refused import therefore leaves the book and manifest as
// they were.
Result<void> commit_import_transaction(const ImportBaseline& baseline, const std::filesystem::path& staged_images,
                                       const std::vector<model::ImageAsset>& accepted_images,
                                       const model::Book& book, std::string_view snapshot_reason) {
  // Covers comparison, snapshot and transaction together. Released in between, it would let
  // another holder of the lock save the book after it was compared and lose that save.
  auto guard = p::storage_lock();
  const auto& folder = baseline.project_folder;
  // A pending recovery is refused here, not run: the author reopens the book to finish it.
  if (auto saved = load_saved_project(folder); !saved) return std::move(saved).take_error();
  const p::TransactionOwners owners{{"book", folder}};
  auto book_path = p::resolve_transaction_path(owners, "book", baseline.manifest.book_file);
  if (!book_path) return std::move(book_path).take_error();
  auto book_now = read_regular_file_if_present(*book_path);
  if (!book_now) return std::move(book_now).take_error();
  // A book file that has disappeared counts as changed, just like one with different bytes.
  if (!*book_now || **book_now != baseline.book_bytes) return make_error(kChanged);
  auto manifest_now = read_regular_file_if_present(folder / "manifest.json");
  if (!manifest_now) return std::move(manifest_now).take_error();
  if (!*manifest_now || **manifest_now != baseline.manifest_bytes) return make_error(kChanged);

  // This looks at the merged book about to be written, whereas read_import_baseline made the same
  // check on the saved one.
  if (auto state = p::companion_book_state(folder, book); !state) return make_error(state.error_text());
  if (book.id != baseline.book.id || book.metadata.experimental_branch != baseline.book.metadata.experimental_branch)
    return make_error("The imported manuscript does not match its book or branch owner.");
  // Compared as JSON values, so a difference in any field the record writes refuses the import.
  if (json::to_value(book.metadata.world_companion) != json::to_value(baseline.book.metadata.world_companion))
    return make_error(
        "Manuscript import cannot replace the companion generation record. Reopen the companion and import again.");

  // Each accepted picture must be in the merged book under its id and with the same details, or
  // the files placed below would not fit what the book says of them. Further assets in the book
  // are not looked at here.
  for (const auto& image : accepted_images) {
    auto found = std::find_if(book.assets.begin(), book.assets.end(),
                              [&](const model::ImageAsset& a) { return a.id == image.id; });
    if (found == book.assets.end()) return make_error("An accepted image is missing from the merged manuscript.");
    if (image_value(*found) != image_value(image))
      return make_error("An accepted image does not match the merged manuscript.");
  }
  auto plan = plan_image_placement(staged_images, accepted_images, baseline.book.assets, folder, owners,
                                   baseline.manifest.assets_dir);
  if (!plan) return std::move(plan).take_error();
  std::vector<p::FileChange> files = std::move(plan->files);
  const std::vector<p::DirectoryChange> folders = std::move(plan->folders);

  // A copy with a new updated_at and nothing else changed. The baseline keeps the old values,
  // whose bytes are hashed below.
  model::ProjectManifest manifest = baseline.manifest;
  manifest.updated_at = p::current_timestamp();
  // Each change carries the digest of the bytes it replaces beside the new content. The book and
  // manifest join the picture changes in one list, so a single transaction covers them all.
  files.push_back(p::FileChange{"book", baseline.manifest.book_file, p::content_hash_hex(baseline.book_bytes),
                                book_to_pretty_json(book)});
  files.push_back(p::FileChange{"book", "manifest.json", p::content_hash_hex(baseline.manifest_bytes),
                                manifest_to_pretty_json(manifest)});
  // The saved book as it stands, kept before anything of the import is written.
  if (auto snapshot = p::snapshot_saved_book(folder, snapshot_reason); !snapshot)
    return std::move(snapshot).take_error();
  // Reached only once the snapshot has succeeded: an import that cannot keep the old book does not
  // replace it.
  return run_manuscript_import_transaction(folder, owners, files, folders);
}

namespace {

// Links followed. A path holding a NUL names no file (the system call would look at the part
// before the NUL).
std::optional<std::uint64_t> modified_ms(const std::filesystem::path& path) {
  auto info = p::followed_metadata(path);
  // A failed lookup and an absent file both give nothing. So does a time before 1970, which would
  // turn into a huge number in the unsigned cast below.
  if (!info || !info->has_value() || (*info)->st_mtim.tv_sec < 0) return std::nullopt;
  // Widened before multiplying, and the nanoseconds round down: 1700000000 s and 250999999 ns give
  // 1700000000250.
  return static_cast<std::uint64_t>((*info)->st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>((*info)->st_mtim.tv_nsec) / 1'000'000;
}

}  // namespace

// The lock is released on return, so reimport_source_status looks at the source file itself
// without holding it.
Result<Stored> read_reimport_source_file(const std::filesystem::path& path) {
  auto guard = p::storage_lock();
  // Read whole, through a link too: the record only names a file outside the project.
  auto text = p::read_whole_file(path, p::FileKind::Record, p::Links::Follow);
  if (!text) return std::move(text).take_error();
  // Other keys are skipped; a key given twice is refused rather than letting the later one win.
  return json::read_record<Stored>(*text);
}

std::optional<ReimportSourceStatus> reimport_source_status(const std::string& project_path) {
  auto stored = read_reimport_source_file(std::filesystem::path(project_path) / "reimport-source.json");
  // An absent, unreadable or malformed record all end here as "no source"; the reason is dropped.
  if (!stored) return std::nullopt;
  ReimportSourceStatus status;
  status.path = stored->path;
  const auto name = last_path_component(stored->path);
  status.file_name = name ? json::replace_invalid_utf8(*name) : std::string();
  status.format = stored->format;
  const auto now = modified_ms(stored->path);
  status.exists = now.has_value();
  // Any difference counts, not just a later time: with 5000 recorded, a file restored with 4000 is
  // changed. A source that is gone reports exists and changed both false.
  status.changed = status.exists && *now != stored->modified_ms;
  return status;
}

void record_reimport_source(const std::filesystem::path& project_folder, const std::filesystem::path& source,
                            model::ReimportFormat format) {
  const auto modified = modified_ms(source);
  // Without a modification time there is nothing to compare later, so no record is written and an
  // earlier one stays in place.
  if (!modified) return;
  std::error_code error;
  // The canonical path does not depend on the working directory or on links. The error_code
  // overload reports failure without throwing, and the path as given is then recorded.
  auto canonical = std::filesystem::canonical(source, error);
  const Stored stored{error ? source.string() : canonical.string(), format, *modified};
  (void)p::write_file_atomically(project_folder / "reimport-source.json", json::write_pretty(stored));
}

}  // namespace sorvel::importers
