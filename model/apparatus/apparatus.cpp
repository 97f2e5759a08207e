// Field tables of the apparatus records, the document's text form, the version upgrade and the
// rule that keeps a newer release's file from being saved over.
#include "model/apparatus/apparatus.hpp"

#include <set>

#include "json/error_texts.hpp"
#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "json/value.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
// An optional member that may also be missing at the end of the positional form.
template <auto M>
constexpr j::Field optional_field(std::string_view key) {
  return j::field<M>(key, j::optional_defaulted);
}

// Only the object form: anything else is the record's wrong type.
template <class T>
Result<T> from_object(const j::Value& object, std::string_view record) {
  // Tested before the read, because the table behind read_value may also take a positional form;
  // here an array, null or a number is refused with the invalid_type message that names `record`.
  if (!object.is_object())
    return make_error(j::invalid_type(j::describe_value(object), record));
  return j::read_value<T>(object);
}

// A holder's element from a parsed value: an object by the record's reader of one, anything else
// by the record's table.
template <class T, Result<T> (*FromObject)(const j::Value&)>
Result<T> object_or_table(const j::Value& value) {
  // An object inside a list goes through the same function as a record read on its own, so the two
  // cannot drift apart; other kinds are left to the table, whose own rules decide on them.
  if (value.is_object()) return FromObject(value);
  return j::read_value<T>(value);
}

// Each element type gets a constant of its own, on which holder_ops builds the list type and to
// which read_through gives the reader below. The record tables pass the list constants by address,
// so a new list field joins these readers by naming one of them.
constexpr j::TypeOps kContributorOps = j::type_ops_v<Contributor>;
constexpr j::TypeOps kContributorsOps = j::holder_ops<std::vector<Contributor>>(&kContributorOps);
constexpr j::TypeOps kPermissionRowOps = j::type_ops_v<PermissionRow>;
constexpr j::TypeOps kPermissionRowsOps = j::holder_ops<std::vector<PermissionRow>>(&kPermissionRowOps);
constexpr j::TypeOps kRightsGrantOps = j::type_ops_v<RightsGrant>;
constexpr j::TypeOps kRightsGrantsOps = j::holder_ops<std::vector<RightsGrant>>(&kRightsGrantOps);
// The array exists for the calls in its initialiser, which run when this file's variables are
// initialised; the booleans are not read again. The readers named here are defined further down,
// as just their addresses are needed.
[[maybe_unused]] const bool kApparatusRecordReadersNamed[] = {
    j::read_through(
        kContributorOps,
        j::value_readers_v<Contributor, &object_or_table<Contributor, &read_contributor_from_value>>),
    j::read_through(
        kPermissionRowOps,
        j::value_readers_v<PermissionRow, &object_or_table<PermissionRow, &read_permission_row_from_value>>),
    j::read_through(
        kRightsGrantOps,
        j::value_readers_v<RightsGrant, &object_or_table<RightsGrant, &read_rights_grant_from_value>>)};
}  // namespace

// source_kind_name indexes these words by the enumerator's number, so they must stand in the order
// of SourceKind. Counted from 0, "book" is number 0 and "webpage" number 5; a word inserted in one
// place without its enumerator would rename every kind after it.
SORVEL_JSON_ENUM_WORDS(SourceKind, "book", "chapter", "article-journal", "article-newspaper",
                       "article-magazine", "webpage", "thesis", "report", "manuscript", "interview",
                       "motion-picture", "personal-communication", "other");

// The order is used both ways: citation_style_name goes from number to word,
// citation_style_from_name from word to number. "apa" must therefore belong to the enumerator with
// value 2.
SORVEL_JSON_ENUM_WORDS(CitationStyle, "chicago-note", "chicago-author-date", "apa", "mla", "harvard",
                       "vancouver");

namespace {
// A style or a kind that is neither a name nor an object (null, a number) is refused in the
// same words from the document's text as from a parsed value.
[[maybe_unused]] const bool kApparatusEnumerationsTyped[] = {
    j::type_other_kinds_in_text(sorvel_json_enum_info_SourceKind),
    j::type_other_kinds_in_text(sorvel_json_enum_info_CitationStyle)};
}  // namespace

