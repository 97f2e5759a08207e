// Records of the World change review: the field record through which every piece of review
// evidence is read (`Fields`), the manuscript reference such evidence may carry with its
// captured ranges, and the point that a pin change proposes. Field order is the positional
// order and the written key order; the tables live in review.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

// A `kind` word of a manuscript block that review evidence may name; another text ends the
// read with "Review evidence needs a supported manuscript block kind.". Held as written.
struct ManuscriptBlockKind {
  std::string word;
  bool operator==(const ManuscriptBlockKind&) const = default;
};
SORVEL_JSON_CUSTOM(ManuscriptBlockKind);

// A block kind whose text a manuscript reference may capture, and the text part its spans name.
struct ReferenceTextBlockKind {
  std::string_view kind;
  std::string_view field;
};

// The block kinds besides "paragraph" (whose spans name "runs") whose text a reference may
// capture. Kinds match as written: "heading" and "block_quote" stay lower-case.
inline constexpr std::array<ReferenceTextBlockKind, 14> REFERENCE_TEXT_BLOCK_KINDS = {{
    {"List", "items"},
    {"Letter", "runs"},
    {"Excerpt", "runs"},
    {"heading", "runs"},
    {"Endnote", "runs"},
    {"Epigraph", "runs"},
    {"Redacted", "runs"},
    {"Footnote", "content"},
    {"Flashback", "runs"},
    {"DiaryEntry", "runs"},
    {"block_quote", "runs"},
    {"WrittenNote", "runs"},
    {"NewsArticle", "runs"},
    {"DreamSequence", "runs"},
}};

// The block kinds a block source may name: those above and eleven story blocks.
inline constexpr std::array<std::string_view, 25> REVIEW_BLOCK_KINDS = {
    "List",        "Letter",      "Excerpt",     "heading",       "Endnote",
    "Epigraph",    "Redacted",    "Footnote",    "Flashback",     "DiaryEntry",
    "block_quote", "WrittenNote", "NewsArticle", "DreamSequence", "Song",
    "Sign",        "Verse",       "Table",       "Recipe",        "Timeline",
    "Playlist",    "CodeBlock",   "StatBlock",   "ListeningCue",  "TextConversation"};

// Whether `word` is one of the 26 block kinds review evidence accepts (letter case counts):
// "paragraph" and the 25 kinds a block source may name.
bool is_manuscript_block_kind(std::string_view word);

// Whether `kind` is one of `REFERENCE_TEXT_BLOCK_KINDS` (letter case counts).
bool is_reference_text_block_kind(std::string_view kind);

// Whether `kind` is one of `REVIEW_BLOCK_KINDS` ("paragraph" has its own kind of source).
bool is_review_block_kind(std::string_view kind);

// The `nodeKind` of a piece of review evidence, from a parsed value: null gives none, a string
// must be "paragraph" or a block kind a source may name ("Review evidence needs a supported
// manuscript block kind."), any other value is the reader's invalid-type error.
Result<std::optional<std::string>> read_review_evidence_node_kind(const json::Value& value);

// One captured range of a reference: a range of the text part `field` of the evidence's node,
// with the list item for a list's items. Unknown keys refused.
struct ReferenceSpan {
  std::string field;
  std::optional<std::uint64_t> item_index;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const ReferenceSpan&) const = default;
};
SORVEL_JSON_RECORD(ReferenceSpan);
// The number of a range key's field: field 0, itemIndex 1, start 2, end 3; any other key is
// refused with the readers' unknown-field error listing the four keys.
Result<std::size_t> reference_span_field_from_key(std::string_view key);

// The World entry a piece of evidence points at, and the ranges of its text that name it.
// Unknown keys refused; blank identifiers and ill-fitting ranges are judged later.
struct ManuscriptReference {
  std::string entity_id;
  std::vector<ReferenceSpan> spans;
  bool operator==(const ManuscriptReference&) const = default;
};
SORVEL_JSON_RECORD(ManuscriptReference);

// The field record of one piece of review evidence, before it becomes `ReviewEvidence`.
struct Fields {
  std::string kind;
  std::string id;
  std::optional<std::string> parent_id;
  std::optional<std::string> node_id;
  std::optional<ManuscriptBlockKind> node_kind;
  std::optional<ManuscriptReference> reference;
  std::string label;
  std::string text;
  bool operator==(const Fields&) const = default;
};
SORVEL_JSON_RECORD(Fields);

// One piece of evidence of a change-review finding: a field record that passed the reference
// check. A record without `reference` is taken as it stands; one with a reference needs `kind`
// "manuscript", a non-blank `id` and `nodeId`, and ranges that fit the block kind and the
// text, else "Review references need an exact manuscript source and valid captured text
// ranges.". Read by the keys of `Fields` (and named "struct Fields" in errors), then checked.
struct ReviewEvidence {
  std::string kind;
  std::string id;
  std::optional<std::string> parent_id;
  std::optional<std::string> node_id;
  std::optional<ManuscriptBlockKind> node_kind;
  std::optional<ManuscriptReference> reference;
  std::string label;
  std::string text;
  bool operator==(const ReviewEvidence&) const = default;
};
SORVEL_JSON_RECORD(ReviewEvidence);

Result<ReviewEvidence> review_evidence_from_fields(Fields fields);

// One evidence item of a finding, from its parsed value: an object by its keys (visited in byte
// order, unknown keys dropped), an array by position, then the reference check. Every list of
// `evidence` reads its elements through here, whether it came from text or from a value.
Result<ReviewEvidence> read_review_evidence_value(const json::Value& value);

// Whether a reference fits the evidence: a non-blank entity, at least one span, every span on
// the text part that the block kind names ("runs", "content" or "items"), not empty, within the
// text counted in UTF-16 units, and in order without overlap (list items by item, then start).
// The block kind is the empty string when the caller has none (which never fits).
bool manuscript_reference_fits_text(const ManuscriptReference& reference, std::string_view node_kind,
                                    std::string_view text);

// A point given by two coordinates, in the units of the map's pins.
struct ReviewPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const ReviewPoint&) const = default;
};
SORVEL_JSON_RECORD(ReviewPoint);

}  // namespace sorvel::model
