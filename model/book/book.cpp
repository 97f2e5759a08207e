// Field tables of the book family, and the words of the enumerations.
#include "model/book/book.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record_entries.hpp"
#include "json/stored_document.hpp"
#include "json/table_forms.hpp"
#include "json/text.hpp"
#include "model/book/book_readers.hpp"
#include "model/book/key_tables.hpp"
#include "model/book/stored_outline.hpp"
#include "model/story/story_readers.hpp"
#include "model/book/pov_list_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "model/style/readers/element_readers.hpp"
#include "model/style/readers/export_settings_readers.hpp"
#include "model/book/contents_readers.hpp"
#include "model/book/box_set_book_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

using j::take_value_as;

// Never fails: anything but an array gives an empty list, and an element that its reader refuses
// is left out while the others keep their order. For an array of a good profile, the number 5 and
// another good profile, two profiles remain. Emptying the list first keeps earlier items from
// mixing with the new ones.
Result<void> read_shelf_style_profiles(const j::Value& in, ShelfStyleProfiles& out) {
  out.items.clear();
  if (!in.is_array()) return {};
  for (const auto& element : in.as_array()) {
    auto profile = read_shelf_style_profile_from_value(element);
    if (profile) out.items.push_back(std::move(profile).value());
  }
  return {};
}

// Writes just what the list holds, so a profile left out on reading does not come back: three
// elements read with one refused are written as two.
j::Value write_shelf_style_profiles(const ShelfStyleProfiles& in) {
  j::Array out;
  out.reserve(in.items.size());
  for (const auto& p : in.items) out.push_back(j::to_value(p));
  return out;
}

}  // namespace

// These tables give words but no enumerators, so a word belongs to its enumerator by position
// alone. Moving or inserting an enumerator means doing the same here, or a stored word would read
// as another value. The words are also the stored form: once one is changed, files that hold the
// old word no longer match it.
SORVEL_JSON_ENUM_WORDS(BoxSetNumbering, "perBook", "continuous");
SORVEL_JSON_ENUM_WORDS(StyleSheetSource, "ai", "author");
SORVEL_JSON_ENUM_WORDS(PaperType, "white", "cream", "groundwood", "premium_color");
SORVEL_JSON_ENUM_WORDS(PrintChannel, "kdp", "ingramspark");
SORVEL_JSON_ENUM_WORDS(ReimportFormat, "docx", "markdown", "rtf", "odt", "txt");
SORVEL_JSON_ENUM_WORDS(PrintBinding, "paperback", "hardback");
SORVEL_JSON_ENUM_WORDS(ReimportChapterStatus, "matched", "new");
SORVEL_JSON_ENUM_WORDS(PrintRiskVerdict, "clear", "findings");
SORVEL_JSON_ENUM_WORDS(CheckNotRunReason, "no-published-figure");
SORVEL_JSON_ENUM_WORDS(FindingSeverity, "error", "warning");
SORVEL_JSON_ENUM_WORDS(ShelfState, "current", "stale", "draft", "unreadable");
// The two companion records below leave `goose` out when they write; on reading it is accepted
// like the other words.
SORVEL_JSON_ENUM_WORDS(CompanionCharacter, "goose", "dragon", "unicorn", "bookworm", "penguin", "cat");

// An CompanionCharacter taken out of a parsed value: the word, then the value beside it in a one-key object,
// which must be absent or null.
Result<std::size_t> companion_character_from_value(std::string_view name, const j::Value* beside) {
  // A name outside the table fails here, before the value beside it is looked at, so the error is
  // about the unknown word and not about its value.
  auto position = j::variant_number_of_name(sorvel_json_enum_info_CompanionCharacter, name);
  if (!position) return position;
  // For a bare "cat" nothing stands beside the name and the pointer is null. An object with "cat"
  // set to null passes too, while one with "cat" set to 1 fails with an invalid-type message that
  // names "unit" as what was expected.
  if (beside != nullptr && !beside->is_null()) return make_error(j::invalid_type_message(*beside, "unit"));
  return position;
}
namespace {
// A constant of this form exists for its initialiser, which registers the function with the
// description as a side effect. Nothing reads the bool afterwards, hence the attribute. Removing
// the constant as unused would silently undo the registration.
[[maybe_unused]] const bool kCompanionCharacterValues =
    j::read_variant_values_by(sorvel_json_enum_info_CompanionCharacter, &companion_character_from_value);
}  // namespace
SORVEL_JSON_NAMED_READERS(j::type_ops_v<CompanionCharacter>, CompanionCharacter,
                          deserialize_companion_character_value, read_companion_character_json)
namespace portable {
// Placed inside `portable` because the enumeration lives there and the macro is given its
// unqualified name.
SORVEL_JSON_ENUM_WORDS(Format, "markdown", "rtf");
}

// `titleFromImport` is the one field marked as defaulted, so a manifest without that key still
// reads and takes the default. A new field needs the same mark if manifests written before it are
// to stay readable.
SORVEL_JSON_RECORD_TABLE(
    ProjectManifest, "ProjectManifest", j::RecordOptions{}, j::field<&ProjectManifest::version>("version"),
    j::field<&ProjectManifest::project_id>("projectId"), j::field<&ProjectManifest::name>("name"),
    j::field<&ProjectManifest::title_from_import>("titleFromImport", j::defaulted),
    j::field<&ProjectManifest::created_at>("createdAt"), j::field<&ProjectManifest::updated_at>("updatedAt"),
    j::field<&ProjectManifest::book_file>("bookFile"), j::field<&ProjectManifest::styles_file>("stylesFile"),
    j::field<&ProjectManifest::assets_dir>("assetsDir"),
    j::field<&ProjectManifest::exports_dir>("exportsDir"));

SORVEL_JSON_RECORD_TABLE(StoreLink, "StoreLink", j::RecordOptions{},
                         j::field<&StoreLink::platform>("platform"), j::field<&StoreLink::url>("url"));

namespace {
// Each element of a `storeLinks` list read from text goes through the link reader.
constexpr j::TypeOps kStoreLinkOps = j::type_ops_v<StoreLink>;
// Descriptions are chained by address: the optional points to the list, and the list to the link.
// A reader registered on kStoreLinkOps is therefore reached from each field that names one of
// these holders, both in the book's metadata and in the also-by entries. The objects must be at
// namespace scope, so that their addresses stay valid and can be used in constants.
constexpr j::TypeOps kStoreLinkListOps = j::holder_ops<std::vector<StoreLink>>(&kStoreLinkOps);
constexpr j::TypeOps kOptionalStoreLinksOps =
    j::holder_ops<std::optional<std::vector<StoreLink>>>(&kStoreLinkListOps);
}  // namespace
SORVEL_JSON_NAMED_TEXT_READER(kStoreLinkOps, StoreLink, read_store_link_2)

SORVEL_JSON_RECORD_TABLE(SeriesMetadata, "SeriesMetadata", j::RecordOptions{},
                         j::field<&SeriesMetadata::name>("name"),
                         j::field<&SeriesMetadata::position>("position"),
                         j::field<&SeriesMetadata::total_books>("totalBooks"));

SORVEL_JSON_RECORD_TABLE(EditionIsbns, "EditionIsbns", j::RecordOptions{},
                         j::field<&EditionIsbns::ebook>("ebook"),
                         j::field<&EditionIsbns::paperback>("paperback"),
                         j::field<&EditionIsbns::hardcover>("hardcover"),
                         j::field<&EditionIsbns::large_print>("largePrint"));

namespace {
// The book's `editionIsbns` goes through the ISBN readers, from text and from a parsed value;
// null is the holder's, and means none.
constexpr j::TypeOps kEditionIsbnsOps = j::type_ops_v<EditionIsbns>;
// The holder points to kEditionIsbnsOps, a copy of the type's shared description. Readers named on
// the copy act for the fields that use this holder, and leave other uses of the type as they were.
constexpr j::TypeOps kOptionalEditionIsbnsOps = j::holder_ops<std::optional<EditionIsbns>>(&kEditionIsbnsOps);
}  // namespace
// The value reader is named first and the text reader second, the order that the other uses of
// this macro follow.
SORVEL_JSON_NAMED_READERS(kEditionIsbnsOps, EditionIsbns, read_edition_isbns_from_value, read_edition_isbns)

SORVEL_JSON_RECORD_TABLE(SprayedEdges, "SprayedEdges", j::RecordOptions{},
                         j::field<&SprayedEdges::color>("color"),
                         j::field<&SprayedEdges::asset_id>("assetId"),
                         j::field<&SprayedEdges::sides>("sides"));

