// Field tables of the small feature records read beside the design records.
#include "model/style/feature_records.hpp"

#include "json/field_identifiers.hpp"
#include "json/text.hpp"
#include "model/book/key_tables.hpp"
#include "model/style/readers/element_readers.hpp"
#include "model/style/readers/feature_record_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Each field is defaulted, so even {} reads as a draft; a caller that needs an id or a content
// file has to check for it.
SORVEL_JSON_RECORD_TABLE(DraftMeta, "DraftMeta", j::RecordOptions{},
                         j::field<&DraftMeta::id>("id", j::defaulted),
                         j::field<&DraftMeta::name>("name", j::defaulted),
                         j::field<&DraftMeta::created_at>("createdAt", j::defaulted),
                         j::field<&DraftMeta::updated_at>("updatedAt", j::defaulted),
                         j::field<&DraftMeta::word_count>("wordCount", j::defaulted),
                         j::field<&DraftMeta::content_file>("contentFile", j::defaulted));

// An empty object reads here too, and gives a state with default members.
SORVEL_JSON_RECORD_TABLE(DraftsState, "DraftsState", j::RecordOptions{},
                         j::field<&DraftsState::version>("version", j::defaulted),
                         j::field<&DraftsState::active_draft_id>("activeDraftId", j::defaulted),
                         j::field<&DraftsState::drafts>("drafts", j::defaulted));

// The order of the words must stay that of the SpellingPreference enumerators, because
// spelling_preference_from_word casts the word's number straight to the enum.
SORVEL_JSON_ENUM_WORDS(SpellingPreference, "auto", "uk", "us");

Result<SpellingPreference> spelling_preference_from_word(std::string_view word) {
  // Matching is exact against the word list above; a word outside it comes back as the error,
  // which is moved into this function's own result type.
  auto number = j::variant_number_of_name(sorvel_json_enum_info_SpellingPreference, word);
  if (!number) return std::move(number).take_error();
  return static_cast<SpellingPreference>(*number);
}

namespace {
// Turns the enumerator back into its number, the form identify_variants_by takes. Going through
// spelling_preference_from_word keeps the matching of words in one place.
Result<std::size_t> preference_number_of_word(std::string_view word) {
  auto preference = spelling_preference_from_word(word);
  if (!preference) return std::move(preference).take_error();
  return static_cast<std::size_t>(preference.value());
}
[[maybe_unused]] const bool kPreferenceWords =
    j::identify_variants_by(sorvel_json_enum_info_SpellingPreference, preference_number_of_word);
}  // namespace

// Both settings may be absent, so {} is a valid value.
SORVEL_JSON_RECORD_TABLE(ProofSweepSettings, "ProofSweepSettings", j::RecordOptions{},
                         j::field<&ProofSweepSettings::enabled_rules>("enabledRules", j::optional_defaulted),
                         j::field<&ProofSweepSettings::spelling_preference>("spellingPreference",
                                                                            j::defaulted));

// The record is called "Selection" in JSON messages, not by its C++ name; the type error in
// read_acceptance_selection_from_value uses the same word. Unknown keys are refused, so a misspelt
// key fails instead of being dropped.
SORVEL_JSON_RECORD_TABLE(BranchAcceptanceSelection, "Selection", j::refuse_unknown_keys(),
                         j::field<&BranchAcceptanceSelection::id>("id"),
                         j::field<&BranchAcceptanceSelection::resolve_conflict>("resolveConflict"));

namespace {
// Each reads by a copy of its record's description, which carries no named readers.
constexpr j::TypeOps kDraftMetaTable = j::type_ops_v<DraftMeta>;
constexpr j::TypeOps kProofSweepTable = j::type_ops_v<ProofSweepSettings>;
constexpr j::TypeOps kSelectionTable = j::type_ops_v<BranchAcceptanceSelection>;

// A draft of a parsed drafts list handed over: an object by its keys, an array by position.
Result<void> take_draft_meta_entry(j::Value& in, void* out) {
  // Anything but an object goes to the table, which reads an array by position and gives its own
  // error for other kinds. The test has to come before the move below, which empties `in`.
  if (!in.is_object()) return j::engine::take_value(kDraftMetaTable, out, in);
  auto read = read_draft_meta_from_value(std::move(in));
  if (!read) return std::move(read).take_error();
  *static_cast<DraftMeta*>(out) = std::move(read).value();
  return {};
}
// A chosen change left as it was: an object by its keys, an array by position.
Result<void> read_selection_entry(const j::Value& in, void* out) {
  // Same split as for drafts, but `in` is const here and stays whole for its owner.
  if (!in.is_object()) return j::engine::read_value(kSelectionTable, out, in, {});
  auto read = read_acceptance_selection_from_value(in);
  if (!read) return std::move(read).take_error();
  *static_cast<BranchAcceptanceSelection*>(out) = std::move(read).value();
  return {};
}
}  // namespace

