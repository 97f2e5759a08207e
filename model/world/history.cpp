// Field tables of the entry-change receipt, the branch snapshot and its inventory, and the promotion
// restore marker.
#include "model/world/history.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/world/records/record_keys.hpp"
#include "model/world/results/entry_change_readers.hpp"
#include "model/world/results/operation_record_fields.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Goes through the BranchSnapshot table further down, so an unknown key or a missing required one
// fails the whole read; no partly filled snapshot is returned.
Result<BranchSnapshot> read_branch_snapshot_text(std::string_view text) { return j::read_text<BranchSnapshot>(text); }

// The parsed value is only borrowed here, so the caller can go on using it after the call, unlike
// the receipt reader, which takes its value over.
Result<BranchSnapshot> read_branch_snapshot_value(const json::Value& value) {
  return j::read_record<BranchSnapshot>(value);
}

// Files and directories are written in the order the vectors hold them, with no sorting here, so
// the same entries in another order give another text.
std::string write_branch_snapshot_json(const BranchSnapshot& snapshot) { return j::write_pretty(snapshot); }

void write_branch_snapshot_compact(const BranchSnapshot& snapshot, std::string& out) {
  j::write_compact(snapshot, out);
}

// An absent series id in the source equals only another absent one: a review with no series
// differs from one whose series id is an empty text.
bool archive_review_eq(const ArchiveReview& a, const ArchiveReview& b) { return a == b; }

// The table accepts any version number, folder name or file count, so these limits are enforced
// here. A receipt read without `history` holds ".world-entry-merges", so it passes when `folder`
// is that name and fails for ".world-entry-deletions". A receipt with 0 files fails, one with 2048
// passes and one with 2049 fails.
bool receipt_can_be_undone(const Receipt& receipt, std::string_view folder, std::string_view receipt_id) {
  return receipt.history == folder && receipt.version == 1 && receipt.id == receipt_id && !receipt.undone &&
         !receipt.files.empty() && receipt.files.size() <= 2048;
}

// The lines must stay in the order of the struct's members, since a key's number is its place
// here. Both `before` and `after` are plain required texts, so this record has no null for a file
// that is absent on one side.
SORVEL_JSON_RECORD_TABLE(SavedFile, "SavedFile", j::refuse_unknown_keys(),
                         j::field<&SavedFile::owner>("owner"), j::field<&SavedFile::path>("path"),
                         j::field<&SavedFile::before>("before"), j::field<&SavedFile::after>("after"));

// A constexpr at namespace scope has internal linkage by default; `extern` gives this one external
// linkage, so other source files can refer to the same object.
extern constexpr j::TypeOps kSavedFileEntry = j::type_ops_v<SavedFile>;
namespace {
// The list operations keep the address of the element operations, so kSavedFileEntry has to be an
// object with static storage defined before this line, not a temporary.
constexpr j::TypeOps kSavedFilesOps = j::holder_ops<std::vector<SavedFile>>(&kSavedFileEntry);
}  // namespace

// Only `history` and `sourceName` may be missing; they then keep the struct's initial values, the
// merge folder name and an empty text. `files` spells out `j::required` and the empty argument
// only to reach the last parameter, which sends its elements through kSavedFileEntry.
SORVEL_JSON_RECORD_TABLE(Receipt, "Receipt", j::refuse_unknown_keys(),
                         j::field<&Receipt::history>("history", j::defaulted),
                         j::field<&Receipt::version>("version"), j::field<&Receipt::id>("id"),
                         j::field<&Receipt::source_revision>("sourceRevision"),
                         j::field<&Receipt::after_revision>("afterRevision"),
                         j::field<&Receipt::review_revision>("reviewRevision"),
                         j::field<&Receipt::source_id>("sourceId"),
                         j::field<&Receipt::source_name>("sourceName", j::defaulted),
                         j::field<&Receipt::target_id>("targetId"),
                         j::field<&Receipt::prepared_at>("preparedAt"),
                         j::field<&Receipt::files>("files", j::required, {}, &kSavedFilesOps),
                         j::field<&Receipt::undone>("undone"));

// The value is moved in, so a caller must not rely on its contents afterwards.
Result<Receipt> read_entry_change_receipt_from_value(j::Value&& value) {
  return j::take_value<Receipt>(std::move(value));
}