namespace {
// The metadata's `sprayedEdges` read from text goes through the edges reader; null is the holder's.
constexpr j::TypeOps kSprayedEdgesOps = j::type_ops_v<SprayedEdges>;
// Used by the metadata field `sprayedEdges`. Readers are attached at both levels: one for the
// edges themselves on the inner description, and one that also deals with null on this holder.
constexpr j::TypeOps kOptionalSprayedEdgesOps = j::holder_ops<std::optional<SprayedEdges>>(&kSprayedEdgesOps);
}  // namespace
// Names the text road only; edges taken from a parsed value still go by the field table.
SORVEL_JSON_NAMED_TEXT_READER(kSprayedEdgesOps, SprayedEdges, read_sprayed_edges)

Result<std::optional<SprayedEdges>> read_optional_sprayed_edges(j::TextPosition& at) {
  // Null gives an empty optional and success; anything else goes to read_sprayed_edges, whose
  // error is passed on.
  return j::read_optional_text<SprayedEdges, &read_sprayed_edges>(at);
}
namespace {
// Registered on the optional's description and not on the edges', so that the reader sees the null
// itself.
[[maybe_unused]] const bool kOptionalSprayedEdgesReaderNamed = j::read_through(
    kOptionalSprayedEdgesOps, j::text_readers_v<std::optional<SprayedEdges>, &read_optional_sprayed_edges>);
}  // namespace

// Unlike the records around it, this one refuses unknown keys: a key outside these four is an
// error and is not skipped. A branch identity with an extra key therefore fails as a whole, so
// adding a field here makes newly written files unreadable to a program that knows only the four.
SORVEL_JSON_RECORD_TABLE(ExperimentalBranch, "ExperimentalBranch", j::refuse_unknown_keys(),
                         j::field<&ExperimentalBranch::id>("id"), j::field<&ExperimentalBranch::name>("name"),
                         j::field<&ExperimentalBranch::base_book_id>("baseBookId"),
                         j::field<&ExperimentalBranch::base_world_id>("baseWorldId"));

// Returns a Result and not a plain number, because for this record a key that names no field is an
// error. book_field_from_key can return a plain number, since it has one that stands for any other
// key.
Result<std::size_t> experimental_branch_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_ExperimentalBranch, key);
}
namespace {
[[maybe_unused]] const bool kExperimentalBranchKeys =
    j::identify_fields_by(sorvel_json_record_info_ExperimentalBranch, experimental_branch_field_from_key);
}  // namespace

// Objects take the named reader. Anything else goes to the general one, which reads the positional
// array form or reports the wrong type. Both roads read by the type's shared description, while
// this function is registered on the copy kExperimentalBranchEntry, so the call does not come back
// here.
Result<ExperimentalBranch> deserialize_experimental_branch_value(const j::Value& value) {
  if (value.is_object()) return read_experimental_branch_from_value(value);
  return j::read_value<ExperimentalBranch>(value);
}
Result<ExperimentalBranch> read_experimental_branch_from_value(const j::Value& object) {
  return j::read_value<ExperimentalBranch>(object);
}

// The identity inside a book's metadata and a branch snapshot is read through its entry.
constexpr j::TypeOps kExperimentalBranchEntry = j::type_ops_v<ExperimentalBranch>;
// Shared by the full BookMetadata and the reduced Metadata below, so a branch identity is judged
// by the same strict rules in both.
constexpr j::TypeOps kOptionalExperimentalBranchOps =
    j::holder_ops<std::optional<ExperimentalBranch>>(&kExperimentalBranchEntry);
namespace {
// Covers parsed values only; from text, the identity is read by its field table.
[[maybe_unused]] const bool kExperimentalBranchEntryNamed = j::read_through(
    kExperimentalBranchEntry, j::value_readers_v<ExperimentalBranch, &deserialize_experimental_branch_value>);
}  // namespace

// A field's place in this table is also its place in the positional form that visit_book_metadata
// accepts, so moving a line changes which array element fills which field. New fields should be
// marked as optional or defaulted, as the first four are, or books saved without them stop
// opening. The fields that name a description of their own do so to reach the readers registered
// on it; without that argument they would be read by the type's shared description.
SORVEL_JSON_RECORD_TABLE(
    BookMetadata, "BookMetadata", j::RecordOptions{},
    j::field<&BookMetadata::quotation_style>("quotationStyle", j::optional_defaulted),
    j::field<&BookMetadata::writing_direction>("writingDirection", j::optional_defaulted),
    j::field<&BookMetadata::world_companion>("worldCompanion", j::optional_defaulted),
    j::field<&BookMetadata::experimental_branch>("experimentalBranch", j::optional_defaulted, {},
                                                &kOptionalExperimentalBranchOps),
    j::field<&BookMetadata::title>("title"), j::field<&BookMetadata::subtitle>("subtitle"),
    j::field<&BookMetadata::author_name>("authorName"), j::field<&BookMetadata::contributors>("contributors"),
    j::field<&BookMetadata::language>("language"), j::field<&BookMetadata::description>("description"),
    j::field<&BookMetadata::isbn>("isbn"),
    j::field<&BookMetadata::edition_isbns>("editionIsbns", j::optional, {}, &kOptionalEditionIsbnsOps),
    j::field<&BookMetadata::print_isbn_on_copyright_page>("printIsbnOnCopyrightPage"),
    j::field<&BookMetadata::keywords>("keywords"), j::field<&BookMetadata::publisher>("publisher"),
    j::field<&BookMetadata::publication_year>("publicationYear"), j::field<&BookMetadata::edition>("edition"),
    j::field<&BookMetadata::series>("series"), j::field<&BookMetadata::store_links>("storeLinks", j::optional, {}, &kOptionalStoreLinksOps),
    j::field<&BookMetadata::cover_image_asset_id>("coverImageAssetId"),
    j::field<&BookMetadata::back_cover_image_asset_id>("backCoverImageAssetId"),
    j::field<&BookMetadata::spine_image_asset_id>("spineImageAssetId"),
    j::field<&BookMetadata::spine_color>("spineColor"),
    j::field<&BookMetadata::sprayed_edges>("sprayedEdges", j::optional, {}, &kOptionalSprayedEdgesOps));

namespace {
// A book's and a box-set book's sections are written one by one through `write_section`.
constexpr j::TypeOps kSectionOps = j::type_ops_v<Section>;
constexpr j::TypeOps kSectionListOps = j::holder_ops<std::vector<Section>>(&kSectionOps);
// write_section is a set of overloads, and its bare name cannot be passed where the type is still
// to be deduced. Each constant spells out one signature and so picks one overload: text with a
// depth, text without one, and a value.
constexpr void (*kSectionPretty)(const Section&, std::string&, int) = &write_section;
constexpr void (*kSectionCompact)(const Section&, std::string&) = &write_section;
constexpr j::Value (*kSectionValue)(const Section&) = &write_section;
// Registered on the element's description, which the list above points to, so the writers act for
// each section of a list and the list keeps writing its own brackets and commas.
[[maybe_unused]] const bool kSectionWriters = j::write_through(
    kSectionOps, j::named_writers_v<Section, kSectionCompact, kSectionPretty, kSectionValue>);
// ... and read one by one through `read_section`, from text and from a parsed value.
constexpr Result<Section> (*kSectionFromText)(j::TextPosition&) = &read_section;
// The same overload selection as for the writers: a text position, a value that is lent, and a
// value that is given away.
constexpr Result<Section> (*kSectionFromValue)(const j::Value&) = &read_section;
// Takes the value by rvalue reference, so it may move strings and lists out of it. The caller must
// treat the value as used up afterwards, even if reading failed.
constexpr Result<Section> (*kSectionTaken)(j::Value&&) = &read_section;
// The slots are, in order, a value given away, a value lent, one left empty, and text. The same
// order holds for the other NamedReaders below, where a null slot means that no reader is named
// for that road.
constexpr j::NamedReaders kSectionReaders{&j::owned_reader<Section, kSectionTaken>,
                                          &j::borrowed_reader<Section, kSectionFromValue>, nullptr,
                                          &j::text_reader<Section, kSectionFromText>};
[[maybe_unused]] const bool kSectionReadersNamed = j::read_through(kSectionOps, kSectionReaders);
}  // namespace

