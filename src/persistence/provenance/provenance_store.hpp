// The files of a book's authorship ledger that recording touches: the root `provenance.json`
// (its switches; a damaged one is set aside as `provenance.corrupt.json`), this device's
// identity (`~/.sorvel/provenance-device.json`), and this device's segment of the chain under
// `provenance/segments`, found among its 64 possible ids and extended atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/result.hpp"
#include "model/ledger/ledger.hpp"

namespace sorvel::persistence {

struct ProvenanceDevice {
  std::string device_key;
  std::string device_name;
  std::string platform;
};

// The certificate's token is kept in the system keyring under this service and the
// certificate's id, never in `provenance.json` (its "token" is written empty).
inline constexpr std::string_view kCertificateTokenService = "Sorvel authorship certificate";

// Never fails: a missing or unreadable file gives the new-file values (recording on), and a
// damaged one is moved aside first. A token left in the file by an older build moves to the
// system keyring.
model::ProvenanceFile load_provenance_file(const std::filesystem::path& project);

// The stored installation id, or a new one written there (a line on standard error when it
// cannot be).
std::string load_or_create_install_id();
// Made once per run.
ProvenanceDevice current_device();
// The host name as a device name (below).
std::string read_device_name();
// A raw name made fit to show: Unicode white space trimmed from both ends, then every C0 and C1
// control character removed, then cut to 64 characters; a name that is not UTF-8 gives "".
std::string device_name_from(std::string_view raw);
std::string project_path_text(const std::filesystem::path& project);

std::filesystem::path segment_file_path(const std::filesystem::path& project, const std::string& segment_id);

struct SegmentAbsent {};
struct SegmentDamaged {};
using SegmentRead = std::variant<SegmentAbsent, SegmentDamaged, model::SegmentFile>;
SegmentRead read_segment_file(const std::filesystem::path& path, const std::string& expected_id);
Result<void> write_segment_file(const std::filesystem::path& project, const model::SegmentFile& segment);

// A segment holding only its "genesis" event, stamped `time`.
model::SegmentFile new_segment(const std::string& segment_id, const ProvenanceDevice& device,
                               const std::string& time);

// Appends the events, all stamped `time`, to this device's segment (made when it has none) and
// writes it once. Damaged or foreign files keep their place and push the device to its next id.
Result<void> append_to_device_segment(const std::filesystem::path& project, const ProvenanceDevice& device,
                                      const std::vector<model::IncomingEvent>& events,
                                      const std::string& time);

// Sets `sentAt` of this device's segment; a book where the device has none is left unchanged.
// Never reports a failure.
void stamp_device_segment_sent(const std::filesystem::path& project, const ProvenanceDevice& device,
                               const std::string& time);

// Saves the root file pretty-printed through the atomic writer: "The writing ledger could not be
// saved: " and the cause on failure.
Result<void> save_provenance_file(const std::filesystem::path& project, const model::ProvenanceFile& file);

// One event of the system's own ("import", "export") when the book's recording is on. Never
// fails and reports nothing: the caller's result stands whatever happens here.
void append_provenance_event(const std::filesystem::path& project, model::EventKind kind);

}  // namespace sorvel::persistence