// The lookup uses the record info made by the table above, so a key added there is known here
// without a second list.
Result<std::size_t> saved_file_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_SavedFile, key);
}
// The number is the key's place in the table, not in the JSON object: `id` is 2 even in a receipt
// that leaves out `history`.
Result<std::size_t> entry_change_receipt_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_Receipt, key);
}
// The array exists for the calls that fill it, which tie each record to its key function; the
// results are not read, hence `maybe_unused`. Removing it as unused would drop those ties.
[[maybe_unused]] const bool kReceiptKeys[] = {
    j::identify_fields_by(sorvel_json_record_info_SavedFile, saved_file_field_from_key),
    j::identify_fields_by(sorvel_json_record_info_Receipt, entry_change_receipt_field_from_key)};

SORVEL_JSON_RECORD_TABLE(SnapshotFile, "SnapshotFile", j::refuse_unknown_keys(),
                         j::field<&SnapshotFile::owner>("owner"), j::field<&SnapshotFile::path>("path"),
                         j::field<&SnapshotFile::sha256>("sha256"), j::field<&SnapshotFile::bytes>("bytes"));

SORVEL_JSON_RECORD_TABLE(SnapshotDirectory, "SnapshotDirectory", j::refuse_unknown_keys(),
                         j::field<&SnapshotDirectory::owner>("owner"),
                         j::field<&SnapshotDirectory::path>("path"));

// The kind of the value is not checked first; anything but an object is left to read_value to
// accept or refuse.
Result<SnapshotFile> read_snapshot_file_from_value(const j::Value& object) {
  return j::read_value<SnapshotFile>(object);
}
Result<SnapshotDirectory> read_snapshot_directory_from_value(const j::Value& object) {
  return j::read_value<SnapshotDirectory>(object);
}

namespace {
// The object reader is a template argument, not a parameter, so each instance is an ordinary
// function of one value whose address can be given to `value_readers_v`.
template <class T, Result<T> (*Object)(const j::Value&)>
Result<T> entry_of(const j::Value& value) {
  // Both object readers used here end in read_value for the same type, so this branch chooses the
  // function an object passes through, while other kinds get read_value's own answer.
  if (value.is_object()) return Object(value);
  return j::read_value<T>(value);
}
// The readers below are named for these particular objects, so the snapshot table and the list
// operations must point at them and not at separate copies of the same operations.
constexpr j::TypeOps kIdentityOps = j::type_ops_v<ExperimentalBranch>;
constexpr j::TypeOps kFileOps = j::type_ops_v<SnapshotFile>;
// An object in a snapshot's `files` goes from kFilesOps to kFileOps, then through entry_of to
// read_snapshot_file_from_value.
constexpr j::TypeOps kFilesOps = j::holder_ops<std::vector<SnapshotFile>>(&kFileOps);
constexpr j::TypeOps kDirectoryOps = j::type_ops_v<SnapshotDirectory>;
constexpr j::TypeOps kDirectoriesOps = j::holder_ops<std::vector<SnapshotDirectory>>(&kDirectoryOps);
// As with kReceiptKeys, the calls matter and not the stored results. The identity's reader is
// named directly, without entry_of, so it receives every kind of value itself.
[[maybe_unused]] const bool kSnapshotReadersNamed[] = {
    j::read_through(kIdentityOps,
                    j::value_readers_v<ExperimentalBranch, &deserialize_experimental_branch_value>),
    j::read_through(kFileOps,
                    j::value_readers_v<SnapshotFile, &entry_of<SnapshotFile, &read_snapshot_file_from_value>>),
    j::read_through(kDirectoryOps, j::value_readers_v<SnapshotDirectory,
                                                      &entry_of<SnapshotDirectory, &read_snapshot_directory_from_value>>)};
}  // namespace

// Three fields carry their own operations so that nested values reach the readers named above;
// dropping a pointer would bypass them. Counting from 0, `version` is 0, `seriesId` 5, `files` 11
// and `directories` 12, and inserting a field renumbers those after it.
SORVEL_JSON_RECORD_TABLE(
    BranchSnapshot, "BranchSnapshot", j::refuse_unknown_keys(), j::field<&BranchSnapshot::version>("version"),
    j::field<&BranchSnapshot::identity>("identity", j::required, {}, &kIdentityOps),
    j::field<&BranchSnapshot::created_at>("createdAt"),
    j::field<&BranchSnapshot::base_project_path>("baseProjectPath"),
    j::field<&BranchSnapshot::base_world_file>("baseWorldFile"),
    j::field<&BranchSnapshot::series_id>("seriesId", j::null_when_absent),
    j::field<&BranchSnapshot::branch_book_id>("branchBookId"),
    j::field<&BranchSnapshot::branch_world_id>("branchWorldId"),
    j::field<&BranchSnapshot::book_file>("bookFile"), j::field<&BranchSnapshot::book_sha256>("bookSha256"),
    j::field<&BranchSnapshot::world_sha256>("worldSha256"),
    j::field<&BranchSnapshot::files>("files", j::required, {}, &kFilesOps),
    j::field<&BranchSnapshot::directories>("directories", j::required, {}, &kDirectoriesOps));