// Naming kSectionListOps makes the sections of a box-set book pass through the same section
// readers and writers as those of the book itself.
SORVEL_JSON_RECORD_TABLE(BoxSetBook, "BoxSetBook", j::RecordOptions{}, j::field<&BoxSetBook::id>("id"),
                         j::field<&BoxSetBook::title>("title"),
                         j::field<&BoxSetBook::author_name>("authorName"),
                         j::field<&BoxSetBook::source_project_path>("sourceProjectPath"),
                         j::field<&BoxSetBook::sections>("sections", j::required, {}, &kSectionListOps));

// The book's box-set fields, which may be null: from text each goes through its reader, null
// included, and each listed book through the book's reader; `boxSetNumbering` from a parsed
// value too.
namespace {
constexpr j::TypeOps kBoxSetBookOps = j::type_ops_v<BoxSetBook>;
// The three levels serve different callers: read_optional_box_set_books enters at the list once it
// has ruled out null, the field in the Book table enters at the optional, and both end at the
// element, where read_box_set_book is registered.
constexpr j::TypeOps kBoxSetBookListOps = j::holder_ops<std::vector<BoxSetBook>>(&kBoxSetBookOps);
constexpr j::TypeOps kOptionalBoxSetBooksOps =
    j::holder_ops<std::optional<std::vector<BoxSetBook>>>(&kBoxSetBookListOps);
// Describes the optional as a whole instead of wrapping an inner description, because the two
// numbering readers handle null themselves.
constexpr j::TypeOps kOptionalBoxSetNumberingOps = j::type_ops_v<std::optional<BoxSetNumbering>>;
}  // namespace

// Reads by the shared description of BoxSetBook. The function is registered on the copy
// kBoxSetBookOps; reading by that copy here would call it again without end.
Result<BoxSetBook> read_box_set_book(j::TextPosition& at) { return j::read_text_at<BoxSetBook>(at); }
Result<std::optional<std::vector<BoxSetBook>>> read_optional_box_set_books(j::TextPosition& at) {
  using Books = std::optional<std::vector<BoxSetBook>>;
  // In JSON only `null` can begin with the letter n, so one byte is enough to choose the road. The
  // byte is only looked at, and the general reader then checks the whole word, so a broken "nul"
  // still fails there.
  if (j::peek_text_byte(at) == 'n') return j::read_text_at<Books>(at);
  std::vector<BoxSetBook> books;
  // The list goes through kBoxSetBookListOps, so each element reaches read_box_set_book. The first
  // failing book ends the reading, and its error is returned in place of a partly filled list.
  if (auto r = j::read_text_at(kBoxSetBookListOps, &books, at); !r) return std::move(r).take_error();
  return Books(std::move(books));
}
Result<BoxSetNumbering> read_box_set_numbering(j::TextPosition& at) {
  return j::read_text_at<BoxSetNumbering>(at);
}
// Null gives an empty optional; any other text must be one of the two numbering words, or the
// reading fails.
Result<std::optional<BoxSetNumbering>> read_optional_box_set_numbering(j::TextPosition& at) {
  return j::read_optional_text<BoxSetNumbering, &read_box_set_numbering>(at);
}
// The twin of the text reader for a parsed value. Null succeeds with none, "perBook" gives that
// numbering, and a number or an unknown word returns the word reader's error instead of being
// taken for none.
Result<std::optional<BoxSetNumbering>> read_optional_box_set_numbering_from_value(const j::Value& value) {
  if (value.is_null()) return std::optional<BoxSetNumbering>{};
  auto numbering = j::read_value<BoxSetNumbering>(value);
  if (!numbering) return std::move(numbering).take_error();
  return std::optional<BoxSetNumbering>(numbering.value());
}

namespace {
// Read by a copy of the field's description: null is none, each listed book taken by its entry.
constexpr j::TypeOps kOptionalBoxSetBooksTaken =
    j::holder_ops<std::optional<std::vector<BoxSetBook>>>(&kBoxSetBookListOps);
}  // namespace
// Uses the separate copy kOptionalBoxSetBooksTaken because this function is registered on
// kOptionalBoxSetBooksOps; going through that one would lead straight back here. Both point to the
// same list description, so the listed books are read alike.
Result<std::optional<std::vector<BoxSetBook>>> read_box_set_books_from_value(j::Value&& value) {
  return take_value_as<std::optional<std::vector<BoxSetBook>>>(kOptionalBoxSetBooksTaken, std::move(value));
}
namespace {
// The value handed over goes to the reader above; the other roads stay as registered before.
constexpr j::NamedReaders kBoxSetBooksTakenReaders{
    &j::owned_reader<std::optional<std::vector<BoxSetBook>>, &read_box_set_books_from_value>, nullptr,
    nullptr, nullptr};
}  // namespace

namespace {
// Elements of a braced list are evaluated from left to right, so the registrations run in the
// order written. kOptionalBoxSetBooksOps appears twice on purpose: the first entry names its text
// road, and the last adds the road for a value given away.
[[maybe_unused]] const bool kBoxSetReadersNamed[] = {
    j::read_through(kBoxSetBookOps, j::text_readers_v<BoxSetBook, &read_box_set_book>),
    j::read_through(kOptionalBoxSetBooksOps,
                    j::text_readers_v<std::optional<std::vector<BoxSetBook>>, &read_optional_box_set_books>),
    j::read_through(kOptionalBoxSetNumberingOps,
                    j::value_and_text_readers_v<std::optional<BoxSetNumbering>,
                                                &read_optional_box_set_numbering_from_value,
                                                &read_optional_box_set_numbering>),
    j::read_through(kOptionalBoxSetBooksOps, kBoxSetBooksTakenReaders)};
}  // namespace

// `offeredAt` may be absent, so goals stored without it still read; the other fields carry no such
// mark.
SORVEL_JSON_RECORD_TABLE(BookGoal, "BookGoal", j::RecordOptions{}, j::field<&BookGoal::id>("id"),
                         j::field<&BookGoal::name>("name"), j::field<&BookGoal::start>("start"),
                         j::field<&BookGoal::end>("end"), j::field<&BookGoal::target_words>("targetWords"),
                         j::field<&BookGoal::offered_at>("offeredAt", j::optional_defaulted));

namespace {
// An identity's look goes through the look readers; null is the holder's, and means none.
constexpr j::TypeOps kIdentityPresentationOps = j::type_ops_v<StoryBlockPresentation>;
constexpr j::TypeOps kOptionalIdentityPresentationOps =
    j::holder_ops<std::optional<StoryBlockPresentation>>(&kIdentityPresentationOps);
// The road for a value given away and the one for a value lent use different functions, because
// the first may move the contents out while the second has to leave the value intact.
constexpr j::NamedReaders kIdentityPresentationReaders{
    &j::owned_reader<StoryBlockPresentation, &deserialize_story_block_presentation_value>,
    &j::borrowed_reader<StoryBlockPresentation, &read_story_block_presentation_from_value_2>, nullptr,
    &j::text_reader<StoryBlockPresentation, &read_story_block_presentation>};
[[maybe_unused]] const bool kIdentityPresentationReadersNamed =
    j::read_through(kIdentityPresentationOps, kIdentityPresentationReaders);
// Writers are registered on the same copy as the readers, so a look inside an identity is both
// written and read through the functions of the story block's own look.
[[maybe_unused]] const bool kIdentityPresentationWritersNamed = SORVEL_JSON_WRITE_THROUGH(
    kIdentityPresentationOps, StoryBlockPresentation, write_story_block_presentation,
    write_story_block_presentation, write_story_block_presentation);
}  // namespace

// Apart from `id` and `name`, each field may be absent, so an identity with just these two reads
// well. `presentation` names its own holder and so reaches the look readers registered above.
SORVEL_JSON_RECORD_TABLE(
    BookBlockIdentity, "BookBlockIdentity", j::RecordOptions{}, j::field<&BookBlockIdentity::id>("id"),
    j::field<&BookBlockIdentity::name>("name"),
    j::field<&BookBlockIdentity::world_entity_id>("worldEntityId", j::optional_defaulted),
    j::field<&BookBlockIdentity::handle>("handle", j::optional_defaulted),
    j::field<&BookBlockIdentity::avatar_asset_id>("avatarAssetId", j::optional_defaulted),
    j::field<&BookBlockIdentity::signature_asset_id>("signatureAssetId", j::optional_defaulted),
    j::field<&BookBlockIdentity::presentation>("presentation", j::optional_defaulted, {},
                                               &kOptionalIdentityPresentationOps));