// The table sets no rule between the three names, so a contributor with none of them is not
// refused here.
SORVEL_JSON_RECORD_TABLE(Contributor, "Contributor", j::RecordOptions{},
                         optional_field<&Contributor::family>("family"),
                         optional_field<&Contributor::given>("given"),
                         optional_field<&Contributor::literal>("literal"));

// The three contributor lists name kContributorsOps, so their elements pass through
// object_or_table and read_contributor_from_value. id, kind, citekey and title are neither
// optional nor defaulted, unlike the rest of the record.
SORVEL_JSON_RECORD_TABLE(
    Source, "Source", j::RecordOptions{}, j::field<&Source::id>("id"), j::field<&Source::kind>("kind"),
    j::field<&Source::citekey>("citekey"), j::field<&Source::title>("title"),
    j::field<&Source::authors>("authors", j::defaulted, j::omit_empty, &kContributorsOps),
    j::field<&Source::editors>("editors", j::defaulted, j::omit_empty, &kContributorsOps),
    j::field<&Source::translators>("translators", j::defaulted, j::omit_empty, &kContributorsOps),
    optional_field<&Source::container_title>("containerTitle"),
    optional_field<&Source::publisher>("publisher"), optional_field<&Source::place>("place"),
    optional_field<&Source::issued_year>("issuedYear"), optional_field<&Source::issued_month>("issuedMonth"),
    optional_field<&Source::issued_day>("issuedDay"), optional_field<&Source::volume>("volume"),
    optional_field<&Source::issue>("issue"), optional_field<&Source::pages>("pages"),
    optional_field<&Source::edition>("edition"), optional_field<&Source::doi>("doi"),
    optional_field<&Source::url>("url"), optional_field<&Source::accessed>("accessed"),
    optional_field<&Source::isbn>("isbn"), optional_field<&Source::note>("note"),
    optional_field<&Source::attachment>("attachment"), optional_field<&Source::page_offset>("pageOffset"));

SORVEL_JSON_RECORD_TABLE(Citation, "Citation", j::RecordOptions{}, j::field<&Citation::id>("id"),
                         j::field<&Citation::source_id>("sourceId"),
                         optional_field<&Citation::locator>("locator"),
                         optional_field<&Citation::locator_label>("locatorLabel"),
                         optional_field<&Citation::prefix>("prefix"),
                         optional_field<&Citation::suffix>("suffix"),
                         j::field<&Citation::suppress_author>("suppressAuthor", j::defaulted));

// id is the one key here without `defaulted`; locator and note also carry omit_empty, the other
// defaulted keys do not.
SORVEL_JSON_RECORD_TABLE(Claim, "Claim", j::RecordOptions{}, j::field<&Claim::id>("id"),
                         j::field<&Claim::node_id>("nodeId", j::defaulted),
                         j::field<&Claim::text>("text", j::defaulted),
                         j::field<&Claim::source_ids>("sourceIds", j::defaulted),
                         j::field<&Claim::locator>("locator", j::defaulted, j::omit_empty),
                         j::field<&Claim::note>("note", j::defaulted, j::omit_empty));

// This one table serves both a mark read alone and the marks of the whole document:
// read_index_mark_json and index_mark_to_json_value both work from it.
SORVEL_JSON_RECORD_TABLE(IndexMark, "IndexMark", j::RecordOptions{}, j::field<&IndexMark::id>("id"),
                         j::field<&IndexMark::entry>("entry"),
                         optional_field<&IndexMark::subentry>("subentry"),
                         j::field<&IndexMark::see_also>("seeAlso", j::defaulted, j::omit_empty),
                         optional_field<&IndexMark::see>("see"),
                         optional_field<&IndexMark::range_end_id>("rangeEndId"),
                         j::field<&IndexMark::principal>("principal", j::defaulted));

// No key is marked defaulted here, while ApparatusFile marks the whole indexSettings so: the
// settings may be left out as one, not key by key.
SORVEL_JSON_RECORD_TABLE(IndexSettings, "IndexSettings", j::RecordOptions{},
                         j::field<&IndexSettings::columns>("columns"),
                         j::field<&IndexSettings::letter_headings>("letterHeadings"),
                         j::field<&IndexSettings::collapse_ranges>("collapseRanges"),
                         j::field<&IndexSettings::title>("title"));

