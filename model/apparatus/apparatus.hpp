// Records of a book's scholarly apparatus, the file "apparatus.json": sources with their
// contributors, citations, fact claims, index marks and settings, reprint permissions, rights
// grants and the citation style. Field order is the positional order and the written key order;
// the tables live in apparatus.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::model {

// The newest apparatus format this build knows. Files of an older version are upgraded on load;
// a file of a newer one is read but never saved over (check_apparatus_version_for_save).
inline constexpr std::uint32_t kApparatusVersion = 2;

enum class SourceKind {
  Book,
  Chapter,
  ArticleJournal,
  ArticleNewspaper,
  ArticleMagazine,
  Webpage,
  Thesis,
  Report,
  Manuscript,
  Interview,
  MotionPicture,
  PersonalCommunication,
  Other
};
SORVEL_JSON_ENUM(SourceKind);

enum class CitationStyle { ChicagoNote, ChicagoAuthorDate, Apa, Mla, Harvard, Vancouver };
SORVEL_JSON_ENUM(CitationStyle);

// One person or body that made a work; `literal`, when present, is the whole name.
struct Contributor {
  std::optional<std::string> family;
  std::optional<std::string> given;
  std::optional<std::string> literal;
  bool operator==(const Contributor&) const = default;
};
SORVEL_JSON_RECORD(Contributor);

// One entry of the bibliography.
struct Source {
  std::string id;
  SourceKind kind = SourceKind::Book;
  std::string citekey;
  std::string title;
  std::vector<Contributor> authors;
  std::vector<Contributor> editors;
  std::vector<Contributor> translators;
  std::optional<std::string> container_title;
  std::optional<std::string> publisher;
  std::optional<std::string> place;
  std::optional<std::int32_t> issued_year;
  std::optional<std::uint32_t> issued_month;
  std::optional<std::uint32_t> issued_day;
  std::optional<std::string> volume;
  std::optional<std::string> issue;
  std::optional<std::string> pages;
  std::optional<std::string> edition;
  std::optional<std::string> doi;
  std::optional<std::string> url;
  std::optional<std::string> accessed;
  std::optional<std::string> isbn;
  std::optional<std::string> note;
  // File name of the attached copy inside the project's `sources` folder.
  std::optional<std::string> attachment;
  // Held with the attached copy: printed page number = page of the file + pageOffset.
  std::optional<std::int32_t> page_offset;
  bool operator==(const Source&) const = default;
};
SORVEL_JSON_RECORD(Source);

// A citation mark in the manuscript; text runs point at it by `id`.
struct Citation {
  std::string id;
  std::string source_id;
  std::optional<std::string> locator;
  std::optional<std::string> locator_label;
  std::optional<std::string> prefix;
  std::optional<std::string> suffix;
  bool suppress_author = false;
  bool operator==(const Citation&) const = default;
};
SORVEL_JSON_RECORD(Citation);

// A fact claim of the manuscript with the sources that support it.
struct Claim {
  std::string id;
  std::string node_id;
  std::string text;
  std::vector<std::string> source_ids;
  std::string locator;
  std::string note;
  bool operator==(const Claim&) const = default;
};
SORVEL_JSON_RECORD(Claim);

struct IndexMark {
  std::string id;
  std::string entry;
  std::optional<std::string> subentry;
  std::vector<std::string> see_also;
  std::optional<std::string> see;
  std::optional<std::string> range_end_id;
  bool principal = false;
  bool operator==(const IndexMark&) const = default;
};
SORVEL_JSON_RECORD(IndexMark);

struct IndexSettings {
  std::uint8_t columns = 2;
  bool letter_headings = true;
  bool collapse_ranges = true;
  std::string title = "Index";
  bool operator==(const IndexSettings&) const = default;
};
SORVEL_JSON_RECORD(IndexSettings);

IndexSettings default_index_settings();

// One index mark or the index settings as JSON text: where the text reader stands (each element
// of the document's `indexMarks`, its `indexSettings`), or a whole text; and as a parsed value
// with the members of the written form.
Result<IndexMark> read_index_mark_json(json::TextCursor& text);
Result<IndexMark> read_index_mark_json(std::string_view text);
Result<IndexSettings> read_index_settings_json(json::TextCursor& text);
Result<IndexSettings> read_index_settings_json(std::string_view text);
json::Value index_mark_to_json_value(const IndexMark& mark);
json::Value index_settings_to_json_value(const IndexSettings& settings);

// A reprint permission; every field is text, empty when not given.
struct PermissionRow {
  std::string id;
  std::string what;
  std::string section_id;
  std::string rights_holder;
  std::string status;
  std::string cost;
  std::string territory;
  std::string formats;
  std::string expires;
  std::string note;
  bool operator==(const PermissionRow&) const = default;
};
SORVEL_JSON_RECORD(PermissionRow);

// A contract right held or granted; free texts stored as entered.
struct RightsGrant {
  std::string id;
  std::string direction;
  std::string what;
  std::optional<std::string> counterparty;
  std::optional<std::string> section_id;
  std::optional<std::string> territory;
  std::optional<std::string> format;
  std::optional<std::string> language;
  std::optional<std::string> term_start;
  std::optional<std::string> term_end;
  std::optional<bool> exclusive;
  std::optional<std::string> reversion_trigger;
  std::optional<std::string> reversion_date;
  std::optional<std::uint32_t> alarm_lead_days;
  std::optional<std::string> cost;
  std::string status;
  std::optional<std::string> note;
  bool operator==(const RightsGrant&) const = default;
};
SORVEL_JSON_RECORD(RightsGrant);

