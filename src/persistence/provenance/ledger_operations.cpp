/*
 * Answers the requests made of a project's ledger: its status, a check of its chains, an export,
 * the certificate and the flags, and the recording of events. Flags and certificate live in the
 * root file, which one load-change-save helper rewrites, while new events go to this device's
 * segment. Reports start from one gathering of segments, unreadable files and set-aside copies.
 * Operations that write hold the storage lock from their reading of the ledger to their last
 * write. A new certificate's token goes to the secret store, and the root file gets an empty one.
 */
#include "src/persistence/provenance/ledger_operations.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/plain_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/provenance/ledger_reports.hpp"
#include "src/persistence/provenance/ledger_set_aside.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/platform/secrets/secret_store.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// `entries` holds the unreadable segment files followed by the set-aside copies. `listing` keeps
// the former apart as well, because summarize_project_ledger must tell them from old copies.
struct LedgerFiles {
  SegmentListing listing;
  std::vector<SetAsideEntry> entries;
};

LedgerFiles read_ledger_files(const fs::path& project) {
  LedgerFiles files{list_segments(project), list_set_aside_entries(project)};
  files.entries.insert(files.entries.begin(), files.listing.entries.begin(), files.listing.entries.end());
  return files;
}

// The token is the service's credential for this certificate: it is stored for the service's
// sake but never shown back or exported.
void hide_token(std::optional<model::Certificate>& certificate) {
  if (certificate) certificate->token.clear();
}

// Earlier records that older builds set aside still carry the other copy's token.
void hide_set_aside_token(json::Value& value) {
  if (!value.is_object()) return;
  json::Value* certificate = value.as_object().find("certificate");
  if (!certificate || !certificate->is_object()) return;
  // Blanks the token in place; an object without one is not given one.
  if (json::Value* token = certificate->as_object().find("token")) *token = json::Value(std::string());
}

}  // namespace

namespace {

// Loads, changes and saves the root file under one hold, so no other holder's change falls
// between, and returns it as saved. The certificate functions call this with the lock already
// held, so the lock must allow nested holds by one thread.
template <class Change>
Result<model::ProvenanceFile> change_root_file(const fs::path& project, Change change) {
  auto guard = storage_lock();
  model::ProvenanceFile file = load_provenance_file(project);
  change(file);
  if (auto saved = save_provenance_file(project, file); !saved) return std::move(saved).take_error();
  return file;
}

// This puts ledger_head into words for whoever recomputes the digest, so the two must change
// together. With an earlier record and one segment that both have events, three lines are hashed:
// the tag, then the segment's line and the "legacy" line in sorted order.
constexpr std::string_view kRecipe =
    "ledgerHead is the head of earlierRecord when only earlierRecord has entries; otherwise it is the "
    "lower-case hexadecimal SHA-256 of the text \"sorvel-ledger-heads v1\\n\" followed by one line per "
    "chain with entries (its segmentId, or \"legacy\" for earlierRecord, a space, its head and \"\\n\"), "
    "the lines sorted in ascending byte order.";

}  // namespace

model::LedgerSummary summarize_project_ledger(const fs::path& project, const model::ProvenanceFile& file,
                                              const std::optional<std::string>& device_key) {
  const LedgerFiles files = read_ledger_files(project);
  auto summary = summarize_ledger(file, files.listing.segments, files.entries, device_key);
  // A segment file that no longer reads is a part of the ledger that cannot be checked: the
  // ledger is not intact while it is there (copies kept in the set-aside folder are history, and
  // do not count once the merge has put a sound copy in its place).
  if (!files.listing.entries.empty()) summary.chain_intact = false;
  hide_token(summary.certificate);
  return summary;
}

model::LedgerSummary compute_provenance_status(const fs::path& project) {
  const model::ProvenanceFile file = load_provenance_file(project);
  return summarize_project_ledger(project, file, current_device().device_key);
}

model::LedgerChainCheck verify_provenance_chains(const fs::path& project) {
  model::LedgerChainCheck check;
  auto status = compute_provenance_status(project);
  check.chains = std::move(status.chains);
  // The sequence number comes from the first broken chain: with one chain intact, one broken at 3
  // and one at 7, the answer is 3.
  for (const auto& chain : check.chains)
    if (!chain.intact) {
      check.intact = false;
      check.broken_at_seq = chain.broken_at_seq;
      break;
    }
  // A segment that no longer reads has no chain to report, and no event where it breaks, but
  // the ledger it belongs to is not intact.
  if (!status.chain_intact) check.intact = false;
  return check;
}

model::LedgerExport build_ledger_export(const fs::path& project) {
  // Held so that the head, the checks and the copied records describe one state of the ledger.
  auto guard = storage_lock();
  model::LedgerExport document;
  document.format = kLedgerExportFormat;
  document.earlier_record = load_provenance_file(project);
  const LedgerFiles files = read_ledger_files(project);
  const auto summary =
      summarize_ledger(document.earlier_record, files.listing.segments, files.entries, std::nullopt);
  hide_token(document.earlier_record.certificate);
  document.ledger_head = ledger_head(document.earlier_record, files.listing.segments);
  document.ledger_head_recipe = kRecipe;
  // Relies on summarize_ledger placing the earlier record's chain first, and on there being one
  // even when that record has no events.
  document.earlier_record_intact = summary.chains.front().intact;
  document.flagged_records = summary_flag_entries(summary).front().value;
  for (const auto& segment : files.listing.segments) {
    const ChainCheck check = check_segment(segment);
    document.devices.push_back({check.intact, check.broken_at_seq, segment});
  }
  const fs::path set_aside = project / "provenance" / "set-aside";
  for (const std::string& name : sorted_ledger_names(set_aside, false)) {
    const fs::path path = set_aside / name;
    // Kept copies of segments are as large as the segments were: read whole.
    auto bytes = read_whole_file(path, FileKind::Record, Links::Refuse);
    // Copies that cannot be read or are not UTF-8 are left out without an error; valid text that
    // is not JSON goes in as one string.
    if (!bytes || !json::is_valid_utf8(*bytes)) continue;
    auto value = json::parse(*bytes);
    if (value) hide_set_aside_token(*value);
    document.set_aside.push_back(value ? std::move(*value) : json::Value(*bytes));
  }
  return document;
}