// The details of a row are plain strings, empty when not given, where RightsGrant holds the same
// details as optionals. upgrade_apparatus_file converts between the two, so a key added here may
// need a counterpart there.
SORVEL_JSON_RECORD_TABLE(PermissionRow, "PermissionRow", j::RecordOptions{},
                         j::field<&PermissionRow::id>("id"),
                         j::field<&PermissionRow::what>("what", j::defaulted),
                         j::field<&PermissionRow::section_id>("sectionId", j::defaulted, j::omit_empty),
                         j::field<&PermissionRow::rights_holder>("rightsHolder", j::defaulted, j::omit_empty),
                         j::field<&PermissionRow::status>("status", j::defaulted),
                         j::field<&PermissionRow::cost>("cost", j::defaulted, j::omit_empty),
                         j::field<&PermissionRow::territory>("territory", j::defaulted, j::omit_empty),
                         j::field<&PermissionRow::formats>("formats", j::defaulted, j::omit_empty),
                         j::field<&PermissionRow::expires>("expires", j::defaulted, j::omit_empty),
                         j::field<&PermissionRow::note>("note", j::defaulted, j::omit_empty));

// Some details have other keys here than in PermissionRow: rightsHolder is counterparty, formats
// is format and expires is termEnd. A row's JSON therefore cannot be read as a grant;
// upgrade_apparatus_file copies it member by member.
SORVEL_JSON_RECORD_TABLE(
    RightsGrant, "RightsGrant", j::RecordOptions{}, j::field<&RightsGrant::id>("id"),
    j::field<&RightsGrant::direction>("direction", j::defaulted),
    j::field<&RightsGrant::what>("what", j::defaulted),
    optional_field<&RightsGrant::counterparty>("counterparty"),
    optional_field<&RightsGrant::section_id>("sectionId"),
    optional_field<&RightsGrant::territory>("territory"), optional_field<&RightsGrant::format>("format"),
    optional_field<&RightsGrant::language>("language"), optional_field<&RightsGrant::term_start>("termStart"),
    optional_field<&RightsGrant::term_end>("termEnd"), optional_field<&RightsGrant::exclusive>("exclusive"),
    optional_field<&RightsGrant::reversion_trigger>("reversionTrigger"),
    optional_field<&RightsGrant::reversion_date>("reversionDate"),
    optional_field<&RightsGrant::alarm_lead_days>("alarmLeadDays"),
    optional_field<&RightsGrant::cost>("cost"), j::field<&RightsGrant::status>("status", j::defaulted),
    optional_field<&RightsGrant::note>("note"));

// When called through object_or_table the value is already known to be an object; the kind check
// in from_object matters to callers that come here directly, and the text "struct Contributor" is
// the record name their error carries.
Result<Contributor> read_contributor_from_value(const j::Value& object) {
  return from_object<Contributor>(object, "struct Contributor");
}
Result<PermissionRow> read_permission_row_from_value(const j::Value& object) {
  return from_object<PermissionRow>(object, "struct PermissionRow");
}
Result<RightsGrant> read_rights_grant_from_value(const j::Value& object) {
  return from_object<RightsGrant>(object, "struct RightsGrant");
}

namespace {
// Turns a failed lookup into the value kNoField, so a key the record does not know is an answer
// and not an error. What becomes of such a key is left to the reader that asked; the two
// identifiers below therefore never return a failure.
Result<std::size_t> field_or_none(const j::RecordInfo& record, std::string_view key) {
  auto field = j::field_number_of_key(record, key);
  return field ? field : Result<std::size_t>(j::kNoField);
}
}  // namespace

Result<std::size_t> apparatus_row_field_identifier(std::string_view key) {
  return field_or_none(sorvel_json_record_info_PermissionRow, key);
}
Result<std::size_t> field_visitor_id_h(std::string_view key) {
  return field_or_none(sorvel_json_record_info_RightsGrant, key);
}
// The && runs the second registration only if the first answers true. Each identifier searches the
// table of the record it is registered for; crossing the two would hand a reader field numbers of
// the wrong record.
[[maybe_unused]] const bool kApparatusRowKeys =
    j::identify_fields_by(sorvel_json_record_info_PermissionRow, apparatus_row_field_identifier) &&
    j::identify_fields_by(sorvel_json_record_info_RightsGrant, field_visitor_id_h);