// `storeLinks` uses the same holder as the metadata's field of that name, so read_store_link_2
// reads the links in both places.
SORVEL_JSON_RECORD_TABLE(AlsoByEntry, "AlsoByEntry", j::RecordOptions{},
                         j::field<&AlsoByEntry::title>("title"), j::field<&AlsoByEntry::series>("series"),
                         j::field<&AlsoByEntry::store_links>("storeLinks", j::optional, {},
                                                             &kOptionalStoreLinksOps));

// English words for the five labels other than chapter and part. Changing one affects what a
// reader of a default sees, not labels already stored in a book.
std::string default_volume_label() { return "Volume"; }
std::string default_prologue_label() { return "Prologue"; }
std::string default_epilogue_label() { return "Epilogue"; }
std::string default_foreword_label() { return "Foreword"; }
std::string default_afterword_label() { return "Afterword"; }

// All labels are defaulted, so a record that holds only `chapterLabel` reads and the remaining six
// keep their defaults. An empty record is valid as well.
SORVEL_JSON_RECORD_TABLE(TerminologySettings, "TerminologySettings", j::RecordOptions{},
                         j::field<&TerminologySettings::chapter_label>("chapterLabel", j::defaulted),
                         j::field<&TerminologySettings::part_label>("partLabel", j::defaulted),
                         j::field<&TerminologySettings::volume_label>("volumeLabel", j::defaulted),
                         j::field<&TerminologySettings::prologue_label>("prologueLabel", j::defaulted),
                         j::field<&TerminologySettings::epilogue_label>("epilogueLabel", j::defaulted),
                         j::field<&TerminologySettings::foreword_label>("forewordLabel", j::defaulted),
                         j::field<&TerminologySettings::afterword_label>("afterwordLabel", j::defaulted));

// `pageTemplate` and `numberContentsPages` may be absent. The other fields carry no such mark, so
// they should not be left out of a record built by hand.
SORVEL_JSON_RECORD_TABLE(TocSettings, "TocSettings", j::RecordOptions{},
                         j::field<&TocSettings::include_subheadings>("includeSubheadings"),
                         j::field<&TocSettings::subheading_levels>("subheadingLevels"),
                         j::field<&TocSettings::show_part_subtitles>("showPartSubtitles"),
                         j::field<&TocSettings::show_chapter_subtitles>("showChapterSubtitles"),
                         j::field<&TocSettings::excluded_section_ids>("excludedSectionIds"),
                         j::field<&TocSettings::roman_numerals_front_matter>("romanNumeralsFrontMatter"),
                         j::field<&TocSettings::page_template>("pageTemplate", j::optional_defaulted),
                         j::field<&TocSettings::number_contents_pages>("numberContentsPages",
                                                                       j::optional_defaulted));

namespace {
// The book's `tocSettings` goes through the contents readers, from text and from a parsed value;
// null is the holder's, and means none.
constexpr j::TypeOps kTocSettingsOps = j::type_ops_v<TocSettings>;
// The contents readers are registered on the inner description, so they are never given the null
// of a book without contents settings.
constexpr j::TypeOps kOptionalTocSettingsOps = j::holder_ops<std::optional<TocSettings>>(&kTocSettingsOps);
}  // namespace
SORVEL_JSON_NAMED_TEXT_READER(kTocSettingsOps, TocSettings, read_toc_settings)

Result<TocSettings> read_toc_settings_from_value(const j::Value& value) {
  // An object goes to the named reader. All else goes to the table reader, which takes the
  // positional array and reports any other kind as a wrong type, so this function needs no error
  // of its own.
  if (value.is_object()) return read_toc_settings_from_value_2(value);
  return read_toc_settings_by_table(value);
}
namespace {
// A second registration on the description that the macro above gave a text reader. The two fill
// different roads, so neither displaces the other.
[[maybe_unused]] const bool kTocSettingsValueReaders = j::read_through(
    kTocSettingsOps, j::value_readers_v<TocSettings, &read_toc_settings_from_value>);
}  // namespace

// `designId` may be absent, which leaves a point of view without a design of its own.
SORVEL_JSON_RECORD_TABLE(ChapterDesignPov, "ChapterDesignPov", j::RecordOptions{},
                         j::field<&ChapterDesignPov::id>("id"), j::field<&ChapterDesignPov::name>("name"),
                         j::field<&ChapterDesignPov::design_id>("designId", j::optional_defaulted));

namespace {
// The book's records read from a parsed value go through their named readers; the holders keep
// their own rules (a list, an optional's null).
constexpr j::TypeOps kGoalOps = j::type_ops_v<BookGoal>;
// Each pair below is an element and its list or optional. The Book table names the holder, while
// most readers are registered on the element, so a list goes on reading its own brackets and
// passes each element to the named function.
constexpr j::TypeOps kGoalsOps = j::holder_ops<std::vector<BookGoal>>(&kGoalOps);
constexpr j::TypeOps kIdentityOps = j::type_ops_v<BookBlockIdentity>;
constexpr j::TypeOps kIdentitiesOps = j::holder_ops<std::vector<BookBlockIdentity>>(&kIdentityOps);
constexpr j::TypeOps kTerminologyOps = j::type_ops_v<TerminologySettings>;
constexpr j::TypeOps kOptionalTerminologyOps =
    j::holder_ops<std::optional<TerminologySettings>>(&kTerminologyOps);
constexpr j::TypeOps kPovOps = j::type_ops_v<ChapterDesignPov>;
constexpr j::TypeOps kPovsOps = j::holder_ops<std::vector<ChapterDesignPov>>(&kPovOps);
constexpr j::TypeOps kRunOps = j::type_ops_v<TextRun>;
// Used by the `runs` of a companion pickup further down, which makes its text runs pass through
// read_text_run_from_value when they come from a parsed value.
constexpr j::TypeOps kRunsOps = j::holder_ops<std::vector<TextRun>>(&kRunOps);
constexpr j::TypeOps kAssetOps = j::type_ops_v<ImageAsset>;
constexpr j::TypeOps kAssetsOps = j::holder_ops<std::vector<ImageAsset>>(&kAssetOps);
// The image description is registered in two steps, once for parsed values and once for text. Each
// call fills its own road, so both are needed.
[[maybe_unused]] const bool kBookRecordReadersNamed[] = {
    j::read_through(kRunOps, j::value_readers_v<TextRun, &read_text_run_from_value>),
    j::read_through(kAssetOps, j::value_readers_v<ImageAsset, &read_image_asset_from_value_2>),
    j::read_through(kAssetOps, j::text_readers_v<ImageAsset, &read_image_asset>)};
// An identity handed over is read by the consuming reader; registered first, so the value
// readers below fill only the borrowing road.
constexpr j::TypeOps kIdentityTaken = j::type_ops_v<BookBlockIdentity>;
constexpr j::NamedReaders kIdentityTakenReaders{
    &j::owned_reader<BookBlockIdentity, &read_book_block_identity_from_value_2>, nullptr, nullptr, nullptr};
[[maybe_unused]] const bool kIdentityTakenNamed = j::read_through(kIdentityOps, kIdentityTakenReaders);
}  // namespace
Result<BookBlockIdentity> read_book_block_identity_from_value_2(j::Value&& value) {
  // Reads by kIdentityTaken, a copy on which nothing is registered. kIdentityOps would send the
  // value back to this function, since it is registered there for values given away.
  return take_value_as<BookBlockIdentity>(kIdentityTaken, std::move(value));
}
// From here on these descriptions have named readers. The macros stand after the Ops constants
// they name, and the Book table further down then refers to the holders built on them.
SORVEL_JSON_NAMED_READERS(kGoalOps, BookGoal, read_book_goal_from_value, read_book_goal)
SORVEL_JSON_NAMED_READERS(kIdentityOps, BookBlockIdentity, read_book_block_identity_from_value,
                          read_book_block_identity)
SORVEL_JSON_NAMED_VALUE_READER(kTerminologyOps, TerminologySettings, read_terminology_settings_from_value_2)
SORVEL_JSON_NAMED_READERS(kPovOps, ChapterDesignPov, read_chapter_design_pov_from_value,
                          read_chapter_design_pov)

