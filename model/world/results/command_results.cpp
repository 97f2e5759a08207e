// Field tables of the command-result records.
#include "model/world/results/command_results.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Each row binds a member to its JSON key by pointer to member, so renaming the C++ member leaves
// the output alone, while changing the string changes what the front end receives. `world` and
// `manuscripts` are nested records, written through the tables in entry_change_records.cpp.
SORVEL_JSON_RECORD_TABLE(EntryChangeReview, "EntryChangeReview", j::RecordOptions{},
                         j::field<&EntryChangeReview::source_revision>("sourceRevision"),
                         j::field<&EntryChangeReview::revision>("revision"),
                         j::field<&EntryChangeReview::prepared_at>("preparedAt"),
                         j::field<&EntryChangeReview::world>("world"),
                         j::field<&EntryChangeReview::manuscripts>("manuscripts"));

// Uses the same spellings, "revision" and "preparedAt", as the full review above. Code that
// handles both records by those keys needs the two tables to change together.
SORVEL_JSON_RECORD_TABLE(EntryChangeStamp, "EntryChangeStamp", j::RecordOptions{},
                         j::field<&EntryChangeStamp::revision>("revision"),
                         j::field<&EntryChangeStamp::prepared_at>("preparedAt"));

// null_when_absent keeps the key when no World copy exists. A 800 by 600 plate without one is
// written as {"filename":"a.png","worldImage":null,"width":800,"height":600}.
SORVEL_JSON_RECORD_TABLE(WorldPlateRecord, "WorldPlateRecord", j::RecordOptions{},
                         j::field<&WorldPlateRecord::filename>("filename"),
                         j::field<&WorldPlateRecord::world_image>("worldImage", j::optional,
                                                                  j::null_when_absent),
                         j::field<&WorldPlateRecord::width>("width"),
                         j::field<&WorldPlateRecord::height>("height"));

// Shared by the import and export reviews below, so a key changed here changes the elements of
// "mediaWarnings" in both.
SORVEL_JSON_RECORD_TABLE(MediaWarning, "MediaWarning", j::RecordOptions{},
                         j::field<&MediaWarning::reference>("reference"),
                         j::field<&MediaWarning::reason>("reason"));

// Two kinds of absence meet here. The four source reports are optionals without null_when_absent,
// so a missing one leaves no key, while `schema_version` carries the flag and stays as null. With
// no source report the text opens with "revision"; with a Word report it opens with "docx".
// Dropping the flag would make "schemaVersion" vanish instead of reading null.
SORVEL_JSON_RECORD_TABLE(
    WorldImportReview, "WorldImportReview", j::RecordOptions{}, j::field<&WorldImportReview::docx>("docx"),
    j::field<&WorldImportReview::obsidian>("obsidian"), j::field<&WorldImportReview::notion>("notion"),
    j::field<&WorldImportReview::scrivener>("scrivener"), j::field<&WorldImportReview::revision>("revision"),
    j::field<&WorldImportReview::source_name>("sourceName"),
    j::field<&WorldImportReview::destination_name>("destinationName"),
    j::field<&WorldImportReview::schema_version>("schemaVersion", j::optional, j::null_when_absent),
    j::field<&WorldImportReview::target_schema_version>("targetSchemaVersion"),
    j::field<&WorldImportReview::entities>("entities"), j::field<&WorldImportReview::maps>("maps"),
    j::field<&WorldImportReview::events>("events"), j::field<&WorldImportReview::boards>("boards"),
    j::field<&WorldImportReview::assets>("assets"), j::field<&WorldImportReview::asset_bytes>("assetBytes"),
    j::field<&WorldImportReview::added_assets>("addedAssets"),
    j::field<&WorldImportReview::replaced_assets>("replacedAssets"),
    j::field<&WorldImportReview::missing_media>("missingMedia"),
    j::field<&WorldImportReview::media_warnings>("mediaWarnings"),
    j::field<&WorldImportReview::duplicate_ids>("duplicateIds"),
    j::field<&WorldImportReview::empty_ids>("emptyIds"),
    j::field<&WorldImportReview::unsupported_fields>("unsupportedFields"),
    j::field<&WorldImportReview::can_import>("canImport"));

