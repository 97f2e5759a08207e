// Records that World, series and edition commands answer with, written compact by the
// command-result writer. Field order is the written key order; the tables live in
// command_results.cpp. An import's source details are the reports of import_reports.hpp; an
// entry change's plan and manuscripts are records of their own (entry_change_records.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/book/derived_editions.hpp"
#include "model/world/results/command_result_writer.hpp"
#include "model/world/results/entry_change_records.hpp"
#include "model/world/results/import_reports.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {

// The review of an entry merge or deletion; `manuscripts` is always written, "[]" when empty.
struct EntryChangeReview {
  std::string source_revision;
  std::string revision;
  std::string prepared_at;
  EntryChangePlan world;                           // the change planned in the World
  std::vector<EntryChangeManuscript> manuscripts;  // the manuscripts whose references change
  bool operator==(const EntryChangeReview&) const = default;
};
SORVEL_JSON_RECORD(EntryChangeReview);

struct EntryChangeStamp {
  std::string revision;
  std::string prepared_at;
  bool operator==(const EntryChangeStamp&) const = default;
};
SORVEL_JSON_RECORD(EntryChangeStamp);

// A plate stored in a book: its new file name in the book's "assets" folder, the same name when a
// copy was kept among the World's images (else null) and the PNG's size from its header.
struct WorldPlateRecord {
  std::string filename;
  std::optional<std::string> world_image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const WorldPlateRecord&) const = default;
};
SORVEL_JSON_RECORD(WorldPlateRecord);

// A media file of a World that cannot travel with it: `reference` as shown to the author (long
// ones and data addresses shortened); `reason` "external", "path" or "format".
struct MediaWarning {
  std::string reference;
  std::string reason;
  bool operator==(const MediaWarning&) const = default;
};
SORVEL_JSON_RECORD(MediaWarning);

// The review of a portable World import: the source details only when present, an absent
// `schemaVersion` written as null, every other key always.
struct WorldImportReview {
  std::optional<DocxImportReport> docx;
  std::optional<VaultImportReport> obsidian;
  std::optional<NotionImportReport> notion;
  std::optional<ScrivenerImportReport> scrivener;
  std::string revision;
  std::string source_name;
  std::string destination_name;
  std::optional<std::uint32_t> schema_version;
  std::uint32_t target_schema_version = WORLD_SCHEMA_VERSION;
  std::uint64_t entities = 0;
  std::uint64_t maps = 0;
  std::uint64_t events = 0;
  std::uint64_t boards = 0;
  std::uint64_t assets = 0;
  std::uint64_t asset_bytes = 0;
  std::uint64_t added_assets = 0;
  std::uint64_t replaced_assets = 0;
  std::vector<std::string> missing_media;
  std::vector<MediaWarning> media_warnings;
  std::vector<std::string> duplicate_ids;
  std::vector<std::string> empty_ids;
  std::vector<std::string> unsupported_fields;
  bool can_import = false;
  bool operator==(const WorldImportReview&) const = default;
};
SORVEL_JSON_RECORD(WorldImportReview);

struct PortableExportReview {
  std::string stamp;
  std::string revision;
  std::string folder;
  std::string source_name;
  std::uint64_t entities = 0;
  std::uint64_t maps = 0;
  std::uint64_t events = 0;
  std::uint64_t boards = 0;
  std::uint64_t assets = 0;
  std::uint64_t asset_bytes = 0;
  std::uint64_t files = 0;
  std::uint64_t output_bytes = 0;
  std::vector<std::string> missing_media;
  std::vector<MediaWarning> media_warnings;
  std::vector<std::string> duplicate_ids;
  std::vector<std::string> empty_ids;
  bool can_export = false;
  bool operator==(const PortableExportReview&) const = default;
};
SORVEL_JSON_RECORD(PortableExportReview);

struct SeriesUpdateCounts {
  std::uint64_t books = 0;
  std::uint64_t worlds = 0;
  std::uint64_t apparatus = 0;
  bool operator==(const SeriesUpdateCounts&) const = default;
};
SORVEL_JSON_RECORD(SeriesUpdateCounts);

// The active book as the change left it on disk, written as stored.
struct EntryChangeBookResult {
  std::string project_path;
  json::Value book;
  bool operator==(const EntryChangeBookResult&) const = default;
};
SORVEL_JSON_RECORD(EntryChangeBookResult);

// The result of applying or undoing an entry change; an absent `book` is written as null.
struct EntryChangeOutcome {
  std::string receipt_id;
  json::Value world;
  std::optional<EntryChangeBookResult> book;
  bool operator==(const EntryChangeOutcome&) const = default;
};
SORVEL_JSON_RECORD(EntryChangeOutcome);

struct MarkdownImportResult {
  World world;
  std::string batch_id;
  bool operator==(const MarkdownImportResult&) const = default;
};
SORVEL_JSON_RECORD(MarkdownImportResult);

struct DerivedEditionsSaveResult {
  std::uint32_t version = 1;
  std::vector<DerivedEditionRecord> editions;
  Book book;
  bool operator==(const DerivedEditionsSaveResult&) const = default;
};
SORVEL_JSON_RECORD(DerivedEditionsSaveResult);

}  // namespace sorvel::model
