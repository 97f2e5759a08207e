// Answers of the font commands: a face preview for the front end, and the glyph coverage
// report's rows with their font suggestion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/named_writers.hpp"
#include "json/record.hpp"

namespace sorvel::model {

struct FacePreview {
  std::string stem;
  std::string data_url;  // "data:font/ttf;base64,..."
  bool operator==(const FacePreview&) const = default;
};
SORVEL_JSON_RECORD(FacePreview);
SORVEL_JSON_WRITERS(FacePreview, write_face_preview, write_face_preview, write_face_preview);

// A font file of the book's "fonts" folder, or one the author is about to import: its names,
// what its licence bits allow ("installable", "restricted", "preview-print", "editable") and its
// size; `problem` says why a file in the folder cannot be used.
struct FontFileReport {
  std::string file_name;
  std::string family;
  std::string subfamily;
  std::string version;
  std::optional<std::string> notice;
  std::string embedding;
  std::uint64_t bytes = 0;
  std::optional<std::string> problem;
  bool operator==(const FontFileReport&) const = default;
};
SORVEL_JSON_RECORD(FontFileReport);

struct FontSuggestion {
  std::string family;
  std::string source;  // "curated" or "imported"
  double closeness = 0;
  std::string furthest;  // "x-height", "cap height", "width" or "slope"
  bool operator==(const FontSuggestion&) const = default;
};
SORVEL_JSON_RECORD(FontSuggestion);
SORVEL_JSON_WRITERS(FontSuggestion, write_suggestion, write_suggestion, write_suggestion);

struct SlotCoverageRow {
  std::string slot;
  std::string family;
  std::string face;
  std::vector<std::string> missing_chars;  // at most 12, one character each
  std::uint64_t missing_count = 0;
  std::vector<std::string> fallback_families;
  std::optional<FontSuggestion> suggestion;
  std::optional<std::string> suggestion_curated_id;
  bool operator==(const SlotCoverageRow&) const = default;
};
SORVEL_JSON_RECORD(SlotCoverageRow);
// "suggestion" and "suggestionCuratedId" are left out when absent.
SORVEL_JSON_WRITERS(SlotCoverageRow, write_coverage_row, write_coverage_row, write_coverage_row);

}  // namespace sorvel::model
