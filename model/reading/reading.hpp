// Small records that the front end hands over inside command arguments or receives as answers:
// the reading room's anchors, their source, the reading edition and where each anchor falls, the
// context pack of names and terms, the writing desk's side panels, the facts
// read from a PDF for a bibliography source, and the tracks of the ambient music catalogue. Field order is
// positional and written order; the tables live in reading.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"

namespace sorvel::model {

// One place in the book as the reading room reports it back.
struct Anchor {
  std::string fingerprint;
  std::uint64_t chapter_index = 0;
  std::string chapter_title;
  std::uint64_t paragraph_index = 0;
  std::uint32_t dropped_here = 0;
  std::uint32_t rereads = 0;
  std::uint32_t notes = 0;
  bool operator==(const Anchor&) const = default;
};
SORVEL_JSON_RECORD(Anchor);
// An anchor from its parsed object, by key; unknown keys are skipped.
Result<Anchor> visit_anchor_object(const json::Value& object);
// The `anchors` argument: an array whose items are read by visit_anchor_object (an object) or by
// position (an array).
Result<std::vector<Anchor>> read_anchors_argument(const json::Value& value);

// The book (and branch) the anchors come from; unknown keys are refused.
struct ReadingSource {
  std::string book_id;
  std::optional<std::string> branch_id;
  bool operator==(const ReadingSource&) const = default;
};
SORVEL_JSON_RECORD(ReadingSource);
// A reading source from its parsed object, by key; unknown keys are refused.
Result<ReadingSource> visit_reading_source_object(const json::Value& object);
// The `expectedSource` argument: an object by visit_reading_source_object, an array by position.
Result<ReadingSource> read_reading_source_argument(const json::Value& value);

// The reading copy of a book that the reading room shares with readers.
struct ReadingChapter {
  std::string source_id;
  std::string title;
  std::vector<std::string> paragraphs;
  bool operator==(const ReadingChapter&) const = default;
};
SORVEL_JSON_RECORD(ReadingChapter);

struct ReadingEdition {
  ReadingSource source;
  std::string title;
  std::string author;
  std::vector<ReadingChapter> chapters;
  std::uint64_t word_count = 0;
  bool operator==(const ReadingEdition&) const = default;
};
SORVEL_JSON_RECORD(ReadingEdition);

// Where one anchor of reader evidence falls in the book as it now is.
struct AnchorPlacement {
  std::optional<std::string> node_id;
  std::optional<std::uint64_t> section_index;
  std::string chapter_title;
  std::uint32_t dropped_here = 0;
  std::uint32_t rereads = 0;
  std::uint32_t notes = 0;
  bool text_changed = false;
  bool ambiguous = false;
  bool operator==(const AnchorPlacement&) const = default;
};
SORVEL_JSON_RECORD(AnchorPlacement);

// The proper names and recurring terms of a book, most frequent first.
struct ContextPack {
  std::vector<std::string> names;
  std::vector<std::string> terms;
  bool operator==(const ContextPack&) const = default;
};
SORVEL_JSON_RECORD(ContextPack);
// The pack as compact JSON text: "names" and then "terms", both always present.
std::string write_context_pack(const ContextPack& pack);

// The desk's two side panels.
struct Panels {
  bool left_open = false;
  bool right_open = false;
  std::uint32_t left_width = 0;
  std::uint32_t right_width = 0;
  std::optional<std::string> active_panel;
  bool operator==(const Panels&) const = default;
};
SORVEL_JSON_RECORD(Panels);
// The desk's panels from their parsed object, by key; unknown keys are skipped. A desk read from a
// parsed value reads its `panels` object by it.
Result<Panels> visit_panels_object(const json::Value& object);

// Bibliographic facts found in a PDF; written compactly, an unset fact left out.
struct PdfSourceMetadata {
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> subject;
  std::optional<std::string> creation_date;
  std::optional<std::string> doi;
  bool operator==(const PdfSourceMetadata&) const = default;
};
SORVEL_JSON_RECORD(PdfSourceMetadata);

// One track of the built-in ambient music catalogue (named "Track" in messages; not the track of
// a World's timeline). Every key is required and unknown keys are refused.
struct CatalogueTrack {
  std::string id;
  std::string filename;
  std::string title;
  std::vector<std::string> genres;
  bool operator==(const CatalogueTrack&) const = default;
};
SORVEL_JSON_RECORD(CatalogueTrack);
// One track read from the JSON text where `at` stands; the catalogue reads each of its `tracks`
// by it.
Result<CatalogueTrack> read_catalogue_track(json::TextPosition& at);

// The catalogue text as the application carries it: `version` and `tracks`, no other key.
struct TrackCatalogue {
  std::uint64_t version = 0;
  std::vector<CatalogueTrack> tracks;
  bool operator==(const TrackCatalogue&) const = default;
};
SORVEL_JSON_RECORD(TrackCatalogue);
Result<TrackCatalogue> read_track_catalogue(std::string_view text);

Result<std::string> write_pdf_source_metadata_json(PdfSourceMetadata metadata);

}  // namespace sorvel::model
