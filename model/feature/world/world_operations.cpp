// Field tables of the World operation records.
#include "model/feature/world/world_operations.hpp"

#include "json/field_identifiers.hpp"
#include "model/world/results/operation_record_fields.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
// Binds the World operation records to their JSON keys, and with them how strictly each is read
// and how an absent value is written. A table lists its fields in positional order, and its
// options decide whether an unknown key is refused or skipped. Where a field's C++ type says too
// little, as with a path held in a string, the table passes a TypeOps object for it. Lists and
// maps need such an object built from their element's operations first, so the helpers stand above
// the tables that point to them. This one treats the entries of a text map as paths.
constexpr j::TypeOps path_map_ops = j::holder_ops<TextMap>(&j::path_ops);
}  // namespace

// By key, only `names` may be missing, which leaves the map empty; a missing `includeNotes` is an
// error even though the struct starts it at false.
SORVEL_JSON_RECORD_TABLE(IndependentCopyRequest, "Request", j::refuse_unknown_keys(),
                         j::field<&IndependentCopyRequest::operation_id>("operationId"),
                         j::field<&IndependentCopyRequest::entries>("entries"),
                         j::field<&IndependentCopyRequest::references>("references"),
                         j::field<&IndependentCopyRequest::names>("names", j::defaulted),
                         j::field<&IndependentCopyRequest::include_notes>("includeNotes"));
// `names` may be left off an array only with the required `includeNotes` after it, so a request
// of four elements is refused for its length, whatever its fourth element holds.
namespace {
// Without this, an array such as [id, entries, references, true] could have its fourth element
// judged as the map `names`, and the error would speak of its type instead of the length. It takes
// the record info that the table above defines, so it has to follow it.
[[maybe_unused]] const bool kCopyRequestLength =
    j::judge_length_first(sorvel_json_record_info_IndependentCopyRequest);
}  // namespace

// The three optional texts read as none when missing and are written as null, so the written
// object has the same fourteen keys whatever the review holds. `entities` and `assets` share the
// C++ type of `assetBytes`; passing usize_ops is what makes messages name them differently. The
// empty braces before it fill the place of the write rule and leave that at its default.
SORVEL_JSON_RECORD_TABLE(
    SeriesTransferReview, "Review", j::refuse_unknown_keys(),
    j::field<&SeriesTransferReview::request>("request"), j::field<&SeriesTransferReview::world_id>("worldId"),
    j::field<&SeriesTransferReview::prepared_at>("preparedAt"),
    j::field<&SeriesTransferReview::revision>("revision"),
    j::field<&SeriesTransferReview::series_name>("seriesName"),
    j::field<&SeriesTransferReview::book_projects>("bookProjects"),
    j::field<&SeriesTransferReview::destination>("destination"),
    j::field<&SeriesTransferReview::source_file>("sourceFile", j::optional, j::null_when_absent),
    j::field<&SeriesTransferReview::source_name>("sourceName", j::optional, j::null_when_absent),
    j::field<&SeriesTransferReview::original_backup>("originalBackup", j::optional, j::null_when_absent),
    j::field<&SeriesTransferReview::entities>("entities", j::required, {}, &j::usize_ops),
    j::field<&SeriesTransferReview::assets>("assets", j::required, {}, &j::usize_ops),
    j::field<&SeriesTransferReview::asset_bytes>("assetBytes"),
    j::field<&SeriesTransferReview::missing_media>("missingMedia"));

// A constexpr object at namespace scope has internal linkage unless declared extern. With it, this
// object and the next are single definitions that other translation units can refer to by address.
extern constexpr j::TypeOps kTransferRequestEntry = j::type_ops_v<series_transfer::Request>;
extern constexpr j::TypeOps kTransferIdentityEntry = j::type_ops_v<world_promotion::Identity>;
namespace {
// Keeps the address of the element operations above, so it must come after them and they must live
// as long as the program does.
constexpr j::TypeOps kBookIdentitiesOps =
    j::holder_ops<std::vector<world_promotion::Identity>>(&kTransferIdentityEntry);
}  // namespace

