// Field tables of the small application and feature records.
#include "model/feature/feature.hpp"

#include <iterator>
#include <string_view>
#include <vector>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Both uses set `variant`; the argument decides about keys the variant does not hold. Owner passes
// true and AmbientChange passes false, so the same stray key is refused in one and ignored in the
// other.
constexpr j::RecordOptions variant_body(bool refuse_unknown) {
  j::RecordOptions o;
  o.variant = true;
  o.refuse_unknown = refuse_unknown;
  return o;
}

// The request's `template` is a whole book, read from the parsed value by the book's own reader.
constexpr j::TypeOps kTemplateBookOps = j::type_ops_v<Book>;
// The ops are a copy with an address of their own, which the "template" field below takes. The
// call runs while this constant is initialised, and nothing here reads its result.
[[maybe_unused]] const bool kTemplateBookReaders =
    j::read_through(kTemplateBookOps, j::value_readers_v<Book, &deserialize_book_value>);

}  // namespace

// The member is template_ because `template` is a C++ keyword; the JSON key has no underscore. The
// empty braces fill the argument between the option and the ops, where other tables put
// null_when_absent.
SORVEL_JSON_RECORD_TABLE(CompanionRequest, "CompanionRequest", j::refuse_unknown_keys(),
                         j::field<&CompanionRequest::world_file>("worldFile"),
                         j::field<&CompanionRequest::world_id>("worldId"),
                         j::field<&CompanionRequest::expected>("expected"),
                         j::field<&CompanionRequest::branch_label>("branchLabel"),
                         j::field<&CompanionRequest::destination>("destination"),
                         j::field<&CompanionRequest::rebuild>("rebuild"),
                         j::field<&CompanionRequest::template_>("template", j::required, {},
                                                                &kTemplateBookOps),
                         j::field<&CompanionRequest::horizon_heading>("horizonHeading"),
                         j::field<&CompanionRequest::horizon_line>("horizonLine"));

// Adds nothing to the general reader; as a named function it can be given as a template argument
// to value_readers_v below.
Result<ReimportFormat> read_reimport_format(const j::Value& value) { return j::read_value<ReimportFormat>(value); }

namespace {
constexpr j::TypeOps kReimportFormatOps = j::type_ops_v<ReimportFormat>;
// Ties the named reader to the ops that the "format" field of ReimportReview points at.
[[maybe_unused]] const bool kReimportFormatReaderNamed =
    j::read_through(kReimportFormatOps, j::value_readers_v<ReimportFormat, &read_reimport_format>);
}  // namespace

// The two paths go through j::path_ops and the format through its named reader, while the four
// digests are read as their members' own types.
SORVEL_JSON_RECORD_TABLE(ReimportReview, "ReimportReview", j::refuse_unknown_keys(),
                         j::field<&ReimportReview::project_path>("projectPath", j::required, {},
                                                                 &j::path_ops),
                         j::field<&ReimportReview::source_path>("sourcePath", j::required, {}, &j::path_ops),
                         j::field<&ReimportReview::format>("format", j::required, {}, &kReimportFormatOps),
                         j::field<&ReimportReview::book_sha256>("bookSha256"),
                         j::field<&ReimportReview::manifest_sha256>("manifestSha256"),
                         j::field<&ReimportReview::source_sha256>("sourceSha256"),
                         j::field<&ReimportReview::images_sha256>("imagesSha256"));

namespace {

// The components of a path as a path compares them: separators collapse, a trailing separator
// and "." after the first component drop out, a leading "/" is a component of its own.
std::vector<std::string_view> path_components(std::string_view path) {
  // The parts are views into the argument, so its characters must outlive the result. "/a//b/./c/"
  // gives "/", "a", "b", "c", and an empty path gives no components. ".." stays a component like
  // another, so "a/../b" and "b" differ.
  std::vector<std::string_view> out;
  // The loop drops the empty part before a leading separator, so without this line "/a" and "a"
  // would compare equal.
  if (!path.empty() && path.front() == '/') out.push_back("/");
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    // The last part has no separator after it and runs to the end of the path.
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(i, end - i);
    // Empty parts come from doubled or trailing separators. The test on i keeps a "." only at the
    // very start of the text: "./a" gives ".", "a", while in "/./a" the dot begins at 1 and is
    // dropped.
    if (!part.empty() && (part != "." || i == 0)) out.push_back(part);
    // Steps over the separator. After the last part this is size + 1, which ends the loop just as
    // size would.
    i = end + 1;
  }
  return out;
}