namespace {
// The root's `style`: JSON text is read by read_citation_style_json where the reader stands, a
// parsed value by the style's names; written as its name.
constexpr j::CustomInfo kRootStyleInfo = [] {
  // The lambda builds the description at compile time. Its functions take void pointers, and the
  // casts inside hold because this description is used for the CitationStyle member `style` alone.
  j::CustomInfo info{
      "enum CitationStyle",
      [](const j::Value& in, void* out) -> Result<void> {
        auto read = j::read_value<CitationStyle>(in);
        // Returning before the assignment leaves the caller's style as it was when the name is
        // refused.
        if (!read) return std::move(read).take_error();
        *static_cast<CitationStyle*>(out) = read.value();
        return {};
      },
      [](const void* in) { return citation_style_to_json_value(*static_cast<const CitationStyle*>(in)); },
      &j::type_ops_v<CitationStyle>};
  // The two text members are set apart from the list above: read_text takes the cursor of the
  // document being read and passes it to read_citation_style_json, whose TextCursor overload goes
  // on from that place, not from the start of a new text.
  info.text_reads_as = &j::type_ops_v<CitationStyle>;
  info.read_text = [](j::TextCursor& in, void* out) -> Result<void> {
    auto read = read_citation_style_json(in);
    if (!read) return std::move(read).take_error();
    *static_cast<CitationStyle*>(out) = read.value();
    return {};
  };
  return info;
}();
// Holds the address of kRootStyleInfo, and the ApparatusFile table holds the address of this
// constant in turn, so both must be objects of static storage, not temporaries.
constexpr j::TypeOps kRootStyleOps = j::custom_ops(&kRootStyleInfo);
}  // namespace

namespace {
// From the document's text, each index mark and the index settings are read by their own readers.
template <class T, Result<T> (*Read)(j::TextCursor&)>
Result<void> read_at_position(j::TextPosition& at, void* out) {
  // Bridges the engine's untyped form and a typed reader: the cursor is built on `at`, so Read
  // starts where the document's reader stands. `out` must point to a T, which the cast below
  // cannot check, and it is assigned only after a successful read.
  j::TextCursor cursor(at);
  auto read = Read(cursor);
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}
// The same arrangement as for the contributors: kIndexMarksOps is built on kIndexMarkOps, the
// constant given its reader below, and the ApparatusFile table names the list constant. The
// settings are a single object and need no holder.
constexpr j::TypeOps kIndexMarkOps = j::type_ops_v<IndexMark>;
constexpr j::TypeOps kIndexMarksOps = j::holder_ops<std::vector<IndexMark>>(&kIndexMarkOps);
constexpr j::TypeOps kIndexSettingsOps = j::type_ops_v<IndexSettings>;
// The first three slots are null, so no other way of reading gets a function of its own here; the
// fourth is the reading from the document's text. The static_cast picks the cursor overload of
// read_index_mark_json over the one taking a string_view.
constexpr j::NamedReaders kIndexMarkReaders{
    nullptr, nullptr, nullptr,
    &read_at_position<IndexMark, static_cast<Result<IndexMark> (*)(j::TextCursor&)>(&read_index_mark_json)>};
constexpr j::NamedReaders kIndexSettingsReaders{
    nullptr, nullptr, nullptr,
    &read_at_position<IndexSettings,
                      static_cast<Result<IndexSettings> (*)(j::TextCursor&)>(&read_index_settings_json)>};
[[maybe_unused]] const bool kIndexReadersNamed[] = {j::read_through(kIndexMarkOps, kIndexMarkReaders),
                                                    j::read_through(kIndexSettingsOps, kIndexSettingsReaders)};
}  // namespace

