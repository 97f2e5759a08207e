// Joining the ledgers of other copies of a book, segment by segment; nothing of another copy is
// ever written.
#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/provenance/ledger_operations.hpp"
#include "src/persistence/provenance/ledger_reports.hpp"
#include "src/persistence/provenance/ledger_set_aside.hpp"
#include "src/persistence/provenance/provenance_store.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// An equal or empty list counts as a prefix. The sizes are compared first because std::equal is
// given no end for `longer` and would read past it.
bool is_prefix(const std::vector<model::LedgerEvent>& shorter,
               const std::vector<model::LedgerEvent>& longer) {
  return shorter.size() <= longer.size() &&
         std::equal(shorter.begin(), shorter.end(), longer.begin(), ledger_events_equal);
}

// Two files hold the same chain when one only continues the other: 5 events and 8 that begin with
// the same 5 are compatible, two lists that part at event 4 are not.
bool compatible(const model::SegmentFile& a, const model::SegmentFile& b) {
  return a.salt == b.salt && a.device_key == b.device_key &&
         (is_prefix(a.events, b.events) || is_prefix(b.events, a.events));
}

// Brings in one segment of another copy. The outcome depends on whether both files hold the same
// chain, which of them is intact and which is longer. A local file is set aside before anything
// but its own continuation or a later sent_at replaces it.
Result<void> merge_segment(const fs::path& project, const model::SegmentFile& incoming,
                           model::LedgerMergeResult& counts) {
  // An id of another form is passed over without a count, before it can become part of a path.
  if (!is_ledger_id(incoming.segment_id)) return {};
  const fs::path path = segment_file_path(project, incoming.segment_id);
  auto read = read_segment_file(path, incoming.segment_id);
  if (std::holds_alternative<SegmentAbsent>(read)) {
    if (auto written = write_segment_file(project, incoming); !written) return written;
    ++counts.added;
    return {};
  }
  if (std::holds_alternative<SegmentDamaged>(read)) {
    // The unreadable file is kept before the write takes its path; if keeping it fails, nothing is
    // written over it.
    if (auto kept = set_aside_unreadable_file(project, incoming.segment_id, path); !kept) return kept;
    if (auto written = write_segment_file(project, incoming); !written) return written;
    ++counts.set_aside;
    return {};
  }
  const model::SegmentFile& local = std::get<model::SegmentFile>(read);
  const bool same_chain = compatible(local, incoming);
  const bool local_intact = check_segment(local).intact;
  const bool incoming_intact = check_segment(incoming).intact;
  const bool longer = incoming.events.size() > local.events.size();
  auto replace_local = [&]() -> Result<void> {
    if (auto kept = set_aside_segment(project, local); !kept) return kept;
    if (auto written = write_segment_file(project, incoming); !written) return written;
    ++counts.set_aside;
    return {};
  };
  auto merged_sent_at = [&]() -> Result<void> {
    auto sent = later_timestamp(local.sent_at, incoming.sent_at);
    // No write when the local time already stands, so merging the same copy again leaves the file
    // alone.
    if (sent == local.sent_at) return {};
    model::SegmentFile stamped = local;
    stamped.sent_at = std::move(sent);
    return write_segment_file(project, stamped);
  };
  // Of two broken files of one chain the longer wins; an intact one replaces a broken one even
  // when it is shorter.
  if (same_chain && !local_intact && (incoming_intact || longer)) return replace_local();
  if (same_chain && !local_intact && !incoming_intact && incoming.events.size() == local.events.size())
    return merged_sent_at();
  if (same_chain && local_intact && incoming_intact && longer) {
    // Nothing is set aside here: every local event is already in the longer chain, and the later
    // sent_at of the two is carried over.
    model::SegmentFile extended = incoming;
    extended.sent_at = later_timestamp(local.sent_at, incoming.sent_at);
    if (auto written = write_segment_file(project, extended); !written) return written;
    ++counts.extended;
    return {};
  }
  if (same_chain && local_intact && incoming_intact) return merged_sent_at();
  if (!same_chain && !local_intact && incoming_intact) return replace_local();
  // What is left keeps the local file and sets the incoming one aside: a different chain that may
  // not replace it, a broken copy of an intact one, or the shorter of two broken ones.
  if (auto kept = set_aside_segment(project, incoming); !kept) return kept;
  ++counts.set_aside;
  return {};
}

Result<void> merge_earlier_record(const fs::path& project, const model::ProvenanceFile& own,
                                  const model::ProvenanceFile& other, model::LedgerMergeResult& counts) {
  if (other.events.empty()) return {};
  // Our record already holds all of this one. A record that goes further than ours is set aside,
  // not joined to it.
  if (other.salt == own.salt && is_prefix(other.events, own.events)) return {};
  if (auto kept = set_aside_earlier_record(project, other); !kept) return kept;
  ++counts.set_aside;
  return {};
}

// Component by component, without resolving links.
bool same_path(const fs::path& a, const fs::path& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const fs::path& x, const fs::path& y) { return x.native() == y.native(); });
}

}  // namespace

Result<model::LedgerMergeResult> reconcile_provenance_ledger(const fs::path& project,
                                                             const std::vector<fs::path>& others) {
  // One hold covers all the copies. An error ends the merge at once, and what was merged before it
  // stays on disk.
  auto guard = storage_lock();
  const model::ProvenanceFile own = load_provenance_file(project);
  model::LedgerMergeResult counts;
  for (const auto& other : others) {
    std::error_code error;
    if (same_path(other.lexically_normal(), project.lexically_normal()) || !fs::is_directory(other, error))
      continue;
    const SegmentListing listing = list_segments(other);
    std::optional<model::ProvenanceFile> earlier;
    if (auto bytes = read_whole_file_if_present(other / "provenance.json", FileKind::Record, Links::Refuse);
        bytes && *bytes)
      if (auto file = json::read_text<model::ProvenanceFile>(**bytes)) earlier = std::move(*file);
    for (const auto& segment : listing.segments)
      if (auto merged = merge_segment(project, segment, counts); !merged)
        return std::move(merged).take_error();
    if (earlier)
      if (auto merged = merge_earlier_record(project, own, *earlier, counts); !merged)
        return std::move(merged).take_error();
  }
  return counts;
}

}  // namespace sorvel::persistence