Result<std::size_t> snapshot_file_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_SnapshotFile, key);
}
// The number comes from the table's order, so `identity` gives 1 and `directories` gives 12.
Result<std::size_t> branch_snapshot_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_BranchSnapshot, key);
}
// This must follow the SnapshotFile table, whose record info it uses.
[[maybe_unused]] const bool kSnapshotFileKeys =
    j::identify_fields_by(sorvel_json_record_info_SnapshotFile, snapshot_file_field_from_key);
[[maybe_unused]] const bool kBranchSnapshotKeys =
    j::identify_fields_by(sorvel_json_record_info_BranchSnapshot, branch_snapshot_field_from_key);

// This record is also nested as `source` in ArchiveReview, so a key added or renamed here changes
// that JSON too.
SORVEL_JSON_RECORD_TABLE(
    BranchSource, "BranchSource", j::refuse_unknown_keys(),
    j::field<&BranchSource::project_path>("projectPath"), j::field<&BranchSource::world_file>("worldFile"),
    j::field<&BranchSource::book_id>("bookId"), j::field<&BranchSource::world_id>("worldId"),
    j::field<&BranchSource::book_title>("bookTitle"), j::field<&BranchSource::world_name>("worldName"),
    j::field<&BranchSource::book_sha256>("bookSha256"), j::field<&BranchSource::world_sha256>("worldSha256"),
    j::field<&BranchSource::series_id>("seriesId", j::null_when_absent));

// `discarded` must be present when read: the `false` in the struct is only the starting value of a
// new object, not a fallback for a missing key.
SORVEL_JSON_RECORD_TABLE(BranchListEntry, "BranchListEntry", j::refuse_unknown_keys(),
                         j::field<&BranchListEntry::project_path>("projectPath"),
                         j::field<&BranchListEntry::name>("name"),
                         j::field<&BranchListEntry::created_at>("createdAt"),
                         j::field<&BranchListEntry::id>("id"),
                         j::field<&BranchListEntry::discarded>("discarded"));

// Both lists are required, so a listing without problems carries an empty list, not a missing key.
SORVEL_JSON_RECORD_TABLE(BranchListing, "BranchListing", j::refuse_unknown_keys(),
                         j::field<&BranchListing::entries>("entries"),
                         j::field<&BranchListing::problems>("problems"));

// `snapshot` nests the whole BranchSnapshot record, so its refusal of unknown keys applies inside
// this one as well.
SORVEL_JSON_RECORD_TABLE(CreatedBranch, "CreatedBranch", j::refuse_unknown_keys(),
                         j::field<&CreatedBranch::project_path>("projectPath"),
                         j::field<&CreatedBranch::snapshot>("snapshot"));

SORVEL_JSON_RECORD_TABLE(Marker, "Marker", j::refuse_unknown_keys(), j::field<&Marker::version>("version"),
                         j::field<&Marker::branch_id>("branchId"),
                         j::field<&Marker::discarded_at>("discardedAt"));

SORVEL_JSON_RECORD_TABLE(DiscardReview, "DiscardReview", j::refuse_unknown_keys(),
                         j::field<&DiscardReview::token>("token"),
                         j::field<&DiscardReview::branch_id>("branchId"),
                         j::field<&DiscardReview::name>("name"),
                         j::field<&DiscardReview::book_title>("bookTitle"),
                         j::field<&DiscardReview::discarded>("discarded"));

// A missing `warning` reads as none, the same as an explicit null.
SORVEL_JSON_RECORD_TABLE(DiscardResult, "DiscardResult", j::refuse_unknown_keys(),
                         j::field<&DiscardResult::branch_id>("branchId"),
                         j::field<&DiscardResult::name>("name"),
                         j::field<&DiscardResult::discarded>("discarded"),
                         j::field<&DiscardResult::warning>("warning", j::null_when_absent));

// A review handed back without the source's `seriesId` still equals one made with no series, since
// both read as an absent value. Any other missing key fails the read before a comparison can
// happen.
SORVEL_JSON_RECORD_TABLE(ArchiveReview, "ArchiveReview", j::refuse_unknown_keys(),
                         j::field<&ArchiveReview::archive_path>("archivePath"),
                         j::field<&ArchiveReview::archive_sha256>("archiveSha256"),
                         j::field<&ArchiveReview::source>("source"),
                         j::field<&ArchiveReview::branch_id>("branchId"),
                         j::field<&ArchiveReview::name>("name"));