// `destination` passes path_ops, so it is handled as a path here, while the same-named field of
// SeriesTransferReview is plain text. `identities` needs the list operations built just above.
SORVEL_JSON_RECORD_TABLE(
    SeriesTransferRecord, "Record", j::refuse_unknown_keys(),
    j::field<&SeriesTransferRecord::version>("version"),
    j::field<&SeriesTransferRecord::request>("request", j::required, {}, &kTransferRequestEntry),
    j::field<&SeriesTransferRecord::registry_before>("registryBefore"),
    j::field<&SeriesTransferRecord::registry_after>("registryAfter"),
    j::field<&SeriesTransferRecord::identities>("identities", j::required, {}, &kBookIdentitiesOps),
    j::field<&SeriesTransferRecord::destination>("destination", j::required, {}, &j::path_ops));

// All three fields are required: a merge without any choices still has to send an empty `choices`
// object. Unknown keys are skipped here but refused in the delete request below, so
// {"entryId":"a","choices":{}} fails there.
SORVEL_JSON_RECORD_TABLE(EntryMergeRequest, "Request", j::RecordOptions{},
                         j::field<&EntryMergeRequest::source_id>("sourceId"),
                         j::field<&EntryMergeRequest::target_id>("targetId"),
                         j::field<&EntryMergeRequest::choices>("choices"));

SORVEL_JSON_RECORD_TABLE(EntryDeleteRequest, "Request", j::refuse_unknown_keys(),
                         j::field<&EntryDeleteRequest::entry_id>("entryId"));

// Omitting `activeDraftId` when it is absent, instead of writing null, would change the text that
// the acceptance token is hashed from. On reading, a request without the key is accepted and names
// no draft.
SORVEL_JSON_RECORD_TABLE(BranchAcceptanceRequest, "Request", j::RecordOptions{},
                         j::field<&BranchAcceptanceRequest::revision>("revision"),
                         j::field<&BranchAcceptanceRequest::selected>("selected"),
                         j::field<&BranchAcceptanceRequest::active_draft_id>("activeDraftId", j::optional,
                                                                             j::null_when_absent));

// `roots` and `bookIds` are both a TextMap; only `roots` passes path_map_ops, so its entries are
// read as paths and those of `bookIds` as ordinary text.
SORVEL_JSON_RECORD_TABLE(EntryMergeRecoveryRecord, "Record", j::refuse_unknown_keys(),
                         j::field<&EntryMergeRecoveryRecord::version>("version"),
                         j::field<&EntryMergeRecoveryRecord::id>("id"),
                         j::field<&EntryMergeRecoveryRecord::roots>("roots", j::required, {}, &path_map_ops),
                         j::field<&EntryMergeRecoveryRecord::world_id>("worldId"),
                         j::field<&EntryMergeRecoveryRecord::book_ids>("bookIds"));

// An entry that the import created is written with `before` null and its new content in `after`.
// The key stays even when the value is none, so both sides can be seen in each written change.
SORVEL_JSON_RECORD_TABLE(Delta, "Delta", j::RecordOptions{}, j::field<&Delta::id>("id"),
                         j::field<&Delta::before>("before", j::optional, j::null_when_absent),
                         j::field<&Delta::after>("after", j::optional, j::null_when_absent));

extern constexpr j::TypeOps kImportDeltaEntry = j::type_ops_v<Delta>;
namespace {
// One object serves both lists of the receipt below, so entities and relations are read and
// written by the same rules.
constexpr j::TypeOps kImportDeltasOps = j::holder_ops<std::vector<Delta>>(&kImportDeltaEntry);
}  // namespace

