// The hash chains of the authorship ledger: each event carries the hash of the one before it
// and a SHA-256 of its own canonical text (the chain's salt enters the first, "genesis", event
// only), and the digests that name devices and segments and bind a segment to its identity.
// Pure functions; the files are in provenance_store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ledger/ledger.hpp"

namespace sorvel::persistence {

// The previous hash of every chain's first event.
inline constexpr std::string_view kZeroHash =
    "0000000000000000000000000000000000000000000000000000000000000000";

struct ChainCheck {
  bool intact = true;
  std::optional<std::uint64_t> broken_at_seq;
  bool operator==(const ChainCheck&) const = default;
};

// The text as a JSON string literal: quotation mark, backslash and controls escaped, everything
// else (slash, DEL, non-ASCII) copied as it is.
std::string json_string(std::string_view text);

// The compact object the event's hash covers, members in key byte order; "salt" only for a
// genesis event.
std::string canonical_event_text(const model::LedgerEvent& event, std::string_view salt);
std::string event_hash(const model::LedgerEvent& event, std::string_view salt);
ChainCheck verify_chain(std::string_view salt, const std::vector<model::LedgerEvent>& events,
                        std::string_view head);

bool is_ledger_id(std::string_view text);
std::string device_key_for_install(std::string_view install_id);
std::string segment_id_for_attempt(std::string_view device_key, std::string_view project_path,
                                   std::uint32_t attempt);
std::string segment_salt(std::string_view segment_id, std::string_view device_key,
                         std::string_view device_name, std::string_view platform, std::string_view nonce);
// A segment is trusted only when its identity fields are sound and its salt matches them; then
// its chain decides.
ChainCheck check_segment(const model::SegmentFile& segment);

// A ledger file that is reported rather than used; status 0 when its chain is broken, 1 when
// intact, 2 when it holds neither a segment nor a whole ledger file.
struct SetAsideEntry {
  std::string file_name;
  std::optional<model::SegmentFile> segment;
  std::optional<model::ProvenanceFile> ledger_file;
  int status = 2;
};
SetAsideEntry classify_set_aside_entry(std::string file_name, std::optional<model::SegmentFile> segment,
                                       std::optional<model::ProvenanceFile> ledger_file);

// One digest over the heads of every chain that has events; the earlier record's own head when
// no segment has any.
std::string ledger_head(const model::ProvenanceFile& file, const std::vector<model::SegmentFile>& segments);
// The tag line of that digest, which the ledger export names in its recipe.
extern const std::string_view kLedgerHeadsTag;

// Unicode scalar values in UTF-8 text.
std::size_t scalar_count(std::string_view text);
// The text cut after its first `count` scalar values.
std::string first_scalars(std::string_view text, std::size_t count);

}  // namespace sorvel::persistence