Result<void> export_provenance_ledger(const fs::path& project, const fs::path& dest) {
  auto guard = storage_lock();
  // A plain write over one of a book's own files (its book.json, say) would replace it: refused.
  if (auto allowed = check_export_output(dest); !allowed) return allowed;
  const std::string text = json::write_pretty(build_ledger_export(project));
  // The copy is the author's file outside the book: written straight into it.
  if (auto written = write_file_plainly(dest, text); !written)
    return make_error("The ledger copy could not be written: " + written.error());
  return {};
}

Result<model::ProvenanceFile> set_provenance_flags(const fs::path& project, std::optional<bool> enabled,
                                                   std::optional<bool> mark_in_exports) {
  // A flag given no value keeps its setting; false is a value and turns it off.
  return change_root_file(project, [&](model::ProvenanceFile& file) {
    if (enabled) file.enabled = *enabled;
    if (mark_in_exports) file.mark_in_exports = *mark_in_exports;
  });
}

Result<model::ProvenanceFile> store_provenance_certificate(const fs::path& project, const std::string& id,
                                                           const std::string& token,
                                                           const std::string& issued_at,
                                                           const std::string& verify_url,
                                                           std::string* keyring_note) {
  auto guard = storage_lock();
  const auto earlier = load_provenance_file(project).certificate;
  // The token is stored before the file names the certificate, so a refusal here leaves the
  // project's file as it was.
  auto place = platform::store_secret(kCertificateTokenService, id, token);
  if (!place) return make_error("The certificate's token could not be kept: " + place.error());
  if (keyring_note)
    *keyring_note = *place == platform::SecretPlace::system_keyring
                        ? std::string()
                        : std::string(platform::kKeyringUnavailable);
  auto stored = change_root_file(project, [&](model::ProvenanceFile& file) {
    file.certificate = model::Certificate{id, "", issued_at, verify_url, false};
  });
  // The old token is erased only once the new certificate is saved. With an unchanged id the new
  // token has just been stored under it, and erasing would lose it.
  if (stored && earlier && earlier->id != id)
    (void)platform::erase_secret(kCertificateTokenService, earlier->id);
  return stored;
}

Result<model::ProvenanceFile> clear_provenance_certificate(const fs::path& project) {
  auto guard = storage_lock();
  const auto earlier = load_provenance_file(project).certificate;
  auto cleared = change_root_file(project, [](model::ProvenanceFile& file) { file.certificate.reset(); });
  // Erased after the file has let go of the certificate, so a failed save does not leave a
  // certificate without its token. A failure to erase is ignored.
  if (cleared && earlier) (void)platform::erase_secret(kCertificateTokenService, earlier->id);
  return cleared;
}

Result<model::LedgerSummary> record_provenance_events(const fs::path& project,
                                                      const std::vector<model::IncomingEvent>& events) {
  const ProvenanceDevice device = current_device();
  auto guard = storage_lock();
  // The whole list is checked before anything is appended, so one refused kind means that none of
  // it is recorded.
  for (const auto& event : events) {
    using model::EventKind;
    if (event.kind == EventKind::genesis || event.kind == EventKind::import ||
        event.kind == EventKind::export_) {
      const std::string name = json::write_compact(json::to_value(event.kind));
      // Takes the quotes off the JSON string: "import" with its quotes has 8 characters, and 6 are
      // taken from position 1.
      return make_error("Provenance '" + name.substr(1, name.size() - 2) +
                        "' events are recorded by Sorvel itself, never by the interface.");
    }
  }
  const model::ProvenanceFile file = load_provenance_file(project);
  // With recording switched off the events are dropped without an error, and the summary is
  // returned all the same.
  if (!events.empty() && file.enabled)
    if (auto appended = append_to_device_segment(project, device, events, current_timestamp()); !appended)
      return std::move(appended).take_error();
  return summarize_project_ledger(project, file, device.device_key);
}

std::optional<std::string> gather_certificate_request(const fs::path& project, const std::string& title,
                                                      const std::string& author) {
  const model::ProvenanceFile file = load_provenance_file(project);
  const LedgerFiles files = read_ledger_files(project);
  // Set-aside copies do not count here: a ledger with nothing but those gives no request.
  const bool any =
      !file.events.empty() || std::any_of(files.listing.segments.begin(), files.listing.segments.end(),
                                          [](const auto& s) { return !s.events.empty(); });
  if (!any) return std::nullopt;
  return certificate_request_payload(file, files.listing.segments, files.entries, title, author);
}

void mark_provenance_sent(const fs::path& project) {
  auto guard = storage_lock();
  // The time is taken once the lock is held, so a wait for the lock does not make the stamp older.
  stamp_device_segment_sent(project, current_device(), current_timestamp());
}

}  // namespace sorvel::persistence