SORVEL_JSON_RECORD_TABLE(
    CompanionPickup, "CompanionPickup", j::RecordOptions{},
    j::field<&CompanionPickup::character>("character", j::defaulted,
                                          j::omit_when_word(CompanionCharacter::goose)),
    j::field<&CompanionPickup::chapter_id>("chapterId"), j::field<&CompanionPickup::node_id>("nodeId"),
    j::field<&CompanionPickup::item>("item", j::optional_defaulted, {}, &j::optional_usize_ops),
    j::field<&CompanionPickup::offset>("offset", j::required, {}, &j::usize_ops),
    j::field<&CompanionPickup::before>("before"), j::field<&CompanionPickup::after>("after"),
    j::field<&CompanionPickup::runs>("runs", j::required, {}, &kRunsOps),
    j::field<&CompanionPickup::width_em>("widthEm"));

// Omitting and defaulting work as a pair. `character` is left out when it is goose, so the default
// for an absent key has to stay goose, or a saved goose would come back as another character. In
// the same way an empty `pickups` is not written, and its absence reads as an empty list.
SORVEL_JSON_RECORD_TABLE(
    WritingCompanionPreferences, "WritingCompanionPreferences", j::RecordOptions{},
    j::field<&WritingCompanionPreferences::character>("character", j::defaulted,
                                                      j::omit_when_word(CompanionCharacter::goose)),
    j::field<&WritingCompanionPreferences::dragon_colour>("dragonColour", j::optional_defaulted),
    j::field<&WritingCompanionPreferences::unicorn_colour>("unicornColour", j::optional_defaulted),
    j::field<&WritingCompanionPreferences::bookworm_colour>("bookwormColour", j::optional_defaulted),
    j::field<&WritingCompanionPreferences::penguin_colour>("penguinColour", j::optional_defaulted),
    j::field<&WritingCompanionPreferences::cat_colour>("catColour", j::optional_defaulted),
    j::field<&WritingCompanionPreferences::enabled>("enabled"),
    j::field<&WritingCompanionPreferences::words>("words"),
    j::field<&WritingCompanionPreferences::allowed>("allowed"),
    j::field<&WritingCompanionPreferences::mode>("mode"),
    j::field<&WritingCompanionPreferences::scarf>("scarf"),
    j::field<&WritingCompanionPreferences::sound>("sound"),
    j::field<&WritingCompanionPreferences::pickups>("pickups", j::defaulted, j::omit_empty));

// Reads by the type's shared description, while the registration below is on the copy
// kCompanionOps, so a book's companion passes through this function once and not in a circle.
Result<WritingCompanionPreferences> read_writing_companion_preferences_from_value(const j::Value& object) {
  return j::read_value<WritingCompanionPreferences>(object);
}

namespace {
// A book's `writingCompanion` read from a parsed value: null is the optional's none, an object
// goes to the named reader, an array to the record's positional form.
constexpr j::TypeOps kCompanionOps = j::type_ops_v<WritingCompanionPreferences>;
// Null is dealt with at this level and becomes none, so the inner reader only sees a value that
// should be real preferences.
constexpr j::TypeOps kOptionalCompanionOps = j::holder_ops<std::optional<WritingCompanionPreferences>>(&kCompanionOps);
[[maybe_unused]] const bool kCompanionReaderNamed = j::read_through(
    kCompanionOps,
    j::value_readers_v<WritingCompanionPreferences,
                       &j::object_or_positional<WritingCompanionPreferences,
                                                &read_writing_companion_preferences_from_value>>);
}  // namespace

namespace {
// The book's `exportSettings` read from a parsed value goes through the export settings readers;
// one handed over is handed on to the print side.
constexpr j::TypeOps kExportSettingsOps = j::type_ops_v<ExportSettings>;
// The two value roads differ in ownership: take_export_settings_value may empty the value it is
// given, while read_export_settings_from_value has to leave it whole for its owner.
constexpr j::NamedReaders kExportSettingsReaders{
    &j::owned_reader<ExportSettings, &take_export_settings_value>,
    &j::borrowed_reader<ExportSettings, &read_export_settings_from_value>, nullptr,
    &j::text_reader<ExportSettings, &read_export_settings>};
// Takes effect through the `exportSettings` field of the Book table, which names
// kExportSettingsOps. If that argument were dropped, the field would be read by the shared
// description and these readers passed by.
[[maybe_unused]] const bool kExportSettingsReaderNamed =
    j::read_through(kExportSettingsOps, kExportSettingsReaders);
}  // namespace

namespace {
// The book's and the style file's lists of profiles, and the book's designs, read each element
// through its reader: a profile from text, a design from text and from a parsed value.
constexpr j::TypeOps kStyleProfileElementOps = j::type_ops_v<StyleProfile>;
// Readers are attached to this chain at two levels: those for one profile on the element just
// below, and those for a whole list near the end, on this same description. The Book table and the
// StylesFile table both name it, so a change here affects both files.
constexpr j::TypeOps kStyleProfileListOps =
    j::holder_ops<std::vector<StyleProfile>>(&kStyleProfileElementOps);
constexpr j::TypeOps kChapterDesignElementOps = j::type_ops_v<ChapterDesign>;
constexpr j::TypeOps kChapterDesignListOps =
    j::holder_ops<std::vector<ChapterDesign>>(&kChapterDesignElementOps);
// A profile gets only a text reader at this level, and a design gets one for text and one for
// parsed values. Both are registered on the element, so one broken element is reported by its own
// reader.
[[maybe_unused]] const bool kProfileAndDesignReadersNamed[] = {
    j::read_through(kStyleProfileElementOps, j::text_readers_v<StyleProfile, &read_style_profile_text2>),
    j::read_through(kChapterDesignElementOps,
                    j::value_and_text_readers_v<ChapterDesign, &read_named_chapter_design_from_value,
                                                &read_chapter_design>)};
// The book's and the style file's profiles are written through the profile's writers too.
[[maybe_unused]] const bool kProfileWritersNamed =
    SORVEL_JSON_WRITE_THROUGH(kStyleProfileElementOps, StyleProfile, write_style_profile,
                              write_style_profile_pretty, style_profile_to_value);
}  // namespace

// A list marked as defaulted and omit_empty is not written when empty, and its absence reads as
// empty again; dropping only one of the two marks would break that round trip. `sections`,
// `styleProfiles`, `exportSettings` and `assets` are required, so a book without one of them fails
// to read, though an empty list is still written for it. The order of the lines gives the
// positions in the array form, and their number is repeated as 23 below.
SORVEL_JSON_RECORD_TABLE(
    Book, "Book", j::RecordOptions{},
    j::field<&Book::outline_layout_id>("outlineLayoutId", j::optional_defaulted),
    j::field<&Book::pro_styles>("proStyles", j::defaulted, j::omit_empty),
    j::field<&Book::writing_companion>("writingCompanion", j::optional_defaulted, {}, &kOptionalCompanionOps),
    j::field<&Book::chapter_designs>("chapterDesigns", j::defaulted, j::omit_empty, &kChapterDesignListOps),
    j::field<&Book::chapter_design_povs>("chapterDesignPovs", j::defaulted, j::omit_empty, &kPovsOps),
    j::field<&Book::block_identities>("blockIdentities", j::defaulted, j::omit_empty, &kIdentitiesOps),
    j::field<&Book::id>("id"), j::field<&Book::metadata>("metadata"),
    j::field<&Book::goals>("goals", j::defaulted, j::omit_empty, &kGoalsOps),
    j::field<&Book::hyphenation_exceptions>("hyphenationExceptions", j::defaulted, j::omit_empty),
    j::field<&Book::sections>("sections", j::required, {}, &kSectionListOps),
    j::field<&Book::active_style_profile_id>("activeStyleProfileId"),
    j::field<&Book::style_profiles>("styleProfiles", j::required, {}, &kStyleProfileListOps),
    j::field<&Book::export_settings>("exportSettings", j::required, {}, &kExportSettingsOps),
    j::field<&Book::assets>("assets", j::required, {}, &kAssetsOps),
    j::field<&Book::terminology>("terminology", j::optional, {}, &kOptionalTerminologyOps),
    j::field<&Book::box_set_books>("boxSetBooks", j::optional, {}, &kOptionalBoxSetBooksOps),
    j::field<&Book::also_by>("alsoBy"),
    j::field<&Book::toc_settings>("tocSettings", j::optional, {}, &kOptionalTocSettingsOps),
    j::field<&Book::restart_chapter_numbers_each_part>("restartChapterNumbersEachPart",
                                                       j::optional_defaulted),
    j::field<&Book::box_set_numbering>("boxSetNumbering", j::optional_defaulted, {},
                                       &kOptionalBoxSetNumberingOps),
    j::field<&Book::created_at>("createdAt"), j::field<&Book::updated_at>("updatedAt"));