// A contributor, a permission row and a rights grant from the entries of one parsed object, keys
// matched exactly and others ignored; any other value is refused as the wrong type (the positional
// form is read by the record's table). The document's readers from a parsed value read the
// sources' names, the permissions and the rights through them.
Result<Contributor> read_contributor_from_value(const json::Value& object);
Result<PermissionRow> read_permission_row_from_value(const json::Value& object);
Result<RightsGrant> read_rights_grant_from_value(const json::Value& object);
// The field of a permission row's key and of a rights grant's key, by their numbers in declared
// order; json::kNoField for any other key, which is ignored. Every reader of the two records
// finds its keys through them.
Result<std::size_t> apparatus_row_field_identifier(std::string_view key);
Result<std::size_t> field_visitor_id_h(std::string_view key);

// The root of "apparatus.json". A default-constructed one is the empty apparatus.
struct ApparatusFile {
  std::uint32_t version = kApparatusVersion;
  CitationStyle style = CitationStyle::ChicagoNote;
  std::vector<Source> sources;
  std::vector<Citation> citations;
  std::vector<IndexMark> index_marks;
  IndexSettings index_settings = default_index_settings();
  std::vector<PermissionRow> permissions;
  bool permissions_enabled = false;
  std::vector<Claim> claims;
  std::vector<RightsGrant> rights;
  bool operator==(const ApparatusFile&) const = default;
};
SORVEL_JSON_RECORD(ApparatusFile);

// The apparatus a project starts with, and what the store works from when the file is missing or
// cannot be read: version 2, "chicago-note", every list empty, the default index settings.
ApparatusFile default_apparatus();

// One entry of a snapshot folder's `index.json` (the apparatus snapshots; the same form serves
// every snapshot folder). `wordCount` is the caller's count; `contentHash` 16 hex digits of the
// FNV-1a hash of the uncompressed bytes, empty for entries rebuilt from file names.
struct SnapshotMeta {
  std::string file;
  std::string reason;
  std::string created_at;
  std::uint64_t word_count = 0;
  std::string content_hash;
  bool operator==(const SnapshotMeta&) const = default;
};
SORVEL_JSON_RECORD(SnapshotMeta);

// The answer of a reference import: the apparatus's sources after the import, the reader's
// warnings, and how many records were added or matched an existing citekey.
struct SourceImportResult {
  std::vector<Source> sources;
  std::vector<std::string> warnings;
  std::uint64_t added = 0;
  std::uint64_t duplicates = 0;
};
SORVEL_JSON_RECORD(SourceImportResult);

// The page design of a PDF the author picks (its document facts are model::PdfSourceMetadata of
// model/reading).
enum class MeasureConfidence { Exact, Measured, Inferred };
SORVEL_JSON_ENUM(MeasureConfidence);

struct MeasuredValue {
  float value = 0;
  MeasureConfidence confidence = MeasureConfidence::Exact;
  bool operator==(const MeasuredValue&) const = default;
};
SORVEL_JSON_RECORD(MeasuredValue);

// The page design measured from a PDF; `couldNotMeasure` names the keys left out.
struct PageMeasurement {
  std::optional<MeasuredValue> trim_width_in;
  std::optional<MeasuredValue> trim_height_in;
  std::optional<MeasuredValue> margin_top_in;
  std::optional<MeasuredValue> margin_bottom_in;
  std::optional<MeasuredValue> margin_left_in;
  std::optional<MeasuredValue> margin_right_in;
  std::optional<MeasuredValue> type_size_pt;
  std::optional<MeasuredValue> leading_pt;
  std::optional<MeasuredValue> measure_in;
  std::optional<MeasuredValue> paragraph_indent_em;
  std::vector<std::string> could_not_measure;
  bool operator==(const PageMeasurement&) const = default;
};
SORVEL_JSON_RECORD(PageMeasurement);

// The document's text form: read from the stored text (or bytes), the values of undeclared keys
// skipped however deeply they nest; written pretty for the file and compact for the commands'
// answers.
Result<ApparatusFile> read_apparatus_json(std::string_view text);
std::string write_apparatus_json(const ApparatusFile& apparatus);
std::string write_apparatus_json_compact(const ApparatusFile& apparatus);
// The same document as a parsed value (an apparatus that arrives inside a command's arguments
// or leaves inside a larger answer); the reader's refusal is the error text.
Result<ApparatusFile> read_apparatus_from_value(const json::Value& value);
json::Value write_apparatus_value(const ApparatusFile& apparatus);

// The number of the root field (0 to 9, in the order of ApparatusFile) whose key equals `key`
// exactly; none for any other key, whose value both readers then skip.
std::optional<std::size_t> apparatus_field_identifier(std::string_view key);

// The style whose name equals `name` exactly, or the unknown-variant message.
Result<CitationStyle> citation_style_from_name(std::string_view name);
std::string_view citation_style_name(CitationStyle style);
// One style as JSON text (its name, or an object whose only key is the name, valued null): where
// the text reader stands (the root's `style`), or a whole text; and as the parsed text value of
// its name.
Result<CitationStyle> read_citation_style_json(json::TextCursor& text);
Result<CitationStyle> read_citation_style_json(std::string_view text);
json::Value citation_style_to_json_value(CitationStyle style);
std::string_view source_kind_name(SourceKind kind);

// Brings a version 0 or 1 document to the current version: each permission row whose id is not
// yet a grant's becomes an inbound rights grant. Newer and current documents are left untouched,
// so that a newer file keeps the version that makes saving over it refuse.
void upgrade_apparatus_file(ApparatusFile& apparatus);

// A document written by a newer release carries keys this build drops on reading; saving it
// would lose them. The refusal names what to do.
Result<void> check_apparatus_version_for_save(std::uint32_t version_on_disk);

}  // namespace sorvel::model