// version is the one key without `defaulted`, so a document may leave out any of the others but
// not the number that the upgrade and the save check depend on. Where a fourth argument is given
// it replaces the member type's usual ops; style, the index members, permissions and rights need
// it to reach the readers set up above. The order of the rows is also the numbering that
// apparatus_field_identifier returns.
SORVEL_JSON_RECORD_TABLE(ApparatusFile, "ApparatusFile", j::RecordOptions{},
                         j::field<&ApparatusFile::version>("version"),
                         j::field<&ApparatusFile::style>("style", j::defaulted, {}, &kRootStyleOps),
                         j::field<&ApparatusFile::sources>("sources", j::defaulted),
                         j::field<&ApparatusFile::citations>("citations", j::defaulted),
                         j::field<&ApparatusFile::index_marks>("indexMarks", j::defaulted, {}, &kIndexMarksOps),
                         j::field<&ApparatusFile::index_settings>("indexSettings", j::defaulted, {},
                                                                  &kIndexSettingsOps),
                         j::field<&ApparatusFile::permissions>("permissions", j::defaulted, {},
                                                               &kPermissionRowsOps),
                         j::field<&ApparatusFile::permissions_enabled>("permissionsEnabled", j::defaulted),
                         j::field<&ApparatusFile::claims>("claims", j::defaulted),
                         j::field<&ApparatusFile::rights>("rights", j::defaulted, {}, &kRightsGrantsOps));

// contentHash alone is defaulted, so an entry without a hash is still read.
SORVEL_JSON_RECORD_TABLE(SnapshotMeta, "SnapshotMeta", j::RecordOptions{},
                         j::field<&SnapshotMeta::file>("file"), j::field<&SnapshotMeta::reason>("reason"),
                         j::field<&SnapshotMeta::created_at>("createdAt"),
                         j::field<&SnapshotMeta::word_count>("wordCount"),
                         j::field<&SnapshotMeta::content_hash>("contentHash", j::defaulted));

SORVEL_JSON_RECORD_TABLE(SourceImportResult, "SourceImportResult", j::RecordOptions{},
                         j::field<&SourceImportResult::sources>("sources"),
                         j::field<&SourceImportResult::warnings>("warnings"),
                         j::field<&SourceImportResult::added>("added"),
                         j::field<&SourceImportResult::duplicates>("duplicates"));

SORVEL_JSON_ENUM_WORDS(MeasureConfidence, "exact", "measured", "inferred");

SORVEL_JSON_RECORD_TABLE(MeasuredValue, "MeasuredValue", j::RecordOptions{},
                         j::field<&MeasuredValue::value>("value"),
                         j::field<&MeasuredValue::confidence>("confidence"));

// A measure that was not found is simply absent; couldNotMeasure is the one key that is neither
// optional nor defaulted.
SORVEL_JSON_RECORD_TABLE(PageMeasurement, "PageMeasurement", j::RecordOptions{},
                         optional_field<&PageMeasurement::trim_width_in>("trimWidthIn"),
                         optional_field<&PageMeasurement::trim_height_in>("trimHeightIn"),
                         optional_field<&PageMeasurement::margin_top_in>("marginTopIn"),
                         optional_field<&PageMeasurement::margin_bottom_in>("marginBottomIn"),
                         optional_field<&PageMeasurement::margin_left_in>("marginLeftIn"),
                         optional_field<&PageMeasurement::margin_right_in>("marginRightIn"),
                         optional_field<&PageMeasurement::type_size_pt>("typeSizePt"),
                         optional_field<&PageMeasurement::leading_pt>("leadingPt"),
                         optional_field<&PageMeasurement::measure_in>("measureIn"),
                         optional_field<&PageMeasurement::paragraph_indent_em>("paragraphIndentEm"),
                         j::field<&PageMeasurement::could_not_measure>("couldNotMeasure"));

// Answers the key's position in the ApparatusFile table, counted from 0: "version" gives 0,
// "indexMarks" 4 and "rights" 9. The match is exact, so "indexmarks" gives no value. A row
// inserted into the table shifts the numbers of those after it.
std::optional<std::size_t> apparatus_field_identifier(std::string_view key) {
  for (std::size_t i = 0; i < std::size(sorvel_json_fields_ApparatusFile); ++i)
    if (sorvel_json_fields_ApparatusFile[i].key == key) return i;
  return std::nullopt;
}

