/*
 * Exports one personal EPUB per recipient and appends an entry to the project's log for each copy
 * that was written and hashed. The batch call takes the storage lock, settles on one folder and
 * passes a shared set of used slugs from recipient to recipient. Each copy is then exported,
 * hashed and logged, in that order. A failure within a copy becomes that recipient's result, while
 * a failure before the loop ends the whole batch.
 */
#include "src/export/review/review_copies.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "src/export/common/folders/export_folders.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/persistence/editions/arc_team_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace j = sorvel::json;
namespace fs = std::filesystem;

SORVEL_JSON_RECORD_TABLE(ArcCopyResult, "ArcCopyResult", j::RecordOptions{},
                         j::field<&ArcCopyResult::name>("name"), j::field<&ArcCopyResult::email>("email"),
                         j::field<&ArcCopyResult::ok>("ok"),
                         j::field<&ArcCopyResult::path_or_error>("pathOrError"));

namespace {

constexpr const char* kLogName = "arc-log.json";

// The hash parameter lets one call carry on from another: hashing "ab" and then "c" from that
// result equals hashing "abc" at once.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
  for (char c : bytes) {
    // The cast matters for bytes from 0x80 up: a signed char would be sign-extended and flip the
    // upper 56 bits as well. The multiplication wraps modulo 2^64, which unsigned arithmetic
    // defines.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// In the working copy of an experimental branch the log is the branch's own, named with its id.
// A link or a folder in its place is refused when the log is read.
Result<fs::path> log_path(const fs::path& project) {
  return persistence::resolve_project_side_file(project, kLogName);
}

// Whether anything is at the log's place: a log whose metadata cannot be read is no log yet.
bool log_present(const fs::path& path) {
  auto info = persistence::followed_metadata(path);
  return info && info->has_value();
}

// Must run under the storage lock, which the batch call holds, because it reads the log and writes
// it back. An error after the export step leaves the EPUB in the batch folder.
Result<std::string> export_review_copy(const model::Book& book, const fs::path& project,
                                       const fs::path& batch, const std::string& book_slug,
                                       const ArcRecipient& recipient,
                                       const std::optional<std::string>& press_label,
                                       std::set<std::string>& used) {
  const std::string name = persistence::trim_unicode_space(recipient.name);
  // Only the name is required; an empty address is stamped and logged as it is.
  if (name.empty()) return make_error("Recipient name is empty.");
  const std::string email = persistence::trim_unicode_space(recipient.email);
  std::string first = slugify(name);
  if (first.empty()) first = "recipient";
  std::string slug = first;
  // Readers whose names share a slug are numbered from 2: "ann", "ann-2", "ann-3". Testing every
  // candidate against the set also covers a reader whose own slug is already "ann-2".
  for (int n = 2; used.count(slug); ++n) slug = first + "-" + std::to_string(n);
  // The slug is taken before the export, so a copy that fails still keeps its number and later
  // readers do not reuse its file name.
  used.insert(slug);
  const fs::path copy_path = batch / (book_slug + "-arc-" + slug + ".epub");

  // The changes go to a copy, so the caller's book keeps its settings. Whatever targets were
  // saved, a review copy is made for the generic one alone.
  model::Book copy = book;
  copy.export_settings.epub.targets = std::vector<model::EpubTarget>{model::EpubTarget::generic};
  copy.export_settings.epub.arc = true;
  const ReviewCopyRecipient stamp{name, review_copy_tag(name, email), press_label};
  auto written = export_epub_for_targets(copy, project, copy_path, false, &stamp);
  if (!written) return std::move(written).take_error();

  // The digest is read in blocks: a copy of any size is logged.
  auto digest = persistence::content_hash_of_file(copy_path);
  if (!digest) return std::move(digest).take_error();
  ArcLogEntry entry{name, email, copy_path.string(), persistence::current_timestamp(), std::move(*digest)};
  // From here on the EPUB exists, so every logging error names its path; the recipient's result is
  // still a failure.
  auto fail_log = [&](const std::string& why) {
    return make_error("Exported " + copy_path.string() + " but could not update the ARC log: " + why);
  };
  auto path = log_path(project);
  if (!path) return fail_log(path.error());
  std::vector<ArcLogEntry> entries;
  if (log_present(*path)) {
    auto stored = persistence::read_arc_log_file(*path);
    // A log that is there but cannot be read ends the step before the write, so its earlier
    // entries are not replaced by a list holding just this copy.
    if (!stored) return fail_log(persistence::format_project_error(stored.error()));
    entries = std::move(stored).value();
  }
  entries.push_back(std::move(entry));
  // The full log is rewritten after each copy, so the copies already made stay logged when a later
  // one fails.
  if (auto w = persistence::write_json_file(*path, entries); !w)
    return fail_log(persistence::format_project_error(w.error()));
  return copy_path.string();
}

}  // namespace

std::string review_copy_tag(std::string_view name, std::string_view email) {
  // The inner call hashes the name and its result seeds the outer call over the address. Both are
  // trimmed here, so callers may pass them as typed.
  const std::uint64_t hash = fnv1a(persistence::trim_unicode_space(std::string(email)),
                                   fnv1a(persistence::trim_unicode_space(std::string(name))));
  // Sixteen digits and the terminator; the format pads with zeros, so a small hash still fills all
  // sixteen places.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

Result<std::vector<ArcCopyResult>> export_review_copies(const model::Book& book, const fs::path& project,
                                                        const std::vector<ArcRecipient>& recipients,
                                                        const std::optional<std::string>& press_label) {
  persistence::StorageGuard guard = persistence::storage_lock();
  if (auto r = persistence::ensure_output_outside_pending_recovery(project); !r)
    return std::move(r).take_error();
  const std::string date = persistence::current_timestamp().substr(0, 10);
  auto batch = unique_export_path(project / "exports" / (date + "-arc"));
  if (!batch) return make_error("Cannot create ARC batch folder: " + batch.error());
  std::string book_slug = slugify(book.metadata.title);
  if (book_slug.empty()) book_slug = "book";
  std::optional<std::string> label;
  // A label of nothing but white space counts as no label.
  if (press_label && !persistence::trim_unicode_space(*press_label).empty())
    label = persistence::trim_unicode_space(*press_label);

  std::vector<ArcCopyResult> results;
  std::set<std::string> used;
  for (const ArcRecipient& recipient : recipients) {
    auto path = export_review_copy(book, project, *batch, book_slug, recipient, label, used);
    // The result repeats name and address as given, not trimmed, and keeps the recipients' order,
    // so a caller can match rows to its input.
    results.push_back({recipient.name, recipient.email, path.ok(), path ? *path : path.error()});
  }
  // The batch folder stays, also when every copy fails.
  return results;
}

Result<std::vector<ArcLogEntry>> read_arc_log(const fs::path& project) {
  auto path = log_path(project);
  if (!path) return std::move(path).take_error();  // the project's own words, unprefixed
  if (!log_present(*path)) return std::vector<ArcLogEntry>{};
  auto entries = persistence::read_arc_log_file(*path);
  if (!entries) return make_error("Cannot read ARC log: " + persistence::format_project_error(entries.error()));
  std::vector<ArcLogEntry> newest_first = std::move(entries).value();
  // New copies are appended, so the file runs from oldest to newest; only the returned list is
  // turned round.
  std::reverse(newest_first.begin(), newest_first.end());
  return newest_first;
}

std::string write_arc_results_json(const std::vector<ArcCopyResult>& results) {
  return j::write_compact(results);
}

std::string write_arc_log_json(const std::vector<ArcLogEntry>& entries) { return j::write_compact(entries); }

}  // namespace sorvel::exporting
