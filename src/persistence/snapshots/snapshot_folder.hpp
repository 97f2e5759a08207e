// A folder of compressed snapshots with its list `index.json`, newest first: the shared writer
// (identical content is not kept twice; older snapshots are thinned out by age) and the list
// reader, which rebuilds a lost list from the file names.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"

namespace sorvel::persistence {

using SnapshotTime = std::chrono::sys_time<std::chrono::milliseconds>;

// "2025-03-01T09-30-12.345Z": the time part of a snapshot's file name (milliseconds truncated).
std::string snapshot_file_time(SnapshotTime t);

// A plain file name (no folder part, not "." or "..") ending in ".json.gz".
bool is_snapshot_file_name(std::string_view name);

// A snapshot name a caller asks to read: one component (no folder part, no parent step), UTF-8,
// ending in ".json.gz". A NUL byte is not refused here: no folder holds such a name, so it is
// looked up, and not found, like any other.
bool is_snapshot_name_to_read(std::string_view name);

// The createdAt (RFC 3339, empty when the name carries no time) and the reason that a snapshot
// file name holds: "2025-03-07T09-05-01.042Z-draft-switch.json.gz" gives its time and
// "draft-switch"; a name without a time gives "" and "snapshot".
std::pair<std::string, std::string> parse_snapshot_file_name(std::string_view name);

// A snapshot list as the compact JSON array a command answers.
std::string snapshot_list_to_json(const std::vector<model::SnapshotMeta>& list);

// 16 lower-case hex digits of the 64-bit FNV-1a hash.
std::string fnv1a_hex(std::string_view bytes);

// "before-big-edit" for "Before: Big edit!!": ASCII letters and digits kept, runs of anything
// else one "-", at most 40 characters; "snapshot" when nothing is left.
std::string snapshot_slug(std::string_view reason);

// gzip at level 6, and back: the whole stream, whatever it inflates to, since every snapshot the
// store wrote must read back.
Result<std::string> gzip_bytes(std::string_view bytes);
Result<std::string> gunzip_snapshot(std::string_view bytes);

// Never fails: a missing or unreadable index is rebuilt from the folder and written back.
std::vector<model::SnapshotMeta> read_snapshot_index(const std::filesystem::path& folder);
void sort_snapshots_newest_first(std::vector<model::SnapshotMeta>& list);
Result<void> write_snapshot_index(const std::filesystem::path& folder,
                                  const std::vector<model::SnapshotMeta>& list);

// Keeps `bytes` as a new snapshot unless the newest one has the same content (that entry is
// answered then). Prunes: everything within 48 hours of `now`, the newest per UTC day within 30
// days, the newest per ISO week beyond, at most 200; dropped files are deleted only after the new
// index is written.
Result<model::SnapshotMeta> write_snapshot(const std::filesystem::path& folder, std::string_view bytes,
                                           std::uint64_t word_count, std::string_view reason,
                                           SnapshotTime now);

}  // namespace sorvel::persistence