namespace markdown_import {
// Every field is required, `undone` included, so a receipt without that key is refused rather than
// taken as not undone. Refusing unknown keys applies to the receipt itself; the table of Delta has
// default options, so an extra key inside one change is skipped. The table stands in the namespace
// of its struct, which is why the code below qualifies the name of the record info.
SORVEL_JSON_RECORD_TABLE(Receipt, "Receipt", j::refuse_unknown_keys(), j::field<&Receipt::version>("version"),
                         j::field<&Receipt::id>("id"), j::field<&Receipt::world_id>("worldId"),
                         j::field<&Receipt::created_at>("createdAt"),
                         j::field<&Receipt::entities>("entities", j::required, {}, &kImportDeltasOps),
                         j::field<&Receipt::relations>("relations", j::required, {}, &kImportDeltasOps),
                         j::field<&Receipt::undone>("undone"));
}  // namespace markdown_import

// Looks the key up in the receipt's own table, so the numbers follow the order of its fields:
// "createdAt" is the fourth and gives 3. Inserting or moving a field there shifts the results, and
// callers relying on the documented numbers must change with it.
Result<std::size_t> import_receipt_field_from_key(std::string_view key) {
  return j::field_number_of_key(markdown_import::sorvel_json_record_info_Receipt, key);
}
namespace {
// Ties the function above to the receipt's record info, so that the record's keys are identified
// through it. Both the table and the function must be declared before this line.
[[maybe_unused]] const bool kImportReceiptKeys =
    j::identify_fields_by(markdown_import::sorvel_json_record_info_Receipt, import_receipt_field_from_key);
}  // namespace

// `choice` is written as null until there is one, so the front end finds the same four keys in
// every reference.
SORVEL_JSON_RECORD_TABLE(CopyReference, "CopyReference", j::RecordOptions{},
                         j::field<&CopyReference::id>("id"), j::field<&CopyReference::name>("name"),
                         j::field<&CopyReference::choice>("choice", j::optional, j::null_when_absent),
                         j::field<&CopyReference::detach_only>("detachOnly"));

SORVEL_JSON_RECORD_TABLE(BibleSourceIssue, "BibleSourceIssue", j::RecordOptions{},
                         j::field<&BibleSourceIssue::project_path>("projectPath"),
                         j::field<&BibleSourceIssue::title>("title"),
                         j::field<&BibleSourceIssue::message>("message"));

SORVEL_JSON_RECORD_TABLE(ReaderIssue, "ReaderIssue", j::RecordOptions{}, j::field<&ReaderIssue::code>("code"),
                         j::field<&ReaderIssue::page>("page"), j::field<&ReaderIssue::reference>("reference"),
                         j::field<&ReaderIssue::blocking>("blocking"));

// The counts of this and the following summaries are unsigned 64-bit values, and none of their
// fields is optional: a count of zero has to be present when read.
SORVEL_JSON_RECORD_TABLE(ReaderLineageSummary, "ReaderLineageSummary", j::RecordOptions{},
                         j::field<&ReaderLineageSummary::title>("title"),
                         j::field<&ReaderLineageSummary::subject_id>("subjectId"),
                         j::field<&ReaderLineageSummary::included_entries>("includedEntries"),
                         j::field<&ReaderLineageSummary::included_relations>("includedRelations"),
                         j::field<&ReaderLineageSummary::circular>("circular"));

SORVEL_JSON_RECORD_TABLE(ReaderTimelineSummary, "ReaderTimelineSummary", j::RecordOptions{},
                         j::field<&ReaderTimelineSummary::title>("title"),
                         j::field<&ReaderTimelineSummary::included_events>("includedEvents"),
                         j::field<&ReaderTimelineSummary::excluded_events>("excludedEvents"));

SORVEL_JSON_RECORD_TABLE(ReaderMapSummary, "ReaderMapSummary", j::RecordOptions{},
                         j::field<&ReaderMapSummary::title>("title"),
                         j::field<&ReaderMapSummary::layers>("layers"),
                         j::field<&ReaderMapSummary::pins>("pins"),
                         j::field<&ReaderMapSummary::regions>("regions"),
                         j::field<&ReaderMapSummary::routes>("routes"));