namespace {
// Both readers of the document find the root's fields through apparatus_field_identifier.
Result<std::size_t> apparatus_field_from_key(std::string_view key) {
  // Joins two ways of saying "unknown": callers of apparatus_field_identifier get an empty
  // optional, the engine gets kNoField.
  return apparatus_field_identifier(key).value_or(j::kNoField);
}
[[maybe_unused]] const bool kApparatusKeys =
    j::identify_fields_by(sorvel_json_record_info_ApparatusFile, apparatus_field_from_key);
}  // namespace

IndexSettings default_index_settings() { return IndexSettings{}; }

// The cursor form reads a mark in the midst of a larger text and is the one the document's reader
// uses through kIndexMarkReaders; the string_view form below is for a text that is one mark and
// nothing else.
Result<IndexMark> read_index_mark_json(j::TextCursor& text) { return j::read_text_at<IndexMark>(text); }
Result<IndexMark> read_index_mark_json(std::string_view text) {
  // Naming the TextCursor overload keeps this from handing itself to read_whole_text; both forms
  // thus read a mark by the same code.
  return j::read_whole_text<IndexMark, static_cast<Result<IndexMark> (*)(j::TextCursor&)>(&read_index_mark_json)>(
      text);
}
Result<IndexSettings> read_index_settings_json(j::TextCursor& text) {
  return j::read_text_at<IndexSettings>(text);
}
Result<IndexSettings> read_index_settings_json(std::string_view text) {
  return j::read_whole_text<IndexSettings, static_cast<Result<IndexSettings> (*)(j::TextCursor&)>(
                                               &read_index_settings_json)>(text);
}
j::Value index_mark_to_json_value(const IndexMark& mark) { return j::to_value(mark); }
j::Value index_settings_to_json_value(const IndexSettings& settings) { return j::to_value(settings); }

ApparatusFile default_apparatus() { return ApparatusFile{}; }

// The result keeps the version found in the text. Reading does not upgrade: carrying old
// permissions over into rights is a separate call to upgrade_apparatus_file.
Result<ApparatusFile> read_apparatus_json(std::string_view text) { return j::read_text<ApparatusFile>(text); }

std::string write_apparatus_json(const ApparatusFile& apparatus) { return j::write_pretty(apparatus); }

std::string write_apparatus_json_compact(const ApparatusFile& apparatus) {
  return j::write_compact(apparatus);
}

Result<ApparatusFile> read_apparatus_from_value(const j::Value& value) {
  return j::read_value<ApparatusFile>(value);
}

j::Value write_apparatus_value(const ApparatusFile& apparatus) {
  // Starts from the table's own output, then puts the results of the three dedicated writers over
  // it, so that a style, mark or settings object is the same here as when written alone.
  // insert_or_assign replaces the member already present and keeps the key order, so no key
  // appears twice. The value must be an object, as as_object asserts.
  j::Value value = j::to_value(apparatus);
  value.as_object().insert_or_assign("style", citation_style_to_json_value(apparatus.style));
  j::Array marks;
  marks.reserve(apparatus.index_marks.size());
  for (const IndexMark& mark : apparatus.index_marks) marks.push_back(index_mark_to_json_value(mark));
  value.as_object().insert_or_assign("indexMarks", j::Value(std::move(marks)));
  value.as_object().insert_or_assign("indexSettings", index_settings_to_json_value(apparatus.index_settings));
  return value;
}

// The number found is cast straight to the enumerator, which is right only while the word list and
// CitationStyle agree in order. An unknown name comes back as the lookup's own error.
Result<CitationStyle> citation_style_from_name(std::string_view name) {
  auto number = j::variant_number_of_name(sorvel_json_enum_info_CitationStyle, name);
  if (!number) return std::move(number).take_error();
  return static_cast<CitationStyle>(*number);
}

namespace {
// Every reader of a style, from the document's text or from a parsed value, in the name and in
// the one-key object form, matches its name with citation_style_from_name.
Result<std::size_t> style_number_of_name(std::string_view name) {
  // Because readers of a style come here for the name, citation_style_from_name has to search the
  // word list through variant_number_of_name; were it to use a CitationStyle reader instead, the
  // two would call each other without end.
  auto style = citation_style_from_name(name);
  if (!style) return std::move(style).take_error();
  return static_cast<std::size_t>(style.value());
}
[[maybe_unused]] const bool kStyleNames =
    j::identify_variants_by(sorvel_json_enum_info_CitationStyle, style_number_of_name);
}  // namespace

