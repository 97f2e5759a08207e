// Records of the multi-step World operations: the requests the front end sends to independent
// copy, series transfer, entry merge and deletion and branch acceptance, the entry-merge recovery
// marker, and the entries of the World commands' reports. Several share a name in messages
// ("struct Request", "struct Review", "struct Record"); only their element counts differ. Field
// order is the positional order and the written key order; the tables live in
// world_operations.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/series/series_transfer_request.hpp"
#include "model/style/feature_records.hpp"
#include "model/world/history.hpp"

namespace sorvel::model {

using TextMap = std::map<std::string, std::string>;

// ---------------------------------------------------------------------------------------------
// Requests.

// Which entries of a source World to copy into another World, and how ("struct Request").
struct IndependentCopyRequest {
  std::string operation_id;
  std::vector<std::string> entries;
  TextMap references;  // resolution chosen for each external reference the review listed
  TextMap names;       // the name a copy takes, by source id; may be left off
  bool include_notes = false;
  bool operator==(const IndependentCopyRequest&) const = default;
};
SORVEL_JSON_RECORD(IndependentCopyRequest);

// The review of a series transfer, handed back whole to the apply commands ("struct Review");
// any other key is refused.
struct SeriesTransferReview {
  series_transfer::Request request;
  std::string world_id;
  std::string prepared_at;
  std::string revision;
  std::string series_name;
  std::vector<std::string> book_projects;
  std::string destination;
  std::optional<std::string> source_file;
  std::optional<std::string> source_name;
  std::optional<std::string> original_backup;
  std::uint64_t entities = 0;  // "usize" in messages
  std::uint64_t assets = 0;    // "usize" in messages
  std::uint64_t asset_bytes = 0;
  std::vector<std::string> missing_media;
  bool operator==(const SeriesTransferReview&) const = default;
};
SORVEL_JSON_RECORD(SeriesTransferReview);

// `.world-series-transfer.json` while a series transfer is applied ("struct Record"), written
// pretty: the request, the registry's digest before and after, the books the transfer depends on
// and the shared World folder. Every key required, unknown keys refused.
struct SeriesTransferRecord {
  std::uint32_t version = 1;
  series_transfer::Request request;
  std::string registry_before;
  std::string registry_after;
  std::vector<world_promotion::Identity> identities;
  std::string destination;
  bool operator==(const SeriesTransferRecord&) const = default;
};
SORVEL_JSON_RECORD(SeriesTransferRecord);

// Which entry merges into which, with the options chosen in the merge review ("struct Request");
// a key it does not know is skipped.
struct EntryMergeRequest {
  std::string source_id;
  std::string target_id;
  TextMap choices;
  bool operator==(const EntryMergeRequest&) const = default;
};
SORVEL_JSON_RECORD(EntryMergeRequest);

// The entry to delete ("struct Request"); any other key is refused.
struct EntryDeleteRequest {
  std::string entry_id;
  bool operator==(const EntryDeleteRequest&) const = default;
};
SORVEL_JSON_RECORD(EntryDeleteRequest);

// The changes of a branch chosen for acceptance ("struct Request"), argument `request` of the
// acceptance review and of accept. Open: a key it does not know is skipped; its selections are
// closed. `active_draft_id` names the draft to keep open when the accepted changes delete the
// open one; written as null when absent, as the acceptance token hashes it.
struct BranchAcceptanceRequest {
  std::string revision;
  std::vector<BranchAcceptanceSelection> selected;
  std::optional<std::string> active_draft_id;
  bool operator==(const BranchAcceptanceRequest&) const = default;
};
SORVEL_JSON_RECORD(BranchAcceptanceRequest);

// The recovery marker of an entry merge, `.world-entry-merge-recovery.json` ("struct Record"),
// written compact. Every key required, unknown keys refused. Its folders are read from disk:
// recovery compares them with the owners it finds before it writes (entry_merge_owners.hpp).
struct EntryMergeRecoveryRecord {
  std::uint32_t version = 1;
  std::string id;
  TextMap roots;  // file-system paths, "path string" in messages
  std::string world_id;
  TextMap book_ids;  // owner key of each owning book to the book's id
  bool operator==(const EntryMergeRecoveryRecord&) const = default;
};
SORVEL_JSON_RECORD(EntryMergeRecoveryRecord);

// The change of one World entry or relation in a Markdown import batch: the element before and
// after the import, each none (written null) when it did not exist.
struct Delta {
  std::string id;
  std::optional<json::Value> before;
  std::optional<json::Value> after;
  bool operator==(const Delta&) const = default;
};
SORVEL_JSON_RECORD(Delta);

namespace markdown_import {
// `.world-markdown-<batch>.json` in a World's folder: the receipt of one Markdown import batch
// ("struct Receipt"), written pretty, every key always. Every key required, unknown keys refused;
// `version` and `id` are judged by the import history, not here.
struct Receipt {
  std::uint32_t version = 1;
  std::string id;  // the batch identifier, as in the file name
  std::string world_id;
  std::string created_at;
  std::vector<Delta> entities;
  std::vector<Delta> relations;
  bool undone = false;
  bool operator==(const Receipt&) const = default;
};
SORVEL_JSON_RECORD(Receipt);
}  // namespace markdown_import
// The number of an import receipt key's field: version 0, id 1, worldId 2, createdAt 3,
// entities 4, relations 5, undone 6; any other key is refused with the readers' unknown-field
// error listing the seven keys.
Result<std::size_t> import_receipt_field_from_key(std::string_view key);

// ---------------------------------------------------------------------------------------------
// Report entries, written compact; an absent text is written as null, never left out.

struct CopyReference {
  std::string id;
  std::string name;
  std::optional<std::string> choice;
  bool detach_only = false;
  bool operator==(const CopyReference&) const = default;
};
SORVEL_JSON_RECORD(CopyReference);

struct BibleSourceIssue {
  std::string project_path;
  std::string title;
  std::string message;
  bool operator==(const BibleSourceIssue&) const = default;
};
SORVEL_JSON_RECORD(BibleSourceIssue);

struct ReaderIssue {
  std::string code;
  std::string page;
  std::string reference;
  bool blocking = false;
  bool operator==(const ReaderIssue&) const = default;
};
SORVEL_JSON_RECORD(ReaderIssue);

struct ReaderLineageSummary {
  std::string title;
  std::string subject_id;
  std::uint64_t included_entries = 0;
  std::uint64_t included_relations = 0;
  bool circular = false;
  bool operator==(const ReaderLineageSummary&) const = default;
};
SORVEL_JSON_RECORD(ReaderLineageSummary);

struct ReaderTimelineSummary {
  std::string title;
  std::uint64_t included_events = 0;
  std::uint64_t excluded_events = 0;
  bool operator==(const ReaderTimelineSummary&) const = default;
};
SORVEL_JSON_RECORD(ReaderTimelineSummary);

struct ReaderMapSummary {
  std::string title;
  std::uint64_t layers = 0;
  std::uint64_t pins = 0;
  std::uint64_t regions = 0;
  std::uint64_t routes = 0;
  bool operator==(const ReaderMapSummary&) const = default;
};
SORVEL_JSON_RECORD(ReaderMapSummary);

struct ReaderCanvasSummary {
  std::string title;
  std::uint64_t cards = 0;
  std::uint64_t groups = 0;
  std::uint64_t connections = 0;
  std::uint64_t drawings = 0;
  std::uint64_t excluded_cards = 0;
  std::uint64_t excluded_connections = 0;
  std::uint64_t excluded_drawings = 0;
  bool operator==(const ReaderCanvasSummary&) const = default;
};
SORVEL_JSON_RECORD(ReaderCanvasSummary);

// The result of one reader render, as the front end reads it after a preflight.
struct ReaderPreflight {
  std::optional<std::uint32_t> horizon;
  std::vector<std::string> included_entries;
  std::vector<std::string> included_images;
  std::vector<ReaderTimelineSummary> included_timelines;
  std::vector<ReaderLineageSummary> included_lineages;
  std::vector<ReaderMapSummary> included_maps;
  std::vector<ReaderCanvasSummary> included_canvases;
  std::uint64_t excluded_entries = 0;
  std::uint64_t excluded_facts = 0;
  std::uint64_t excluded_blocks = 0;
  // The parts of a World that never enter a reader.
  std::vector<std::string> excluded_private_categories{
      "knowledge",   "changeReviews", "changeReviewDrafts", "assistanceDecisions", "writingLinks",
      "canvasNotes", "manuscript",    "branchData",         "propertyDefaults"};
  std::vector<ReaderIssue> issues;
  bool content_ready = false;
  bool search_available = true;
  bool theme_included = false;
  std::string revision;
  std::string html;
  // How long the rendering's stages took, in seconds: measured, never written out.
  struct StageTimes {
    double first_pass = 0;
    double pictures = 0;
    double second_pass = 0;
    bool operator==(const StageTimes&) const = default;
  } stage_times;
  bool operator==(const ReaderPreflight&) const = default;
};
SORVEL_JSON_RECORD(ReaderPreflight);

struct IdentityRepairChange {
  std::string path;
  std::optional<std::string> before;
  std::optional<std::string> after;
  bool truncated = false;
  bool operator==(const IdentityRepairChange&) const = default;
};
SORVEL_JSON_RECORD(IdentityRepairChange);

// The World speech job; `phase` is "running", "ready", "failed" or "cancelled".
struct SpeechJobStatus {
  std::string id;
  std::string kind;
  std::string phase;
  std::uint8_t progress = 0;
  bool cancelling = false;
  std::optional<std::string> problem;
  bool operator==(const SpeechJobStatus&) const = default;
};
SORVEL_JSON_RECORD(SpeechJobStatus);

}  // namespace sorvel::model