// Consumes its argument: the value is moved into `held` before the check, so the caller's value is
// spent even when the read is refused.
Result<DraftMeta> read_draft_meta_from_value(j::Value&& object) {
  j::Value held = std::move(object);
  // Without this check an array would pass, since the table also knows the positional form.
  if (!held.is_object()) return make_error(j::invalid_type_message(held, "struct DraftMeta"));
  DraftMeta out;
  // Reads by the table copy. Going by type_ops_v<DraftMeta>, where take_draft_meta_entry is
  // registered, would lead back into this function. On failure the partly filled `out` is dropped
  // and only the error leaves.
  if (auto r = j::engine::take_value(kDraftMetaTable, &out, held); !r) return std::move(r).take_error();
  return out;
}
Result<ProofSweepSettings> read_proof_sweep_settings_from_value(const j::Value& object) {
  // Objects only: an array is refused here although the table could read it by position.
  if (!object.is_object()) return make_error(j::invalid_type_message(object, "struct ProofSweepSettings"));
  return j::read_value_as<ProofSweepSettings>(kProofSweepTable, object);
}
Result<BranchAcceptanceSelection> read_acceptance_selection_from_value(const j::Value& object) {
  // Callers holding an array must go through read_selection_entry, which sends it to the table
  // before reaching this check.
  if (!object.is_object()) return make_error(j::invalid_type_message(object, "struct Selection"));
  return j::read_value_as<BranchAcceptanceSelection>(kSelectionTable, object);
}

namespace {
// The first slot takes from a value handed over, the second reads a value left as it was, and the
// last reads JSON text. Drafts name a reader for the first way alone, selections for the second
// alone.
constexpr j::NamedReaders kDraftMetaReaders{&take_draft_meta_entry, nullptr, nullptr, nullptr};
constexpr j::NamedReaders kSelectionReaders{nullptr, &read_selection_entry, nullptr, nullptr};
// Registered on the types' own descriptions, not on private copies as for the catalogues below, so
// each list of drafts or selections that uses those descriptions meets these readers.
[[maybe_unused]] const bool kFeatureRecordReadersNamed[] = {
    j::read_through(j::type_ops_v<DraftMeta>, kDraftMetaReaders),
    j::read_through(j::type_ops_v<BranchAcceptanceSelection>, kSelectionReaders)};
}  // namespace

// A message without "at" reads as if the key were there with null.
SORVEL_JSON_RECORD_TABLE(ImportedCommentMessage, "ImportedCommentMessage", j::RecordOptions{},
                         j::field<&ImportedCommentMessage::author>("author"),
                         j::field<&ImportedCommentMessage::text>("text"),
                         j::field<&ImportedCommentMessage::at>("at", j::null_when_absent));

SORVEL_JSON_RECORD_TABLE(ImportedComment, "ImportedComment", j::RecordOptions{},
                         j::field<&ImportedComment::section_id>("sectionId"),
                         j::field<&ImportedComment::block_id>("blockId"),
                         j::field<&ImportedComment::quote>("quote"),
                         j::field<&ImportedComment::start>("start"), j::field<&ImportedComment::end>("end"),
                         j::field<&ImportedComment::resolved>("resolved"),
                         j::field<&ImportedComment::messages>("messages"));

// Numbers follow the table order: "sectionId" gives 0, "messages" gives 6, and a key that names no
// field gives 7, the field count.
std::size_t imported_comment_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_ImportedComment, key);
}
namespace {
// The 7 must equal the number of fields in the table above. With an eighth field added and the 7
// left as it is, that field's own number would be 7 and it would be skipped as an unknown key.
[[maybe_unused]] const bool kImportedCommentKeys = j::identify_fields_by(
    sorvel_json_record_info_ImportedComment, j::skip_other_key<&imported_comment_field_from_key, 7>);
}  // namespace