Result<CitationStyle> read_citation_style_json(j::TextCursor& text) {
  return j::read_text_at<CitationStyle>(text);
}

// For a text that holds a style alone; kRootStyleInfo uses the cursor form for the style inside a
// document.
Result<CitationStyle> read_citation_style_json(std::string_view text) {
  return j::read_whole_text<CitationStyle, static_cast<Result<CitationStyle> (*)(j::TextCursor&)>(
                                               &read_citation_style_json)>(text);
}

j::Value citation_style_to_json_value(CitationStyle style) { return j::to_value(style); }

std::string_view citation_style_name(CitationStyle style) {
  // The index is not checked, so `style` must be one of the declared enumerators. The word comes
  // from the constant list above and outlives the call.
  return sorvel_json_enum_words_CitationStyle[static_cast<std::size_t>(style)];
}

std::string_view source_kind_name(SourceKind kind) {
  return sorvel_json_enum_words_SourceKind[static_cast<std::size_t>(kind)];
}

namespace {

// Permission rows mark a missing detail by an empty text, grants by no value at all. Without this
// step an upgraded grant would claim, for instance, a territory that is given but blank.
std::optional<std::string> unless_empty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// Carries the permission rows of an older document over into rights grants, in place. The rows
// themselves stay, and new grants follow the existing ones in the order of the rows.
void upgrade_apparatus_file(ApparatusFile& apparatus) {
  // A document of the current version needs nothing, and one of a newer version must keep its
  // number: lowering it to kApparatusVersion would hide from check_apparatus_version_for_save that
  // the file is newer.
  if (apparatus.version >= kApparatusVersion) return;
  // Starts with the ids of the grants already there, so a row whose id is taken does not produce a
  // second grant or alter the first.
  std::set<std::string> granted;
  for (const RightsGrant& grant : apparatus.rights) granted.insert(grant.id);
  for (const PermissionRow& row : apparatus.permissions) {
    // insert answers false for an id already seen, in the grants or in an earlier row. With a
    // grant g1 and rows g1, p2, p2, one grant is added, p2, made from the first of its two rows.
    // Rows with an empty id count as equal too, so at most one of them is carried over.
    if (!granted.insert(row.id).second) continue;
    RightsGrant grant;
    grant.id = row.id;
    // Rows have no direction of their own, so each grant made from one gets this fixed word.
    // Details a row does not know, such as termStart, language or exclusive, are left as a new
    // RightsGrant has them.
    grant.direction = "inbound";
    grant.what = row.what;
    grant.status = row.status;
    // From here on the details pass through unless_empty because the grant holds them as
    // optionals; id, what and status above are copied as they are, even when empty.
    grant.counterparty = unless_empty(row.rights_holder);
    grant.section_id = unless_empty(row.section_id);
    grant.territory = unless_empty(row.territory);
    grant.format = unless_empty(row.formats);
    grant.term_end = unless_empty(row.expires);
    grant.cost = unless_empty(row.cost);
    grant.note = unless_empty(row.note);
    // Appending is possible inside the loop because it walks permissions, not rights; the
    // moved-from grant is made anew on the next pass.
    apparatus.rights.push_back(std::move(grant));
  }
  // Raised once the rows are carried over, which makes a second call return at once. As the rows
  // remain in permissions, a grant that is later deleted would otherwise be made from its row
  // again at the next upgrade.
  apparatus.version = kApparatusVersion;
}

// Decides by the number alone and opens no file: the caller passes the version of the file about
// to be replaced, not that of the document in memory.
Result<void> check_apparatus_version_for_save(std::uint32_t version_on_disk) {
  // An equal or older version may be replaced; a number even one above kApparatusVersion is
  // refused, since this release may not know every key of that file and would write it back
  // without them.
  if (version_on_disk <= kApparatusVersion) return {};
  return make_error(
      "The apparatus was not saved: apparatus.json was written by a newer release of Sorvel "
      "(format version " +
      std::to_string(version_on_disk) +
      "), and saving it here would drop what that release added. Update Sorvel to edit it.");
}

}  // namespace sorvel::model