// Compares text only and never looks at the disk, so links are not followed and letter case
// counts. "/a/b/" and "/a//b" are the same path here.
bool same_path(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

}  // namespace

// The object half of the reader; read_reimport_review_argument passes it on as the visitor for
// values in object form.
Result<ReimportReview> visit_reimport_review_object(const j::Value& object) {
  return j::read_object_form<ReimportReview>(object, "struct ReimportReview");
}
// Entry point for a review sent as an argument, which may come as an object or in the positional
// form; in the latter the order of the table above is what gives each element its meaning.
Result<ReimportReview> read_reimport_review_argument(const j::Value& value) {
  return j::object_or_positional<ReimportReview, &visit_reimport_review_object>(value);
}

// Written out because the paths compare by component, so a trailing separator does not make two
// reviews differ. The digests compare exactly, including letter case. A member added to the record
// must be added here by hand, or differences in it go unnoticed.
bool ReimportReview::operator==(const ReimportReview& other) const {
  return same_path(project_path, other.project_path) && same_path(source_path, other.source_path) &&
         format == other.format && book_sha256 == other.book_sha256 &&
         manifest_sha256 == other.manifest_sha256 && source_sha256 == other.source_sha256 &&
         images_sha256 == other.images_sha256;
}

// Unknown keys are refused here as in the other review records, so a sender and this table must
// gain a new key together.
SORVEL_JSON_RECORD_TABLE(WorldRestoreReview, "WorldRestoreReview", j::refuse_unknown_keys(),
                         j::field<&WorldRestoreReview::world_file>("worldFile"),
                         j::field<&WorldRestoreReview::file>("file"),
                         j::field<&WorldRestoreReview::world_sha256>("worldSha256"),
                         j::field<&WorldRestoreReview::snapshot_sha256>("snapshotSha256"));

// An owner takes no key besides "kind" and its variant's one key.
namespace owner {
SORVEL_JSON_RECORD_TABLE(Series, "Owner::Series", variant_body(true),
                         j::field<&Series::series_id>("seriesId"));
// BookLocal and Book have the same single key, so the "kind" word is all that tells them apart and
// neither can be recognised from its fields.
SORVEL_JSON_RECORD_TABLE(BookLocal, "Owner::BookLocal", variant_body(true),
                         j::field<&BookLocal::project_path>("projectPath"));
// Inside this namespace Book means owner::Book, not the whole book that CompanionRequest reads as
// its template.
SORVEL_JSON_RECORD_TABLE(Book, "Owner::Book", variant_body(true),
                         j::field<&Book::project_path>("projectPath"));
}  // namespace owner
// The words stand in the order of the tables above, with no type beside them.
// {"kind":"book-local","projectPath":"p"} is read as BookLocal with the path "p".
SORVEL_JSON_TAGGED_TABLE(Owner, "Owner", "kind", "series", "book-local", "book");

