// Records of a book's authorship ledger as stored: the hash-chained events, the root file
// `provenance.json` with its switches, earlier record and certificate, one device's segment
// under `provenance/segments`, and this installation's id in the per-user folder. Every key is
// written; an unknown or repeated key makes a file damaged. Tables in ledger.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/feature/writing/writing_workflow.hpp"

namespace sorvel::model {

struct LedgerEvent {
  std::uint64_t seq = 0;
  std::string ts;
  EventKind kind = EventKind::genesis;
  std::optional<std::string> section_id;
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  std::uint64_t paste_words = 0;
  std::optional<AiKind> ai_kind;
  std::uint64_t span_words = 0;
  std::string prev_hash;
  std::string hash;
  bool operator==(const LedgerEvent&) const = default;
};
SORVEL_JSON_RECORD(LedgerEvent);

struct Certificate {
  std::string id;
  std::string token;
  std::string issued_at;
  std::string verify_url;
  bool revoked = false;  // absent reads as false; null is refused
  bool operator==(const Certificate&) const = default;
};
SORVEL_JSON_RECORD(Certificate);

// The root of `provenance.json`: the recording switches, the earlier record's chain and the
// certificate. Its values as declared are those of a book that has no such file.
struct ProvenanceFile {
  std::uint32_t version = 1;
  bool enabled = true;
  bool mark_in_exports = false;
  std::string salt;
  std::vector<LedgerEvent> events;
  std::string head;
  std::optional<Certificate> certificate;
  bool operator==(const ProvenanceFile&) const = default;
};
SORVEL_JSON_RECORD(ProvenanceFile);

struct SegmentFile {
  std::uint32_t version = 1;
  std::string segment_id;
  std::string device_key;
  std::string device_name;
  std::string platform;
  std::string nonce;
  std::string salt;
  std::vector<LedgerEvent> events;
  std::string head;
  std::optional<std::string> sent_at;
  bool operator==(const SegmentFile&) const = default;
};
SORVEL_JSON_RECORD(SegmentFile);

struct StoredProvenanceDevice {
  std::string install_id;
  bool operator==(const StoredProvenanceDevice&) const = default;
};
SORVEL_JSON_RECORD(StoredProvenanceDevice);

// What the author and the certificate service see of a whole ledger: one report per chain, per
// device, the recent writing sessions and the files kept aside; every key written, absent values
// as null.
struct ChainReport {
  std::string chain_id;
  std::optional<std::string> device_key;
  std::string device_name;
  std::string platform;
  std::uint64_t event_count = 0;
  bool intact = true;
  std::optional<std::uint64_t> broken_at_seq;
  bool operator==(const ChainReport&) const = default;
};
SORVEL_JSON_RECORD(ChainReport);

struct DeviceReport {
  std::string device_key;
  std::string device_name;
  std::string platform;
  bool this_device = false;
  std::uint32_t session_count = 0;
  std::uint64_t event_count = 0;
  std::optional<std::string> first_ts;
  std::optional<std::string> last_ts;
  std::optional<std::string> sent_at;
  bool intact = true;
  std::optional<std::uint64_t> broken_at_seq;
  bool operator==(const DeviceReport&) const = default;
};
SORVEL_JSON_RECORD(DeviceReport);

struct LedgerSession {
  std::optional<std::string> device_key;
  std::string start_ts;
  std::optional<std::string> end_ts;
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  bool operator==(const LedgerSession&) const = default;
};
SORVEL_JSON_RECORD(LedgerSession);

struct FlaggedRecord {
  std::optional<std::string> device_key;
  std::string device_name;
  std::string platform;
  std::string reason;  // "changed", "different" or "unreadable"
  std::optional<std::uint64_t> broken_at_seq;
  bool operator==(const FlaggedRecord&) const = default;
};
SORVEL_JSON_RECORD(FlaggedRecord);

// The ledger status: totals over every chain (sums saturate), the certificate without its token,
// and the reports.
struct LedgerSummary {
  bool enabled = true;
  bool mark_in_exports = false;
  bool chain_intact = true;
  std::uint64_t event_count = 0;
  std::optional<std::string> first_ts;
  std::optional<std::string> last_ts;
  std::uint32_t session_count = 0;
  std::uint32_t active_days = 0;
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  std::uint32_t paste_count = 0;
  std::uint64_t paste_words = 0;
  std::uint64_t largest_paste_words = 0;
  std::uint32_t import_count = 0;
  std::map<std::string, std::uint32_t> ai_counts;
  std::uint64_t max_ai_span_words = 0;
  std::optional<Certificate> certificate;
  std::vector<DeviceReport> devices;
  std::vector<ChainReport> chains;
  std::vector<LedgerSession> sessions;
  std::vector<FlaggedRecord> set_aside;
  bool operator==(const LedgerSummary&) const = default;
};
SORVEL_JSON_RECORD(LedgerSummary);

struct LedgerChainCheck {
  bool intact = true;
  std::optional<std::uint64_t> broken_at_seq;
  std::vector<ChainReport> chains;
  bool operator==(const LedgerChainCheck&) const = default;
};
SORVEL_JSON_RECORD(LedgerChainCheck);

struct LedgerExportSegment {
  bool intact = true;
  std::optional<std::uint64_t> broken_at_seq;
  SegmentFile segment;
  bool operator==(const LedgerExportSegment&) const = default;
};
SORVEL_JSON_RECORD(LedgerExportSegment);

// The exported ledger: every chain with its salt, and the recipe of the combined head, so that
// it can be checked without the program.
struct LedgerExport {
  std::string format;
  std::string ledger_head;
  std::string ledger_head_recipe;
  ProvenanceFile earlier_record;
  bool earlier_record_intact = true;
  std::uint64_t flagged_records = 0;
  std::vector<LedgerExportSegment> devices;
  std::vector<json::Value> set_aside;
};
SORVEL_JSON_RECORD(LedgerExport);

struct LedgerMergeResult {
  std::uint32_t added = 0;
  std::uint32_t extended = 0;
  std::uint32_t set_aside = 0;
  bool operator==(const LedgerMergeResult&) const = default;
};
SORVEL_JSON_RECORD(LedgerMergeResult);

struct CertificateRequestResult {
  std::string payload_json;
};
SORVEL_JSON_RECORD(CertificateRequestResult);

}  // namespace sorvel::model