// A file to be created has a null `before` and a digest in `after`; a removal is the reverse.
// `bytes` is required in either case.
SORVEL_JSON_RECORD_TABLE(AcceptanceFile, "AcceptanceFile", j::refuse_unknown_keys(),
                         j::field<&AcceptanceFile::owner>("owner"), j::field<&AcceptanceFile::path>("path"),
                         j::field<&AcceptanceFile::before>("before", j::null_when_absent),
                         j::field<&AcceptanceFile::after>("after", j::null_when_absent),
                         j::field<&AcceptanceFile::bytes>("bytes"));

// Plain booleans stand where the file record has optional digests, so a missing `before` or
// `after` is an error and is not taken as false.
SORVEL_JSON_RECORD_TABLE(AcceptanceDirectory, "AcceptanceDirectory", j::refuse_unknown_keys(),
                         j::field<&AcceptanceDirectory::owner>("owner"),
                         j::field<&AcceptanceDirectory::path>("path"),
                         j::field<&AcceptanceDirectory::before>("before"),
                         j::field<&AcceptanceDirectory::after>("after"));

// `seriesId` and `seriesName` may be missing, but `seriesBooks` may not: a book outside a series
// still needs the list, even if empty.
SORVEL_JSON_RECORD_TABLE(
    AcceptanceReview, "AcceptanceReview", j::refuse_unknown_keys(),
    j::field<&AcceptanceReview::token>("token"), j::field<&AcceptanceReview::revision>("revision"),
    j::field<&AcceptanceReview::branch_id>("branchId"), j::field<&AcceptanceReview::book_id>("bookId"),
    j::field<&AcceptanceReview::world_id>("worldId"), j::field<&AcceptanceReview::book_title>("bookTitle"),
    j::field<&AcceptanceReview::world_name>("worldName"),
    j::field<&AcceptanceReview::series_id>("seriesId", j::null_when_absent),
    j::field<&AcceptanceReview::series_name>("seriesName", j::null_when_absent),
    j::field<&AcceptanceReview::series_books>("seriesBooks"),
    j::field<&AcceptanceReview::shared_confirmation_required>("sharedConfirmationRequired"),
    j::field<&AcceptanceReview::files>("files"), j::field<&AcceptanceReview::directories>("directories"));

SORVEL_JSON_RECORD_TABLE(AcceptanceResult, "AcceptanceResult", j::refuse_unknown_keys(),
                         j::field<&AcceptanceResult::token>("token"),
                         j::field<&AcceptanceResult::project_path>("projectPath"),
                         j::field<&AcceptanceResult::book_id>("bookId"),
                         j::field<&AcceptanceResult::world_id>("worldId"),
                         j::field<&AcceptanceResult::changed_files>("changedFiles"),
                         j::field<&AcceptanceResult::recovery_required>("recoveryRequired"),
                         j::field<&AcceptanceResult::warning>("warning", j::null_when_absent));

namespace world_promotion {

// `root` is a std::string but is read and written through `path_ops`, as is `sharedRoot` in the
// marker; the default text operations would treat it as ordinary text.
SORVEL_JSON_RECORD_TABLE(Identity, "Identity", j::refuse_unknown_keys(),
                         j::field<&Identity::root>("root", j::required, {}, &j::path_ops),
                         j::field<&Identity::manifest_hash>("manifestHash"),
                         j::field<&Identity::book_hash>("bookHash"));

}  // namespace world_promotion

// This sits between the two namespace blocks so that its name belongs to sorvel::model, and it
// must come after the Identity table and before the Record table, which takes its address.
extern constexpr j::TypeOps kBookIdentityEntry = j::type_ops_v<world_promotion::Identity>;

namespace world_promotion {

SORVEL_JSON_RECORD_TABLE(Record, "Record", j::refuse_unknown_keys(), j::field<&Record::version>("version"),
                         j::field<&Record::series_id>("seriesId"), j::field<&Record::id>("id"),
                         j::field<&Record::registry_hash>("registryHash"),
                         j::field<&Record::book>("book", j::required, {}, &kBookIdentityEntry),
                         j::field<&Record::shared_root>("sharedRoot", j::required, {}, &j::path_ops),
                         j::field<&Record::origin_hash>("originHash"));

// Success means only that the keys and types fit; a marker with version 2 reads without error, so
// the caller has to check the version.
Result<Record> read_promotion_restore_record_from_value(const j::Value& object) {
  return j::read_value<Record>(object);
}
Result<Identity> read_identity_from_value(const j::Value& object) { return j::read_value<Identity>(object); }

}  // namespace world_promotion
}  // namespace sorvel::model