// What was left out is counted apart from what was included, and only cards, connections and
// drawings have such a count; groups have none.
SORVEL_JSON_RECORD_TABLE(ReaderCanvasSummary, "ReaderCanvasSummary", j::RecordOptions{},
                         j::field<&ReaderCanvasSummary::title>("title"),
                         j::field<&ReaderCanvasSummary::cards>("cards"),
                         j::field<&ReaderCanvasSummary::groups>("groups"),
                         j::field<&ReaderCanvasSummary::connections>("connections"),
                         j::field<&ReaderCanvasSummary::drawings>("drawings"),
                         j::field<&ReaderCanvasSummary::excluded_cards>("excludedCards"),
                         j::field<&ReaderCanvasSummary::excluded_connections>("excludedConnections"),
                         j::field<&ReaderCanvasSummary::excluded_drawings>("excludedDrawings"));

// `stage_times` has no field here, which is what keeps the timings out of the JSON. A preflight
// read from JSON therefore has zero times, and since the struct's equality compares them too, it
// differs from a measured one. `horizon` is the only value that may be absent, written as null.
SORVEL_JSON_RECORD_TABLE(ReaderPreflight, "ReaderPreflight", j::RecordOptions{},
                         j::field<&ReaderPreflight::horizon>("horizon", j::optional, j::null_when_absent),
                         j::field<&ReaderPreflight::included_entries>("includedEntries"),
                         j::field<&ReaderPreflight::included_images>("includedImages"),
                         j::field<&ReaderPreflight::included_timelines>("includedTimelines"),
                         j::field<&ReaderPreflight::included_lineages>("includedLineages"),
                         j::field<&ReaderPreflight::included_maps>("includedMaps"),
                         j::field<&ReaderPreflight::included_canvases>("includedCanvases"),
                         j::field<&ReaderPreflight::excluded_entries>("excludedEntries"),
                         j::field<&ReaderPreflight::excluded_facts>("excludedFacts"),
                         j::field<&ReaderPreflight::excluded_blocks>("excludedBlocks"),
                         j::field<&ReaderPreflight::excluded_private_categories>("excludedPrivateCategories"),
                         j::field<&ReaderPreflight::issues>("issues"),
                         j::field<&ReaderPreflight::content_ready>("contentReady"),
                         j::field<&ReaderPreflight::search_available>("searchAvailable"),
                         j::field<&ReaderPreflight::theme_included>("themeIncluded"),
                         j::field<&ReaderPreflight::revision>("revision"),
                         j::field<&ReaderPreflight::html>("html"));

// `before` and `after` are independent of each other: either may be null while the other holds
// text.
SORVEL_JSON_RECORD_TABLE(IdentityRepairChange, "IdentityRepairChange", j::RecordOptions{},
                         j::field<&IdentityRepairChange::path>("path"),
                         j::field<&IdentityRepairChange::before>("before", j::optional, j::null_when_absent),
                         j::field<&IdentityRepairChange::after>("after", j::optional, j::null_when_absent),
                         j::field<&IdentityRepairChange::truncated>("truncated"));

// `phase` is a plain string, so this table does not hold it to the four words named in the header.
// `progress` is an unsigned 8-bit number and cannot hold more than 255.
SORVEL_JSON_RECORD_TABLE(SpeechJobStatus, "SpeechJobStatus", j::RecordOptions{},
                         j::field<&SpeechJobStatus::id>("id"), j::field<&SpeechJobStatus::kind>("kind"),
                         j::field<&SpeechJobStatus::phase>("phase"),
                         j::field<&SpeechJobStatus::progress>("progress"),
                         j::field<&SpeechJobStatus::cancelling>("cancelling"),
                         j::field<&SpeechJobStatus::problem>("problem", j::optional, j::null_when_absent));

}  // namespace sorvel::model
