// What the author does with a book's ledger: its status, the check of every chain, the export
// of the whole ledger as one document, recording the interface's events, the two switches, the
// certificate stored and cleared, the request payload for the certificate service, and joining
// the ledgers of other copies of the book.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/ledger/ledger.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kLedgerExportFormat = "sorvel-writing-ledger/2";

// Reads the segments and the kept copies afresh and summarizes them with the root file.
model::LedgerSummary summarize_project_ledger(const std::filesystem::path& project,
                                              const model::ProvenanceFile& file,
                                              const std::optional<std::string>& device_key);
// The status as this device sees it; the certificate's token is never part of it.
model::LedgerSummary compute_provenance_status(const std::filesystem::path& project);
model::LedgerChainCheck verify_provenance_chains(const std::filesystem::path& project);
model::LedgerExport build_ledger_export(const std::filesystem::path& project);
Result<void> export_provenance_ledger(const std::filesystem::path& project,
                                      const std::filesystem::path& dest);

Result<model::ProvenanceFile> set_provenance_flags(const std::filesystem::path& project,
                                                   std::optional<bool> enabled,
                                                   std::optional<bool> mark_in_exports);
// The texts are stored as the service issued them (the window accepts only the service's own
// addresses before it asks for this). The token goes to the system keyring, never into the file; when no
// keyring can hold it, it is kept for this run only and `keyring_note` (when given) receives the sentence
// that says so.
Result<model::ProvenanceFile> store_provenance_certificate(const std::filesystem::path& project,
                                                           const std::string& id, const std::string& token,
                                                           const std::string& issued_at,
                                                           const std::string& verify_url,
                                                           std::string* keyring_note = nullptr);
Result<model::ProvenanceFile> clear_provenance_certificate(const std::filesystem::path& project);
Result<model::LedgerSummary> record_provenance_events(const std::filesystem::path& project,
                                                      const std::vector<model::IncomingEvent>& events);

// Nothing when no chain holds an event.
std::optional<std::string> gather_certificate_request(const std::filesystem::path& project,
                                                      const std::string& title, const std::string& author);
// Takes in the segments of other copies of the book: missing ones are added, longer versions of
// the same chain extend, and whatever cannot be reconciled is kept in "provenance/set-aside".
Result<model::LedgerMergeResult> reconcile_provenance_ledger(
    const std::filesystem::path& project, const std::vector<std::filesystem::path>& others);
// Stamps this device's segment as sent before a cloud backup packs the book; never fails.
void mark_provenance_sent(const std::filesystem::path& project);

}  // namespace sorvel::persistence