// Holds no optional member and no omit_empty row, so all seventeen keys are written even for a
// default record: counts as 0, lists as [] and "canExport" as false. The shared counts and lists
// use the same key spellings as the import review, but `stamp`, `folder`, `files` and
// `output_bytes` exist only here.
SORVEL_JSON_RECORD_TABLE(PortableExportReview, "PortableExportReview", j::RecordOptions{},
                         j::field<&PortableExportReview::stamp>("stamp"),
                         j::field<&PortableExportReview::revision>("revision"),
                         j::field<&PortableExportReview::folder>("folder"),
                         j::field<&PortableExportReview::source_name>("sourceName"),
                         j::field<&PortableExportReview::entities>("entities"),
                         j::field<&PortableExportReview::maps>("maps"),
                         j::field<&PortableExportReview::events>("events"),
                         j::field<&PortableExportReview::boards>("boards"),
                         j::field<&PortableExportReview::assets>("assets"),
                         j::field<&PortableExportReview::asset_bytes>("assetBytes"),
                         j::field<&PortableExportReview::files>("files"),
                         j::field<&PortableExportReview::output_bytes>("outputBytes"),
                         j::field<&PortableExportReview::missing_media>("missingMedia"),
                         j::field<&PortableExportReview::media_warnings>("mediaWarnings"),
                         j::field<&PortableExportReview::duplicate_ids>("duplicateIds"),
                         j::field<&PortableExportReview::empty_ids>("emptyIds"),
                         j::field<&PortableExportReview::can_export>("canExport"));

// Zero counts are written too: two books and one World give {"books":2,"worlds":1,"apparatus":0}.
SORVEL_JSON_RECORD_TABLE(SeriesUpdateCounts, "SeriesUpdateCounts", j::RecordOptions{},
                         j::field<&SeriesUpdateCounts::books>("books"),
                         j::field<&SeriesUpdateCounts::worlds>("worlds"),
                         j::field<&SeriesUpdateCounts::apparatus>("apparatus"));

// `book` is a json::Value, so it is written as the parsed value it holds and does not pass through
// the Book record's table.
SORVEL_JSON_RECORD_TABLE(EntryChangeBookResult, "EntryChangeBookResult", j::RecordOptions{},
                         j::field<&EntryChangeBookResult::project_path>("projectPath"),
                         j::field<&EntryChangeBookResult::book>("book"));

// The inner record has a "book" key of its own, so the manuscript sits two levels down:
// "book":{"projectPath":…,"book":…}. When no book is present the outer key is null, and a consumer
// must test it before going deeper.
SORVEL_JSON_RECORD_TABLE(EntryChangeOutcome, "EntryChangeOutcome", j::RecordOptions{},
                         j::field<&EntryChangeOutcome::receipt_id>("receiptId"),
                         j::field<&EntryChangeOutcome::world>("world"),
                         j::field<&EntryChangeOutcome::book>("book", j::optional, j::null_when_absent));

// `world` is a typed World here, written by that record's own table, whereas EntryChangeOutcome
// carries its World as a parsed value. A change to the World table therefore shows up in this
// answer but not in that one.
SORVEL_JSON_RECORD_TABLE(MarkdownImportResult, "MarkdownImportResult", j::RecordOptions{},
                         j::field<&MarkdownImportResult::world>("world"),
                         j::field<&MarkdownImportResult::batch_id>("batchId"));

// `version` starts at 1 in the struct, so a record whose maker never sets it is written with
// "version":1. An empty `editions` is still written, as [].
SORVEL_JSON_RECORD_TABLE(DerivedEditionsSaveResult, "DerivedEditionsSaveResult", j::RecordOptions{},
                         j::field<&DerivedEditionsSaveResult::version>("version"),
                         j::field<&DerivedEditionsSaveResult::editions>("editions"),
                         j::field<&DerivedEditionsSaveResult::book>("book"));

}  // namespace sorvel::model
