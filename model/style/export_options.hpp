// The option records that the export commands take from the front end: the release preset of
// a release pack or a series batch export, the DOCX scene options, and the sections and lines
// of a brief with the brief itself. Field order is positional and written order; the tables live
// in export_options.cpp. All of them are open records: keys that are not theirs are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

// One product of a release. The four EPUBs are made for the `EpubTarget` of the same name;
// "arc_epub" is the review copy, made for the generic target.
enum class ReleaseFormat : std::uint8_t {
  kindle_epub,
  apple_epub,
  kobo_epub,
  generic_epub,
  print_pdf,
  large_print_pdf,
  arc_epub,
};
SORVEL_JSON_ENUM(ReleaseFormat);

// The retailer a publishing package is made for.
enum class Retailer : std::uint8_t { kdp, d2d, ingramspark };
SORVEL_JSON_ENUM(Retailer);

struct ReleasePreset {
  std::string name;
  std::vector<ReleaseFormat> formats;  // in order; a repeated format stays
  bool watermark = false;
  bool operator==(const ReleasePreset&) const = default;
};
SORVEL_JSON_RECORD(ReleasePreset);

// A preset from its parsed object, by key; each item of its `formats` read by
// read_release_format_item.
Result<ReleasePreset> visit_release_preset_object(const json::Value& object);
// The `preset` argument: an object by visit_release_preset_object, an array by position.
Result<ReleasePreset> read_release_preset_argument(const json::Value& value);
// One item of a preset's `formats`: a word, or an object whose one key is the word (value null).
Result<ReleaseFormat> read_release_format_item(const json::Value& item);

// How the DOCX export writes the scenes of a chapter. Any marker text reads; the export itself
// accepts only "", "***" and "* * *".
struct DocxSceneOptions {
  bool interpret_scene_pairs = false;
  bool include_scene_titles = false;
  std::string scene_marker;
  bool operator==(const DocxSceneOptions&) const = default;
};
SORVEL_JSON_RECORD(DocxSceneOptions);

// One line of a brief: `decide` prints the decide marker in place of the value.
struct BriefPdfField {
  std::string label;
  std::string value;
  bool decide = false;
  std::string note;
  bool operator==(const BriefPdfField&) const = default;
};
SORVEL_JSON_RECORD(BriefPdfField);

struct BriefPdfSection {
  std::string title;
  std::vector<BriefPdfField> fields;
  bool operator==(const BriefPdfSection&) const = default;
};
SORVEL_JSON_RECORD(BriefPdfSection);
// One section of a brief from a parsed object; the brief's `sections` are read through it.
Result<BriefPdfSection> read_brief_pdf_section_from_value(const json::Value& object);

// The brief that `export_brief_pdf` lays out; its keys are snake_case, unlike every other
// argument. `author_name` and `decide_marker` default to empty text in both forms, so a
// positional brief has five or six elements (a short array still fails at `sections`).
struct BriefPdfPayload {
  std::string title;
  std::string book_title;
  std::string author_name;
  std::vector<BriefPdfSection> sections;
  std::string footer;
  std::string decide_marker;
  bool operator==(const BriefPdfPayload&) const = default;
};
SORVEL_JSON_RECORD(BriefPdfPayload);
// The brief from the entries of one parsed object (unknown keys ignored); any other value is
// refused as the wrong type, the positional form being the table's. A key the front end's text
// gave twice is met twice, and refused as a duplicate field, inside the brief as well.
Result<BriefPdfPayload> read_brief_pdf_payload_from_value(const json::Value& object);

}  // namespace sorvel::model