// Registered on the shared description of Book, so any holder that uses this description reads a
// book from text through read_book. The value roads of the same description are filled further
// down.
SORVEL_JSON_NAMED_TEXT_READER(j::type_ops_v<Book>, Book, read_book)

std::size_t book_field_from_key(std::string_view key) {
  // A key outside the table gives the field count in place of an error, so a book holding a key
  // that this program does not know still opens.
  return j::field_number_or_other(sorvel_json_record_info_Book, key);
}
namespace {
// Every reader of a book finds its keys here; any other key is skipped with its value.
[[maybe_unused]] const bool kBookKeys =
    j::identify_fields_by(sorvel_json_record_info_Book, j::skip_other_key<&book_field_from_key, 23>);
}  // namespace

// Names the same list description as the book's `styleProfiles`, so a profile in the styles file
// is read and written just as it is inside a book.
SORVEL_JSON_RECORD_TABLE(StylesFile, "StylesFile", j::RecordOptions{},
                         j::field<&StylesFile::profiles>("profiles", j::required, {}, &kStyleProfileListOps),
                         j::field<&StylesFile::active_profile_id>("activeProfileId"));

// Keeps the two facts about a node that the music check needs. The revision is held as a raw JSON
// value, so one of an unexpected kind, such as a text, does not fail the reading but is judged
// afterwards by stored_sections_current.
SORVEL_JSON_RECORD_TABLE(StoredMusicNode, "StoredMusicNode", j::RecordOptions{},
                         j::field<&StoredMusicNode::kind>("kind"),
                         j::field<&StoredMusicNode::schema_revision>("schemaRevision",
                                                                     j::optional_defaulted));

namespace {
// The save guard reads each stored node through its reader.
constexpr j::TypeOps kStoredMusicNodeOps = j::type_ops_v<StoredMusicNode>;
// Named by the `nodes` of a stored section, so each node of a section goes through
// read_stored_music_node when read from text.
constexpr j::TypeOps kStoredMusicNodesOps = j::holder_ops<std::vector<StoredMusicNode>>(&kStoredMusicNodeOps);
}  // namespace
SORVEL_JSON_NAMED_TEXT_READER(kStoredMusicNodeOps, StoredMusicNode, read_stored_music_node)

SORVEL_JSON_RECORD_TABLE(StoredMusicSection, "StoredMusicSection", j::RecordOptions{},
                         j::field<&StoredMusicSection::sections>("sections", j::defaulted),
                         j::field<&StoredMusicSection::nodes>("nodes", j::defaulted, {}, &kStoredMusicNodesOps));
// The stored view's `sections`, and every section's own, go through the stored section reader.
SORVEL_JSON_NAMED_TEXT_READER(j::type_ops_v<StoredMusicSection>, StoredMusicSection,
                              read_stored_music_section)

SORVEL_JSON_RECORD_TABLE(StoredMusicBook, "StoredMusicBook", j::RecordOptions{},
                         j::field<&StoredMusicBook::sections>("sections", j::defaulted));
// The stored view's `boxSetBooks` go through the stored box-set book reader.
SORVEL_JSON_NAMED_TEXT_READER(j::type_ops_v<StoredMusicBook>, StoredMusicBook, read_stored_music_book)

SORVEL_JSON_RECORD_TABLE(Metadata, "Metadata", j::RecordOptions{},
                         j::field<&Metadata::experimental_branch>("experimentalBranch",
                                                                  j::optional_defaulted, {},
                                                                  &kOptionalExperimentalBranchOps),
                         j::field<&Metadata::world_companion>("worldCompanion", j::optional_defaulted));
// The reduced metadata holds only the branch identity and the companion record, the two places
// that carries_branch_mark looks at in a full book.
SORVEL_JSON_NAMED_TEXT_READER(j::type_ops_v<Metadata>, Metadata, read_stored_metadata)

SORVEL_JSON_RECORD_TABLE(StoredBookView, "Stored", j::RecordOptions{}, j::field<&StoredBookView::id>("id"),
                         j::field<&StoredBookView::metadata>("metadata"),
                         j::field<&StoredBookView::sections>("sections", j::defaulted),
                         j::field<&StoredBookView::box_set_books>("boxSetBooks", j::optional_defaulted));

// Holds just the trim size, in inches by its keys; the shelf reads no other page setting through
// this view.
SORVEL_JSON_RECORD_TABLE(ShelfPageSettings, "ShelfPageSettings", j::RecordOptions{},
                         j::field<&ShelfPageSettings::trim_width_in>("trimWidthIn"),
                         j::field<&ShelfPageSettings::trim_height_in>("trimHeightIn"));

// Both fields may be missing when read, and when empty they are written as null, so the written
// form shows both keys. The same pair of marks is used for the optional parts of the shelf views
// below.
SORVEL_JSON_RECORD_TABLE(ShelfPrintSettings, "ShelfPrintSettings", j::RecordOptions{},
                         j::field<&ShelfPrintSettings::page_settings>("pageSettings", j::optional_defaulted,
                                                                      j::null_when_absent),
                         j::field<&ShelfPrintSettings::binding>("binding", j::optional_defaulted,
                                                                j::null_when_absent));

namespace {
// The export view's `print` read from text goes through the print view's reader; null is the holder's.
constexpr j::TypeOps kShelfPrintOps = j::type_ops_v<ShelfPrintSettings>;
// The shelf's export view is built from the inside out: the page settings belong to `print`,
// `print` to the export view, and that to the shelf's book view. Each level has its own
// description, so each has its own named reader.
constexpr j::TypeOps kOptionalShelfPrintOps =
    j::holder_ops<std::optional<ShelfPrintSettings>>(&kShelfPrintOps);
}  // namespace
SORVEL_JSON_NAMED_TEXT_READER(kShelfPrintOps, ShelfPrintSettings, read_shelf_print_settings)

SORVEL_JSON_RECORD_TABLE(ShelfExportSettings, "ShelfExportSettings", j::RecordOptions{},
                         j::field<&ShelfExportSettings::print>("print", j::optional_defaulted,
                                                               j::null_when_absent, &kOptionalShelfPrintOps));

namespace {
// The shelf view's `exportSettings` read from text goes through the export view's reader.
constexpr j::TypeOps kShelfExportOps = j::type_ops_v<ShelfExportSettings>;
// Completes that chain for the `exportSettings` of ShelfBookMeta. A book without export settings,
// or with null there, gives an empty optional and the inner reader is not called.
constexpr j::TypeOps kOptionalShelfExportOps =
    j::holder_ops<std::optional<ShelfExportSettings>>(&kShelfExportOps);
}  // namespace
SORVEL_JSON_NAMED_TEXT_READER(kShelfExportOps, ShelfExportSettings, read_shelf_export_settings)

SORVEL_JSON_RECORD_TABLE(ShelfTypography, "ShelfTypography", j::RecordOptions{},
                         j::field<&ShelfTypography::heading_font_family>("headingFontFamily", j::defaulted));

namespace {
// A shelf profile's `typography` read from a parsed value goes through the heading-face reader.
constexpr j::TypeOps kShelfTypographyOps = j::type_ops_v<ShelfTypography>;
}  // namespace
// Only the value road is named, because the shelf's profiles are taken from parsed values:
// read_shelf_style_profiles works on a Value and not on text.
SORVEL_JSON_NAMED_VALUE_READER(kShelfTypographyOps, ShelfTypography, read_shelf_typography_from_value)

SORVEL_JSON_RECORD_TABLE(ShelfStyleProfile, "ShelfStyleProfile", j::RecordOptions{},
                         j::field<&ShelfStyleProfile::id>("id"),
                         j::field<&ShelfStyleProfile::typography>("typography", j::required, {},
                                                                  &kShelfTypographyOps));

// `typography` is required, so a profile without it fails here. read_shelf_style_profiles drops
// that error together with the profile, so the failure costs one profile and not the whole list.
Result<ShelfStyleProfile> read_shelf_style_profile_from_value(const j::Value& value) {
  return j::read_value<ShelfStyleProfile>(value);
}

// Two functions take the place of a field table. ShelfStyleProfiles is a type of its own for this
// reason: a plain vector of profiles would be read by the general list rules, where one broken
// element fails the whole.
SORVEL_JSON_CUSTOM_TABLE(ShelfStyleProfiles, "ShelfStyleProfiles", read_shelf_style_profiles,
                         write_shelf_style_profiles);

