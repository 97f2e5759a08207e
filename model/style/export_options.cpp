// Field tables of the export command option records.
#include "model/style/export_options.hpp"

#include "json/error_texts.hpp"
#include "json/named_readers.hpp"
#include "json/table_forms.hpp"
#include "json/text.hpp"
#include "model/style/readers/feature_record_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "model/style/readers/repeated_keys.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Words pair with enumerators by position: "kindle_epub" is 0 and "arc_epub" is 6, so a new format
// must take the same place here and in the enum.
SORVEL_JSON_ENUM_WORDS(ReleaseFormat, "kindle_epub", "apple_epub", "kobo_epub", "generic_epub", "print_pdf",
                       "large_print_pdf", "arc_epub");
SORVEL_JSON_ENUM_WORDS(Retailer, "kdp", "d2d", "ingramspark");

Result<ReleaseFormat> read_release_format_item(const j::Value& item) { return j::read_value<ReleaseFormat>(item); }

namespace {
// A copy with an address of its own. The named reader is registered on it and not on
// type_ops_v<ReleaseFormat>, so that read_release_format_item, which reads by the type's own
// description, is not led back to itself.
constexpr j::TypeOps kReleaseFormatOps = j::type_ops_v<ReleaseFormat>;
constexpr j::TypeOps kReleaseFormatsOps = j::holder_ops<std::vector<ReleaseFormat>>(&kReleaseFormatOps);
// Exists for its initializer, which registers the reader while the program's statics are set up;
// nothing reads the bool afterwards.
[[maybe_unused]] const bool kReleaseFormatReaderNamed =
    j::read_through(kReleaseFormatOps, j::value_readers_v<ReleaseFormat, &read_release_format_item>);
}  // namespace

// The ops given to `formats` send each item through read_release_format_item; j::required and {}
// fill the argument places before them. An absent `watermark` leaves the preset without one.
SORVEL_JSON_RECORD_TABLE(ReleasePreset, "ReleasePreset", j::RecordOptions{},
                         j::field<&ReleasePreset::name>("name"),
                         j::field<&ReleasePreset::formats>("formats", j::required, {}, &kReleaseFormatsOps),
                         j::field<&ReleasePreset::watermark>("watermark", j::defaulted));

Result<ReleasePreset> visit_release_preset_object(const j::Value& object) {
  return j::read_object_form<ReleasePreset>(object, "struct ReleasePreset");
}
Result<ReleasePreset> read_release_preset_argument(const j::Value& value) {
  return j::object_or_positional<ReleasePreset, &visit_release_preset_object>(value);
}

SORVEL_JSON_RECORD_TABLE(DocxSceneOptions, "DocxSceneOptions", j::RecordOptions{},
                         j::field<&DocxSceneOptions::interpret_scene_pairs>("interpretScenePairs"),
                         j::field<&DocxSceneOptions::include_scene_titles>("includeSceneTitles"),
                         j::field<&DocxSceneOptions::scene_marker>("sceneMarker"));

// `note` alone may be left out: by position, ["Genre", "Novel", false] reads with an empty note.
SORVEL_JSON_RECORD_TABLE(BriefPdfField, "BriefPdfField", j::RecordOptions{},
                         j::field<&BriefPdfField::label>("label"), j::field<&BriefPdfField::value>("value"),
                         j::field<&BriefPdfField::decide>("decide"),
                         j::field<&BriefPdfField::note>("note", j::defaulted));

Result<BriefPdfField> read_brief_pdf_field_from_value(const j::Value& object) {
  return j::table_forms::keyed_form<BriefPdfField>(object);
}

SORVEL_JSON_RECORD_TABLE(BriefPdfSection, "BriefPdfSection", j::RecordOptions{},
                         j::field<&BriefPdfSection::title>("title"),
                         j::field<&BriefPdfSection::fields>("fields"));

Result<BriefPdfSection> read_brief_pdf_section_from_value(const j::Value& object) {
  return j::read_value<BriefPdfSection>(object);
}

namespace {
// Each section of a brief read from a parsed value: an object by its named reader, an array by
// the section's positional form.
constexpr j::TypeOps kBriefSectionOps = j::type_ops_v<BriefPdfSection>;
// Holds the address of kBriefSectionOps, so the reader registered on that copy just below serves
// the brief's `sections` list, not a section read on its own.
constexpr j::TypeOps kBriefSectionsOps = j::holder_ops<std::vector<BriefPdfSection>>(&kBriefSectionOps);
[[maybe_unused]] const bool kBriefSectionReaderNamed = j::read_through(
    kBriefSectionOps,
    j::value_readers_v<BriefPdfSection, &j::object_or_positional<BriefPdfSection, &read_brief_pdf_section_from_value>>);
}  // namespace

// `author_name` is defaulted but stands third. By key it may be left out; by position it must be
// given, or the sections array would land in its place.
SORVEL_JSON_RECORD_TABLE(BriefPdfPayload, "BriefPdfPayload", j::RecordOptions{},
                         j::field<&BriefPdfPayload::title>("title"),
                         j::field<&BriefPdfPayload::book_title>("book_title"),
                         j::field<&BriefPdfPayload::author_name>("author_name", j::defaulted),
                         j::field<&BriefPdfPayload::sections>("sections", j::required, {}, &kBriefSectionsOps),
                         j::field<&BriefPdfPayload::footer>("footer"),
                         j::field<&BriefPdfPayload::decide_marker>("decide_marker", j::defaulted));

Result<BriefPdfPayload> read_brief_pdf_payload_from_value(const j::Value& object) {
  // The table would also accept an array such as ["T", "B", "A", [], "F"], so the positional form
  // has to be turned away before the table sees it.
  if (!object.is_object())
    return make_error(j::invalid_type(j::describe_value(object), "struct BriefPdfPayload"));
  // A key named twice is refused by the tables; otherwise sections and fields go through
  // their own readers.
  j::ReadOptions options;
  // False for a brief without repeats, which keeps the named section and field readers in use.
  // Setting it to true for every brief would send them all through the plain tables.
  options.refuse_repeated_keys = repeats_a_key(object);
  return j::read_value<BriefPdfPayload>(object, options);
}

namespace {
// A brief's sections and their fields read through their list readers.
[[maybe_unused]] const bool kBriefListReadersNamed[] = {
    j::read_through(kBriefSectionsOps,
                    borrowed_list_readers_v<BriefPdfSection, &read_brief_pdf_sections_from_values>),
    j::read_through(j::type_ops_v<std::vector<BriefPdfField>>,
                    borrowed_list_readers_v<BriefPdfField, &read_brief_pdf_fields_from_values>)};
}  // namespace

}  // namespace sorvel::model
