// Small records that features exchange with the front end or keep in per-user and per-book
// files: shared blocks, the cloud backup's inputs and size report, the snapshot policy and the
// deletion mode, archive gaps, the first-export record, narration settings, and the arguments
// of the export-side and reminder commands. Field order is the positional order and the written
// key order; the tables live in exchange.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/story/story.hpp"

namespace sorvel::model {

// ---------------------------------------------------------------------------------------------
// Shared blocks (`shared-blocks.json` in the per-user folder).

struct SharedBlock {
  std::string id;
  std::string name;
  std::string role;
  std::optional<std::string> title;  // left out when absent
  std::vector<ContentNode> nodes;
  std::string updated_at;
  std::string content_hash;
  bool operator==(const SharedBlock&) const = default;
};
SORVEL_JSON_RECORD(SharedBlock);

// An element of `shared_blocks_list`: no title, nodes or hash.
struct SharedBlockSummary {
  std::string id;
  std::string name;
  std::string role;
  std::string updated_at;
  bool operator==(const SharedBlockSummary&) const = default;
};
SORVEL_JSON_RECORD(SharedBlockSummary);

struct SharedSyncEntry {
  std::string section_id;
  bool updated = false;
  bool operator==(const SharedSyncEntry&) const = default;
};
SORVEL_JSON_RECORD(SharedSyncEntry);

// ---------------------------------------------------------------------------------------------
// Cloud backup. Both inputs skip keys that are not theirs. `token` is the author's credential
// for this one call: it is never stored or logged.

struct UploadInput {
  std::string project_path;
  std::string backend_url;
  std::string token;
  std::string cloud_book_id;
  std::uint64_t base_revision = 0;
  std::string operation_id;
  std::string account_id;
  bool operator==(const UploadInput&) const = default;
};
SORVEL_JSON_RECORD(UploadInput);

// A book revision to restore; the positional form always carries `parentDir` (null for none).
struct RestoreInput {
  std::string backend_url;
  std::string token;
  std::string cloud_book_id;
  std::uint64_t revision = 0;
  std::string account_id;
  std::optional<std::string> parent_dir;
  bool operator==(const RestoreInput&) const = default;
};
SORVEL_JSON_RECORD(RestoreInput);

struct SizeReportFile {
  std::string path;
  std::uint64_t bytes = 0;
  bool operator==(const SizeReportFile&) const = default;
};
SORVEL_JSON_RECORD(SizeReportFile);

struct SizeReportCategory {
  std::string kind;  // "manuscript", "media", "exports", "drafts", "history", "other", ...
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  bool operator==(const SizeReportCategory&) const = default;
};
SORVEL_JSON_RECORD(SizeReportCategory);

// ---------------------------------------------------------------------------------------------
// Project safety.

// The snapshot retention rule shown to the author: constants, not settings.
struct SnapshotPolicy {
  std::int64_t keep_everything_hours = 48;
  std::int64_t one_a_day_for_days = 30;
  bool then_one_a_week = true;
  std::uint64_t max_snapshots = 200;
  bool operator==(const SnapshotPolicy&) const = default;
};
SORVEL_JSON_RECORD(SnapshotPolicy);

enum class ProjectDeleteMode : std::uint8_t { trash, permanent };
SORVEL_JSON_ENUM(ProjectDeleteMode);

// Something the book archive lacks, and a file it leaves out, each with the reason.
struct ArchiveGap {
  std::string what;
  std::string why;
  bool operator==(const ArchiveGap&) const = default;
};
SORVEL_JSON_RECORD(ArchiveGap);

struct ArchiveExclusion {
  std::string path;
  std::string reason;
  bool operator==(const ArchiveExclusion&) const = default;
};
SORVEL_JSON_RECORD(ArchiveExclusion);

// `ARCHIVE.json` of a book archive: what wrote it, a summary of the book, every ZIP entry after
// the inventory itself in archive order, and the gaps and exclusions above. Unknown keys
// skipped; the branch restore judges only `format`, `formatVersion` and `entries`.
struct ArchiveGenerator {
  std::string app;
  std::string version;
  bool operator==(const ArchiveGenerator&) const = default;
};
SORVEL_JSON_RECORD(ArchiveGenerator);

struct ArchiveBookSummary {
  std::string title;
  std::string author;
  std::string language;
  std::uint64_t words = 0;
  bool operator==(const ArchiveBookSummary&) const = default;
};
SORVEL_JSON_RECORD(ArchiveBookSummary);

struct ArchiveEntry {
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
  bool operator==(const ArchiveEntry&) const = default;
};
SORVEL_JSON_RECORD(ArchiveEntry);

struct ArchiveInventory {
  std::string format;
  std::uint32_t format_version = 0;
  std::string spec_path;
  std::string created_at;
  ArchiveGenerator generator;
  ArchiveBookSummary book;
  std::vector<ArchiveEntry> entries;
  std::vector<ArchiveExclusion> excluded;
  std::vector<ArchiveGap> gaps;
  bool operator==(const ArchiveInventory&) const = default;
};
SORVEL_JSON_RECORD(ArchiveInventory);

// ---------------------------------------------------------------------------------------------
// Export side.

// The record of a book's first export (`first_export_record`).
struct FirstExport {
  std::string book_id;
  std::string title;
  std::string at;
  std::string format;
  std::optional<std::uint32_t> page_count;
  std::optional<std::string> cover_filename;
  bool dismissed = false;
  bool operator==(const FirstExport&) const = default;
};
SORVEL_JSON_RECORD(FirstExport);

// An export's progress as the front end reports it (`native_export_event`); the desktop reads
// it and keeps nothing. The positional form always has eight elements.
struct ExportEvent {
  std::string id;
  std::string phase;
  std::string label;
  std::optional<std::uint64_t> completed;
  std::optional<std::uint64_t> total;
  std::optional<std::string> summary;
  bool notify = false;
  std::string ready_title;
  bool operator==(const ExportEvent&) const = default;
};
SORVEL_JSON_RECORD(ExportEvent);

// One recipient of a batch of review copies; `email` is taken as sent.
struct ArcRecipient {
  std::string name;
  std::string email;
  bool operator==(const ArcRecipient&) const = default;
};
SORVEL_JSON_RECORD(ArcRecipient);

// A font slot whose glyph coverage is asked for; `text` comes first in the positional form and
// may be left off there.
struct CoverageSlot {
  std::optional<std::vector<std::string>> text;
  std::string slot;
  std::string family;
  bool operator==(const CoverageSlot&) const = default;
};
SORVEL_JSON_RECORD(CoverageSlot);

struct NarrationSettings {
  float target_rms_db = 0;
  float high_pass_hz = 0;
  bool keep_wav_master = false;
  bool operator==(const NarrationSettings&) const = default;
};
SORVEL_JSON_RECORD(NarrationSettings);

// ---------------------------------------------------------------------------------------------
// Reminders and series matching.

// One reminder of `native_reminders_replace`; the unit of `fire_at` is the front end's.
struct Reminder {
  std::string id;
  std::int64_t fire_at = 0;
  std::string title;
  std::string body;
  bool operator==(const Reminder&) const = default;
};
SORVEL_JSON_RECORD(Reminder);

// The metadata values that series matching compares and copies.
enum class MatchField : std::uint8_t { author, publisher, language, keywords, trim, binding, margins, bleed };
SORVEL_JSON_ENUM(MatchField);

}  // namespace sorvel::model