// The fields differ in how strict they are. Damaged or absent `styleProfiles` leave a shorter or
// empty list and the book still shows, while a failure in `metadata` or `assets` fails the whole
// view.
SORVEL_JSON_RECORD_TABLE(ShelfBookMeta, "ShelfBookMeta", j::RecordOptions{},
                         j::field<&ShelfBookMeta::metadata>("metadata"),
                         j::field<&ShelfBookMeta::assets>("assets"),
                         j::field<&ShelfBookMeta::active_style_profile_id>("activeStyleProfileId",
                                                                           j::optional, j::null_when_absent),
                         j::field<&ShelfBookMeta::style_profiles>("styleProfiles", j::defaulted),
                         j::field<&ShelfBookMeta::export_settings>("exportSettings", j::optional_defaulted,
                                                                   j::null_when_absent, &kOptionalShelfExportOps));

namespace {

// Calls `visit` for every block of the outline, volumes included.
template <class Visit>
void for_each_block(const std::vector<Section>& sections, Visit& visit) {
  // Blocks are visited in document order, depth first: the sections of a volume come before the
  // section that follows the volume. The visitor is passed by reference all the way down, so what
  // it gathers is not lost between levels.
  for (const auto& section : sections) {
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          // The branches are chosen when compiling, so each one only has to be valid for its own
          // kinds of section. A Volume leads one level deeper, a Part is passed over without a
          // call, and the other kinds hand over their nodes one by one. A new kind of section
          // falls into the last branch and so needs a `nodes` member.
          if constexpr (std::is_same_v<T, Volume>) {
            for_each_block(s.sections, visit);
          } else if constexpr (!std::is_same_v<T, Part>) {
            for (const auto& node : s.nodes) visit(node);
          }
        },
        static_cast<const std::variant<FrontMatterBlock, Chapter, BackMatterBlock, Part, Volume>&>(section));
  }
}

// Walks the book's own outline first and then that of each box-set book. An absent list of box-set
// books is simply passed over, so callers need no test of their own.
template <class Visit>
void for_each_book_block(const Book& book, Visit visit) {
  for_each_block(book.sections, visit);
  if (book.box_set_books) {
    for (const auto& b : *book.box_set_books) for_each_block(b.sections, visit);
  }
}

}  // namespace

// A companion counts only if its record has a branch label. A book with a companion record but
// neither label nor experimental branch gives false; an experimental branch gives true whatever
// the companion holds.
bool carries_branch_mark(const Book& book) {
  const BookMetadata& metadata = book.metadata;
  return metadata.experimental_branch || (metadata.world_companion && metadata.world_companion->branch_label);
}

bool book_holds_music_blocks(const Book& book) {
  bool found = false;
  for_each_book_block(book, [&](const ContentNode& n) {
    // The walk has no early end. Once `found` is true the tests are skipped but the remaining
    // blocks are still visited, and the result can no longer turn false.
    found = found || std::holds_alternative<PlaylistBlock>(n) || std::holds_alternative<ListeningCueBlock>(n);
  });
  return found;
}

// True for a book without any music blocks, as nothing contradicts it. To learn whether there are
// some, book_holds_music_blocks has to be asked as well.
bool music_blocks_current(const Book& book) {
  bool current = true;
  for_each_book_block(book, [&](const ContentNode& n) {
    // `current` can only go from true to false: after one playlist or cue whose revision is not 1,
    // no later block brings it back. Raising the current revision means changing the 1 in both
    // lines and in stored_sections_current.
    if (const auto* p = std::get_if<PlaylistBlock>(&n)) current = current && p->schema_revision == 1;
    if (const auto* c = std::get_if<ListeningCueBlock>(&n)) current = current && c->schema_revision == 1;
  });
  return current;
}

// The counterpart of music_blocks_current for the stored form, which works on the file's own words
// and values, before a full reading could bring anything up to date.
bool stored_sections_current(const std::vector<StoredMusicSection>& sections) {
  for (const auto& s : sections) {
    for (const auto& n : s.nodes) {
      // Nodes of any other kind are passed over whatever their revision, so only these two exact
      // words, case included, can make a section count as out of date.
      if (n.kind != "Playlist" && n.kind != "ListeningCue") continue;
      const auto& r = n.schema_revision;
      // The kind is tested first because as_uint is meant for an unsigned integer. A revision of 1
      // passes, while 2 and the text "1" both give false, the second by its kind alone.
      if (r.kind() != j::Kind::UInt || r.as_uint() != 1) return false;
    }
    // Nested sections are checked after the section's own nodes, to any depth, and the first
    // failure ends the whole check.
    if (!stored_sections_current(s.sections)) return false;
  }
  return true;
}

// Looks at the same two places as the walk over a full book: the outline, then each box-set book.
// It stops at the first section that is not current.
bool stored_music_current(const StoredBookView& stored) {
  if (!stored_sections_current(stored.sections)) return false;
  if (stored.box_set_books) {
    for (const auto& b : *stored.box_set_books) {
      if (!stored_sections_current(b.sections)) return false;
    }
  }
  return true;
}

Result<StoredBookView> read_stored_book_view(std::string_view text) {
  // The quick road: the reduced view skips most of a book, so for a file that it can read the full
  // reader below is not run at all.
  auto stored = j::read_text<StoredBookView>(text);
  if (stored) return stored;
  // Only where the reduced records cannot read the file is it read as the book reader would,
  // and only when the book reader takes it: a file the book does not open from is damaged, and
  // what its outline holds (newer music, say) must not be saved over.
  if (!deserialize_book(text)) return stored;
  // If this last attempt fails too, the caller gets the error of the first reading and not the one
  // from here. A success replaces that first failure completely.
  if (auto opened = read_stored_book_as_opened(text)) return opened;
  return stored;
}

Result<ShelfBookMeta> read_shelf_book_meta(std::string_view text) {
  return j::read_text<ShelfBookMeta>(text);
}

// The text `null` is a success holding none, which is different from a failure: a caller has to
// test the result first and the optional second.
Result<std::optional<WritingCompanionPreferences>> read_writing_companion_preferences_json(
    std::string_view text) {
  return j::read_text<std::optional<WritingCompanionPreferences>>(text);
}
// Also serves read_stored_book_view as the test of whether a file opens as a book at all; there
// only success or failure matters and the book is thrown away.
Result<Book> deserialize_book(std::string_view text) { return j::read_text<Book>(text); }
namespace {
// The book's own table, without the readers below, so that they do not loop.
constexpr j::TypeOps kBookTable = j::type_ops_v<Book>;

Result<Book> take_book_value(j::Value&& value) {
  // An object goes on to the consuming reader, and so does an array, by way of the table and in
  // positional form. Other kinds are refused before the move, because the error message still
  // needs the value.
  if (value.is_object()) return read_book_from_value_2(std::move(value));
  if (!value.is_array()) return make_error(j::invalid_type_message(value, "struct Book"));
  return take_value_as<Book>(kBookTable, std::move(value));
}
}  // namespace

