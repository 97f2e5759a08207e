// Records of a book's authorship ledger as stored: the hash-chained events, the root file
// `provenance.json` with its switches, earlier record and certificate, one device's segment
// under `provenance/segments`, and this installation's id in the per-user folder. Every key is
// written; an unknown or repeated key makes a file damaged. Tables in ledger.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/feature/writing_workflow.hpp"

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

struct LedgerCertificate {
  std::string id;
  std::string token;
  std::string issued_at;
  std::string verify_url;
  std::optional<bool> revoked = false;
  bool operator==(const LedgerCertificate&) const = default;
};
SORVEL_JSON_RECORD(LedgerCertificate);

// The root of `provenance.json`: the recording switches, the earlier record's chain and the
// certificate. Its values as declared are those of a book that has no such file.
struct ProvenanceFile {
  std::uint32_t version = 1;
  bool enabled = true;
  bool mark_in_exports = false;
  std::string salt;
  std::vector<LedgerEvent> events;
  std::string head;
  std::optional<LedgerCertificate> certificate;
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

}  // namespace sorvel::model