// Members that name no field of the change's kind are ignored.
namespace ambient_change {
SORVEL_JSON_RECORD_TABLE(Add, "AmbientChange::Add", variant_body(false), j::field<&Add::path>("path"));
SORVEL_JSON_RECORD_TABLE(AddToGenre, "AmbientChange::AddToGenre", variant_body(false),
                         j::field<&AddToGenre::path>("path"), j::field<&AddToGenre::genre>("genre"));
SORVEL_JSON_RECORD_TABLE(Preset, "AmbientChange::Preset", variant_body(false),
                         j::field<&Preset::preset>("preset"));
SORVEL_JSON_RECORD_TABLE(Bundled, "AmbientChange::Bundled", variant_body(false),
                         j::field<&Bundled::track>("track"));
SORVEL_JSON_RECORD_TABLE(Locate, "AmbientChange::Locate", variant_body(false), j::field<&Locate::id>("id"),
                         j::field<&Locate::path>("path"));
// These four fields must keep the order of kKeys in ambient_edit_field_from_key, whose numbers are
// used to find them.
SORVEL_JSON_RECORD_TABLE(Edit, "AmbientChange::Edit", variant_body(false), j::field<&Edit::id>("id"),
                         j::field<&Edit::name>("name"), j::field<&Edit::attribution>("attribution"),
                         j::field<&Edit::mood>("mood"));
SORVEL_JSON_RECORD_TABLE(Categorize, "AmbientChange::Categorize", variant_body(false),
                         j::field<&Categorize::id>("id"), j::field<&Categorize::genres>("genres"));
SORVEL_JSON_RECORD_TABLE(Select, "AmbientChange::Select", variant_body(false), j::field<&Select::id>("id"));
SORVEL_JSON_RECORD_TABLE(Remove, "AmbientChange::Remove", variant_body(false), j::field<&Remove::id>("id"));
}  // namespace ambient_change

// Gives the field's number in Edit, compared byte for byte, or 4 when nothing matches: "mood"
// gives 3, "Mood" gives 4. The bound is tested before the array is read, so the search stops at
// the end of the list.
std::size_t ambient_edit_field_from_key(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"id", "name", "attribution", "mood"};
  std::size_t i = 0;
  while (i < std::size(kKeys) && kKeys[i] != key) ++i;
  return i;
}
namespace {
Result<std::size_t> edit_field_by_table(std::string_view key) {
  const std::size_t field = ambient_edit_field_from_key(key);
  // The 4 is the length of kKeys written by hand and must follow it. "kind", for example, gives 4
  // and so names no field instead of pointing past the last one.
  return field == 4 ? j::kNoField : field;
}
// Makes the key table above the way Edit's fields are found; the work is done by the call, and the
// bool only gives it a place to run.
[[maybe_unused]] const bool kEditKeys =
    j::identify_fields_by(ambient_change::sorvel_json_record_info_Edit, edit_field_by_table);
}  // namespace

// Nine words in the order of the nine tables above. Adding a kind means a new body, its table and
// a word at the matching place.
SORVEL_JSON_TAGGED_TABLE(AmbientChange, "AmbientChange", "kind", "add", "addToGenre", "preset", "bundled",
                         "locate", "edit", "categorize", "select", "remove");

SORVEL_JSON_RECORD_TABLE(RecentBook, "RecentBook", j::RecordOptions{}, j::field<&RecentBook::name>("name"),
                         j::field<&RecentBook::path>("path"));