SORVEL_JSON_RECORD_TABLE(EditionRecordInput, "EditionRecordInput", j::RecordOptions{},
                         j::field<&EditionRecordInput::export_id>("exportId"),
                         j::field<&EditionRecordInput::at>("at"),
                         j::field<&EditionRecordInput::style_profile_id>("styleProfileId"),
                         j::field<&EditionRecordInput::style_profile_name>("styleProfileName"),
                         j::field<&EditionRecordInput::target>("target"),
                         j::field<&EditionRecordInput::engine_version>("engineVersion"));

// Does not check the kind of value: read_value chooses between keys and positions by what it is
// given, so this and visit_edition_record_input differ only in what callers pass them.
Result<EditionRecordInput> read_edition_record_input_from_value(const j::Value& object) {
  return j::read_value<EditionRecordInput>(object);
}
Result<EditionRecordInput> visit_edition_record_input(const j::Value& array) {
  return j::read_value<EditionRecordInput>(array);
}

namespace markdown_import {
// `targetId` and `kind` stand last and may be left out, so by position ["a.md", "skip"] has enough
// elements as far as the table goes; whether the action is one that exists is not checked here.
SORVEL_JSON_RECORD_TABLE(Choice, "Choice", j::refuse_unknown_keys(), j::field<&Choice::path>("path"),
                         j::field<&Choice::action>("action"),
                         j::field<&Choice::target_id>("targetId", j::optional_defaulted),
                         j::field<&Choice::kind>("kind", j::optional_defaulted));

// An unknown key is an error here, not a number past the last field as in
// imported_comment_field_from_key, because Choice refuses unknown keys.
Result<std::size_t> choice_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_Choice, key);
}
namespace {
[[maybe_unused]] const bool kChoiceKeys = j::identify_fields_by(sorvel_json_record_info_Choice, choice_field_from_key);
}  // namespace

Result<Choice> read_choice_from_value(const j::Value& object) { return j::read_value<Choice>(object); }
Result<Choice> visit_choice(const j::Value& array) { return j::read_value<Choice>(array); }

// Keeps the order of the elements and any duplicates; an empty array gives an empty list.
Result<std::vector<Choice>> read_choices_from_values(const j::Array& elements) {
  std::vector<Choice> choices;
  for (const j::Value& element : elements) {
    // The kind of each element picks the reader. The last arm is wrapped in Result<Choice> so that
    // the arms of the conditional share one type.
    Result<Choice> choice = element.is_object() ? read_choice_from_value(element)
                            : element.is_array()
                                ? visit_choice(element)
                                : Result<Choice>(make_error(j::invalid_type_message(element, "struct Choice")));
    // The first bad element ends the read and drops the choices gathered so far: for an array of a
    // valid object followed by 5, the caller gets only the type error for 5.
    if (!choice) return std::move(choice).take_error();
    choices.push_back(std::move(choice).value());
  }
  return choices;
}
}  // namespace markdown_import

SORVEL_JSON_RECORD_TABLE(CuratedFace, "CuratedFace", j::RecordOptions{},
                         j::field<&CuratedFace::token>("token"), j::field<&CuratedFace::file>("file"));

Result<CuratedFace> read_curated_face(j::TextPosition& at) { return j::read_text_at<CuratedFace>(at); }

namespace {
// The text reader is registered on this copy, while read_curated_face reads by the type's own
// description, so the two do not call each other in a loop.
constexpr j::TypeOps kCuratedFaceOps = j::type_ops_v<CuratedFace>;
// Stores a pointer to kCuratedFaceOps, which therefore has to be an object of static lifetime, as
// it is at namespace scope.
constexpr j::TypeOps kCuratedFacesOps = j::holder_ops<std::vector<CuratedFace>>(&kCuratedFaceOps);
constexpr j::NamedReaders kCuratedFaceReaders{nullptr, nullptr, nullptr,
                                              &j::text_reader<CuratedFace, &read_curated_face>};
[[maybe_unused]] const bool kCuratedFaceReaderNamed = j::read_through(kCuratedFaceOps, kCuratedFaceReaders);
}  // namespace