// Reads by kBookTable because the shared description of Book has deserialize_book_value registered
// for lent values, and that function calls this one. Through the shared description the two would
// call each other without end.
Result<Book> read_book_from_value(const j::Value& object) {
  return j::read_value_as<Book>(kBookTable, object);
}
// The consuming twin: the contents are moved out of the object where possible, so it should not be
// used after the call. It reads by the same private table, for the same reason.
Result<Book> read_book_from_value_2(j::Value&& object) {
  return take_value_as<Book>(kBookTable, std::move(object));
}
// Takes the positional form, in which the elements follow the order of the Book table: the first
// is the outline layout id and the last the time of update.
Result<Book> visit_book(const j::Value& elements) { return j::read_value_as<Book>(kBookTable, elements); }
Result<Book> deserialize_book_value(const j::Value& value) {
  // Sends each kind to its reader, so the readers for objects and arrays are not given a number, a
  // text or null. Those end in the error below, which names "struct Book" as what was expected.
  if (value.is_object()) return read_book_from_value(value);
  if (value.is_array()) return visit_book(value);
  return make_error(j::invalid_type_message(value, "struct Book"));
}
namespace {
// A command's book argument and a stored book handed over are read through these.
constexpr j::NamedReaders kBookValueReaders{&j::owned_reader<Book, &take_book_value>,
                                            &j::borrowed_reader<Book, &deserialize_book_value>, nullptr,
                                            nullptr};
// Registered on the shared description, so it acts for each holder of a book that uses it. The
// text slot is null because read_book is already named for that road.
[[maybe_unused]] const bool kBookValueReadersNamed = j::read_through(j::type_ops_v<Book>, kBookValueReaders);
}  // namespace
Result<ProjectManifest> parse_project_manifest(std::string_view text) {
  return j::read_stored_document<ProjectManifest>(text);
}
Result<ProjectManifest> deserialize_project_manifest_value(const j::Value& value) {
  return j::read_value<ProjectManifest>(value);
}
Result<StylesFile> parse_styles_file(std::string_view text) {
  return j::read_stored_document<StylesFile>(text);
}
std::string write_book(const Book& book) { return j::write_pretty(book); }
// The two forms that write into `out` differ only in the depth: with it the text is indented for
// that level of nesting, without it the compact form is written. Dropping the argument by mistake
// therefore compiles and changes the layout.
void write_book(const Book& book, std::string& out, int depth) { j::write_pretty_at(book, out, depth); }
void write_book(const Book& book, std::string& out) { j::write_compact(book, out); }
// Has a name of its own because overloads cannot differ by return type alone, and write_book with
// just a book already returns a string.
j::Value write_book_value(const Book& book) { return j::to_value(book); }
std::string write_project_manifest(const ProjectManifest& manifest) { return j::write_pretty(manifest); }
std::string write_styles_file(const StylesFile& styles) { return j::write_pretty(styles); }


// Key tables: each key's field number, or the field count for a key that names none, which
// every reader of the record skips with its value.
SORVEL_JSON_SKIPPING_KEY_TABLE(BookMetadata, book_metadata_field_from_key);
// Book and ExperimentalBranch are not in this list, as they register key functions of their own
// above: the book with its own count, the branch because it refuses unknown keys.
SORVEL_JSON_SKIPPING_KEY_TABLE(BookGoal, book_goal_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(BoxSetBook, box_set_book_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TocSettings, toc_settings_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(BookBlockIdentity, book_block_identity_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TerminologySettings, terminology_settings_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(WritingCompanionPreferences, writing_companion_preferences_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(CompanionPickup, companion_pickup_field_from_key);

// The three names are the compact, the indented and the value form. Where one name stands three
// times it is a set of overloads told apart by their parameters; other types have a separate name
// for each form.
SORVEL_JSON_NAMED_WRITERS(CompanionCharacter, write_companion_character, write_companion_character,
                          write_companion_character)
SORVEL_JSON_NAMED_WRITERS(StoreLink, write_store_link, write_store_link, write_store_link)
SORVEL_JSON_NAMED_WRITERS(SeriesMetadata, write_series_metadata, write_series_metadata_pretty,
                          series_metadata_to_value)
SORVEL_JSON_NAMED_WRITERS(EditionIsbns, write_edition_isbns, write_edition_isbns_pretty,
                          edition_isbns_to_value)
namespace {
// The metadata's own description of its ISBNs writes through them as well.
[[maybe_unused]] const bool kEditionIsbnsWritersNamed = j::write_through(
    kEditionIsbnsOps,
    j::named_writers_v<EditionIsbns,
                       static_cast<void (*)(const EditionIsbns&, std::string&)>(&write_edition_isbns),
                       &write_edition_isbns_pretty, &edition_isbns_to_value>);
}  // namespace
// Registers on the type's shared description. A field that names a copied description, as the
// book's points of view, labels and companion do, needs the separate write_through further down to
// reach its writers.
SORVEL_JSON_NAMED_WRITERS(SprayedEdges, write_sprayed_edges, write_sprayed_edges_pretty,
                          sprayed_edges_to_value)
SORVEL_JSON_NAMED_WRITERS(ExperimentalBranch, write_experimental_branch, write_experimental_branch,
                          write_experimental_branch)
SORVEL_JSON_NAMED_WRITERS(BookMetadata, write_book_metadata, write_book_metadata_pretty,
                          book_metadata_to_value)
SORVEL_JSON_NAMED_WRITERS(TocSettings, write_toc_settings, write_toc_settings_pretty, toc_settings_to_value)
SORVEL_JSON_NAMED_WRITERS(CompanionPickup, write_companion_pickup, write_companion_pickup_pretty,
                          companion_pickup_to_value)
SORVEL_JSON_NAMED_WRITERS(WritingCompanionPreferences, write_writing_companion_preferences,
                          write_writing_companion_preferences, write_writing_companion_preferences)
SORVEL_JSON_NAMED_WRITERS(ChapterDesignPov, write_chapter_design_pov, write_chapter_design_pov,
                          write_chapter_design_pov)
SORVEL_JSON_NAMED_WRITERS(TerminologySettings, write_terminology_settings, write_terminology_settings,
                          write_terminology_settings)
namespace {
// The book's own descriptions of its points of view, labels and companion write through them as
// well.
[[maybe_unused]] const bool kBookRecordWritersNamed[] = {
    SORVEL_JSON_WRITE_THROUGH(kCompanionOps, WritingCompanionPreferences, write_writing_companion_preferences,
                              write_writing_companion_preferences, write_writing_companion_preferences),
    SORVEL_JSON_WRITE_THROUGH(kPovOps, ChapterDesignPov, write_chapter_design_pov, write_chapter_design_pov,
                              write_chapter_design_pov),
    SORVEL_JSON_WRITE_THROUGH(kTerminologyOps, TerminologySettings, write_terminology_settings,
                              write_terminology_settings, write_terminology_settings)};
}  // namespace

namespace {
// A private copy of the description, on which nothing is registered. The readers below use it, and
// the shared description then names those readers, so a metadata value goes through them once.
constexpr j::TypeOps kBookMetadataRead = j::type_ops_v<BookMetadata>;
Result<BookMetadata> read_book_metadata_by(const j::Value& in) {
  // Starts from an empty record, so fields whose keys are absent keep their initial values. On
  // failure the partly filled record is dropped and only the error leaves the function.
  BookMetadata out{};
  if (auto r = j::engine::read_value(kBookMetadataRead, &out, in, {}); !r) return std::move(r).take_error();
  return out;
}
}  // namespace

// Arrays and objects share one implementation, since the description reads either form; the two
// names mark the two roads of the dispatcher below.
Result<BookMetadata> visit_book_metadata(const j::Value& elements) { return read_book_metadata_by(elements); }
Result<BookMetadata> read_book_metadata_value(const j::Value& object) {
  return read_book_metadata_by(object);
}
Result<BookMetadata> deserialize_book_metadata_value_2(const j::Value& value) {
  // Only arrays and objects are passed on. Null is refused here too, so a holder for which null
  // means none has to deal with it before calling.
  if (value.is_array()) return visit_book_metadata(value);
  if (value.is_object()) return read_book_metadata_value(value);
  return make_error(j::invalid_type_message(value, "struct BookMetadata"));
}

Result<BookMetadata> read_book_metadata(j::TextPosition& at) {
  // The text counterpart of read_book_metadata_by, with the same private copy and the same rule
  // that a failure returns the error and no partial record.
  BookMetadata out{};
  if (auto r = j::read_text_at(kBookMetadataRead, &out, at); !r) return std::move(r).take_error();
  return out;
}

namespace {
// Every holder of metadata reads it through these, from a parsed value and from text.
[[maybe_unused]] const bool kBookMetadataReadersNamed = j::read_through(
    j::type_ops_v<BookMetadata>,
    j::value_and_text_readers_v<BookMetadata, &deserialize_book_metadata_value_2, &read_book_metadata>);
}  // namespace

namespace {
// The book's and the styles file's lists read through their list readers.
[[maybe_unused]] const bool kBookListReadersNamed[] = {
    j::read_through(kPovsOps, list_readers_v<ChapterDesignPov, &read_chapter_design_povs_from_values,
                                             &read_chapter_design_povs_from_values_2>),
    j::read_through(kStyleProfileListOps,
                    list_readers_v<StyleProfile, &read_style_profiles_from_values,
                                   &read_style_profiles_from_values_2>),
    j::read_through(kChapterDesignListOps,
                    borrowed_list_readers_v<ChapterDesign, &read_chapter_designs_from_values>),
    j::read_through(kPovsOps, text_list_readers_v<ChapterDesignPov, &read_chapter_design_povs_text>),
    j::read_through(kStyleProfileListOps, text_list_readers_v<StyleProfile, &read_style_profiles_text_2>)};
}  // namespace

}  // namespace sorvel::model