namespace promotion_restore {
SORVEL_JSON_RECORD_TABLE(Asset, "Asset", j::refuse_unknown_keys(), j::field<&Asset::path>("path"),
                         j::field<&Asset::state>("state"), j::field<&Asset::original_bytes>("originalBytes"),
                         j::field<&Asset::current_bytes>("currentBytes"));

// Handles the object form only; the ops below wrap it in object_or_positional, so an asset may be
// positional as well.
Result<Asset> visit_asset_object(const j::Value& object) { return j::read_object_form<Asset>(object, "struct Asset"); }

namespace {
constexpr j::TypeOps kAssetOps = j::type_ops_v<Asset>;
// The list's ops hold the address of kAssetOps, so the reader named for one asset below also
// serves the elements of the list. The address can be taken in a constant because kAssetOps has
// static storage.
constexpr j::TypeOps kAssetsOps = j::holder_ops<std::vector<Asset>>(&kAssetOps);
[[maybe_unused]] const bool kAssetReaderNamed =
    j::read_through(kAssetOps, j::value_readers_v<Asset, &j::object_or_positional<Asset, &visit_asset_object>>);
}  // namespace

// Only assets names its ops, so that its elements go through visit_asset_object; entities and
// missingMedia use the default ops of their types. The sixteen fields are positional in this
// order.
SORVEL_JSON_RECORD_TABLE(
    Review, "Review", j::refuse_unknown_keys(), j::field<&Review::series_id>("seriesId"),
    j::field<&Review::id>("id"), j::field<&Review::prepared_at>("preparedAt"),
    j::field<&Review::revision>("revision"), j::field<&Review::book_title>("bookTitle"),
    j::field<&Review::book_project>("bookProject"), j::field<&Review::original_name>("originalName"),
    j::field<&Review::original_id>("originalId"), j::field<&Review::shared_name>("sharedName"),
    j::field<&Review::source_file>("sourceFile"), j::field<&Review::destination>("destination"),
    j::field<&Review::current_asset_backup>("currentAssetBackup"), j::field<&Review::legacy>("legacy"),
    j::field<&Review::entities>("entities"), j::field<&Review::assets>("assets", j::required, {}, &kAssetsOps),
    j::field<&Review::missing_media>("missingMedia"));

Result<Review> visit_review_object(const j::Value& object) { return j::read_object_form<Review>(object, "struct Review"); }
// Follows the same pattern as read_reimport_review_argument: objects go to visit_review_object,
// and the positional form is taken too.
Result<Review> read_review_argument(const j::Value& value) {
  return j::object_or_positional<Review, &visit_review_object>(value);
}

// Unlike Asset and Review in this namespace, this record takes the default options and not
// refuse_unknown_keys.
SORVEL_JSON_RECORD_TABLE(PromotionOrigin, "PromotionOrigin", j::RecordOptions{},
                         j::field<&PromotionOrigin::book_title>("bookTitle"),
                         j::field<&PromotionOrigin::book_project>("bookProject"),
                         j::field<&PromotionOrigin::original_name>("originalName"),
                         j::field<&PromotionOrigin::legacy>("legacy"),
                         j::field<&PromotionOrigin::world_exists>("worldExists"));
}  // namespace promotion_restore

// fileSha256 is last and the only field with an option, so entries without a digest need not be
// rewritten.
SORVEL_JSON_RECORD_TABLE(ArcLogEntry, "ArcLogEntry", j::RecordOptions{}, j::field<&ArcLogEntry::name>("name"),
                         j::field<&ArcLogEntry::email>("email"), j::field<&ArcLogEntry::file>("file"),
                         j::field<&ArcLogEntry::exported_at>("exportedAt"),
                         j::field<&ArcLogEntry::file_sha256>("fileSha256", j::optional_defaulted));

// attribution, mood and genres are marked j::defaulted, while id, path and name are not. genres is
// also marked omit_empty, so an empty list leaves no key behind and must mean the same as a
// missing one.
SORVEL_JSON_RECORD_TABLE(AmbientSource, "AmbientSource", j::RecordOptions{},
                         j::field<&AmbientSource::id>("id"), j::field<&AmbientSource::path>("path"),
                         j::field<&AmbientSource::name>("name"),
                         j::field<&AmbientSource::attribution>("attribution", j::defaulted),
                         j::field<&AmbientSource::mood>("mood", j::defaulted),
                         j::field<&AmbientSource::genres>("genres", j::defaulted, j::omit_empty));

// selectedId is marked to be written as null when nothing is selected, so the key stays present in
// the stored library.
SORVEL_JSON_RECORD_TABLE(AmbientLibrary, "AmbientLibrary", j::RecordOptions{},
                         j::field<&AmbientLibrary::version>("version"),
                         j::field<&AmbientLibrary::revision>("revision"),
                         j::field<&AmbientLibrary::sources>("sources"),
                         j::field<&AmbientLibrary::selected_id>("selectedId", j::optional, j::null_when_absent));

// The library is nested whole under its own key, which keeps unavailableIds out of the library
// record itself.
SORVEL_JSON_RECORD_TABLE(AmbientLibraryView, "AmbientLibraryView", j::RecordOptions{},
                         j::field<&AmbientLibraryView::library>("library"),
                         j::field<&AmbientLibraryView::unavailable_ids>("unavailableIds"));

}  // namespace sorvel::model