// `faces` is read by kCuratedFacesOps, which links the catalogue levels: the families list reads
// each family, whose faces list reads each face through read_curated_face.
SORVEL_JSON_RECORD_TABLE(CuratedFamily, "CuratedFamily", j::RecordOptions{},
                         j::field<&CuratedFamily::id>("id"), j::field<&CuratedFamily::family>("family"),
                         j::field<&CuratedFamily::category>("category"),
                         j::field<&CuratedFamily::faces>("faces", j::required, {}, &kCuratedFacesOps));

Result<CuratedFamily> read_curated_family(j::TextPosition& at) { return j::read_text_at<CuratedFamily>(at); }

namespace {
constexpr j::TypeOps kCuratedFamilyOps = j::type_ops_v<CuratedFamily>;
constexpr j::TypeOps kCuratedFamiliesOps = j::holder_ops<std::vector<CuratedFamily>>(&kCuratedFamilyOps);
// Only the text slot is filled, as the catalogue is read straight from JSON text.
constexpr j::NamedReaders kCuratedFamilyReaders{nullptr, nullptr, nullptr,
                                                &j::text_reader<CuratedFamily, &read_curated_family>};
[[maybe_unused]] const bool kCuratedFamilyReaderNamed =
    j::read_through(kCuratedFamilyOps, kCuratedFamilyReaders);
}  // namespace

Result<std::vector<CuratedFamily>> read_curated_families(std::string_view text) {
  std::vector<CuratedFamily> families;
  // Must go by kCuratedFamiliesOps and not by the vector's general description, since the named
  // readers for the list and its families hang on these objects. A failure anywhere discards the
  // families read before it.
  if (auto read = j::engine::read_text(kCuratedFamiliesOps, &families, text); !read)
    return std::move(read).take_error();
  return families;
}

SORVEL_JSON_RECORD_TABLE(GoogleFontEntry, "GoogleFontEntry", j::RecordOptions{},
                         j::field<&GoogleFontEntry::family>("family"),
                         j::field<&GoogleFontEntry::category>("category"),
                         j::field<&GoogleFontEntry::variants>("variants"));

SORVEL_JSON_NAMED_WRITERS(GoogleFontEntry, write_google_font_entry, write_google_font_entry,
                          write_google_font_entry)

Result<GoogleFontEntry> read_google_font_entry(j::TextPosition& at) {
  return j::read_text_at<GoogleFontEntry>(at);
}

namespace {
constexpr j::TypeOps kGoogleFontEntryOps = j::type_ops_v<GoogleFontEntry>;
// Same arrangement as for the curated families: a private element copy, a list description
// pointing at it, and a text reader registered on the copy.
constexpr j::TypeOps kGoogleFontEntriesOps =
    j::holder_ops<std::vector<GoogleFontEntry>>(&kGoogleFontEntryOps);
constexpr j::NamedReaders kGoogleFontEntryReaders{nullptr, nullptr, nullptr,
                                                  &j::text_reader<GoogleFontEntry, &read_google_font_entry>};
[[maybe_unused]] const bool kGoogleFontEntryReaderNamed =
    j::read_through(kGoogleFontEntryOps, kGoogleFontEntryReaders);
}  // namespace

Result<std::vector<GoogleFontEntry>> read_google_font_entries(std::string_view text) {
  std::vector<GoogleFontEntry> entries;
  // All or nothing, like read_curated_families: one malformed entry fails the whole list.
  if (auto read = j::engine::read_text(kGoogleFontEntriesOps, &entries, text); !read)
    return std::move(read).take_error();
  return entries;
}

// Key tables: each key's field number, or the field count for a key that names none, which
// every reader of the record skips with its value.
SORVEL_JSON_SKIPPING_KEY_TABLE(EditionRecordInput, edition_record_input_field_from_key);

namespace {
// The catalogues' lists read from text through their list readers.
[[maybe_unused]] const bool kCatalogueListReadersNamed[] = {
    j::read_through(kCuratedFamiliesOps, text_list_readers_v<CuratedFamily, &read_curated_families_text>),
    j::read_through(kCuratedFacesOps, text_list_readers_v<CuratedFace, &read_curated_faces_text>),
    j::read_through(kGoogleFontEntriesOps, text_list_readers_v<GoogleFontEntry, &read_google_font_entries_text>)};
}  // namespace

}  // namespace sorvel::model
