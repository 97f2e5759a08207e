// A book's whole ledger turned into what the author and the certificate service see: a report per
// chain and per device, the recent writing sessions, the files kept aside, the writing totals,
// and the exact text of the certificate request. Pure functions; nothing here reads a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ledger/ledger.hpp"
#include "src/persistence/provenance/ledger_chain.hpp"

namespace sorvel::persistence {

// An RFC 3339 time ("T", "t" or a space between date and time, optional fraction) as nanoseconds
// since the epoch; nothing when the text is not one.
std::optional<__int128> timestamp_instant(std::string_view text);

void keep_earlier_timestamp(std::optional<std::string>& stored, const std::string& candidate);
void keep_later_timestamp(std::optional<std::string>& stored, const std::string& candidate);
std::optional<std::string> later_timestamp(const std::optional<std::string>& first,
                                           const std::optional<std::string>& second);

// The summary; `this_device` marks the device reports of that key.
model::LedgerSummary summarize_ledger(const model::ProvenanceFile& file,
                                      const std::vector<model::SegmentFile>& segments,
                                      const std::vector<SetAsideEntry>& entries,
                                      const std::optional<std::string>& this_device);

// The flag entries of the certificate request's summary: "flaggedRecords" always (chain reports
// that are not intact plus the records kept aside), then "deviceCount" only when some device has
// events. The ledger export takes its count from the first.
struct SummaryFlagEntry {
  std::string_view key;
  std::uint64_t value = 0;
};
std::vector<SummaryFlagEntry> summary_flag_entries(const model::LedgerSummary& summary);

// One compact JSON object: author, ledgerHead, schema 1, summary, title; the same ledger and
// arguments give the same bytes.
std::string certificate_request_payload(const model::ProvenanceFile& file,
                                        const std::vector<model::SegmentFile>& segments,
                                        const std::vector<SetAsideEntry>& entries, std::string_view title,
                                        std::string_view author);

}  // namespace sorvel::persistence
