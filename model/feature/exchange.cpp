// Field tables of the records features exchange with the front end.
#include "model/feature/exchange.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Only title is a std::optional, and it takes no option here: an absent title is left out, unlike
// the fields marked null_when_absent in FirstExport.
SORVEL_JSON_RECORD_TABLE(SharedBlock, "SharedBlock", j::RecordOptions{}, j::field<&SharedBlock::id>("id"),
                         j::field<&SharedBlock::name>("name"), j::field<&SharedBlock::role>("role"),
                         j::field<&SharedBlock::title>("title"), j::field<&SharedBlock::nodes>("nodes"),
                         j::field<&SharedBlock::updated_at>("updatedAt"),
                         j::field<&SharedBlock::content_hash>("contentHash"));

// The keys are a subset of SharedBlock's, but the positions differ: updatedAt is the fourth field
// here and the sixth there, so a positional array of one record does not fit the other.
SORVEL_JSON_RECORD_TABLE(SharedBlockSummary, "SharedBlockSummary", j::RecordOptions{},
                         j::field<&SharedBlockSummary::id>("id"), j::field<&SharedBlockSummary::name>("name"),
                         j::field<&SharedBlockSummary::role>("role"),
                         j::field<&SharedBlockSummary::updated_at>("updatedAt"));

SORVEL_JSON_RECORD_TABLE(SharedSyncEntry, "SharedSyncEntry", j::RecordOptions{},
                         j::field<&SharedSyncEntry::section_id>("sectionId"),
                         j::field<&SharedSyncEntry::updated>("updated"));

// Six of the seven members are strings, so a swap of two neighbouring entries would still compile
// and read, only into the wrong members. The token is third here but second in RestoreInput.
SORVEL_JSON_RECORD_TABLE(UploadInput, "UploadInput", j::RecordOptions{},
                         j::field<&UploadInput::project_path>("projectPath"),
                         j::field<&UploadInput::backend_url>("backendUrl"),
                         j::field<&UploadInput::token>("token"),
                         j::field<&UploadInput::cloud_book_id>("cloudBookId"),
                         j::field<&UploadInput::base_revision>("baseRevision"),
                         j::field<&UploadInput::operation_id>("operationId"),
                         j::field<&UploadInput::account_id>("accountId"));

// parentDir is last and optional, yet its place is kept in the positional form, which therefore
// has six elements even when no folder is given.
SORVEL_JSON_RECORD_TABLE(RestoreInput, "RestoreInput", j::RecordOptions{},
                         j::field<&RestoreInput::backend_url>("backendUrl"),
                         j::field<&RestoreInput::token>("token"),
                         j::field<&RestoreInput::cloud_book_id>("cloudBookId"),
                         j::field<&RestoreInput::revision>("revision"),
                         j::field<&RestoreInput::account_id>("accountId"),
                         j::field<&RestoreInput::parent_dir>("parentDir"));

SORVEL_JSON_RECORD_TABLE(SizeReportFile, "SizeReportFile", j::RecordOptions{},
                         j::field<&SizeReportFile::path>("path"), j::field<&SizeReportFile::bytes>("bytes"));

// kind is a plain string and not an enum, so a category word that is new to this code still reads
// and is kept as it came.
SORVEL_JSON_RECORD_TABLE(SizeReportCategory, "SizeReportCategory", j::RecordOptions{},
                         j::field<&SizeReportCategory::kind>("kind"),
                         j::field<&SizeReportCategory::bytes>("bytes"),
                         j::field<&SizeReportCategory::files>("files"));

// A default-constructed policy supplies the numbers itself, giving 48, 30, true and 200 under
// these keys in this order.
SORVEL_JSON_RECORD_TABLE(SnapshotPolicy, "SnapshotPolicy", j::RecordOptions{},
                         j::field<&SnapshotPolicy::keep_everything_hours>("keepEverythingHours"),
                         j::field<&SnapshotPolicy::one_a_day_for_days>("oneADayForDays"),
                         j::field<&SnapshotPolicy::then_one_a_week>("thenOneAWeek"),
                         j::field<&SnapshotPolicy::max_snapshots>("maxSnapshots"));

// Words pair with enumerators by position: trash is 0 and "trash", permanent is 1 and "permanent".
// Swapping the words alone would turn a request for one mode into the other.
SORVEL_JSON_ENUM_WORDS(ProjectDeleteMode, "trash", "permanent");

// Gaps and exclusions are both pairs of strings, but their keys differ: what and why here, path
// and reason in the next table.
SORVEL_JSON_RECORD_TABLE(ArchiveGap, "ArchiveGap", j::RecordOptions{}, j::field<&ArchiveGap::what>("what"),
                         j::field<&ArchiveGap::why>("why"));

SORVEL_JSON_RECORD_TABLE(ArchiveExclusion, "ArchiveExclusion", j::RecordOptions{},
                         j::field<&ArchiveExclusion::path>("path"),
                         j::field<&ArchiveExclusion::reason>("reason"));

SORVEL_JSON_RECORD_TABLE(ArchiveGenerator, "ArchiveGenerator", j::RecordOptions{},
                         j::field<&ArchiveGenerator::app>("app"), j::field<&ArchiveGenerator::version>("version"));

// words is a number and the other three are strings; the summary is nested in the inventory under
// "book".
SORVEL_JSON_RECORD_TABLE(ArchiveBookSummary, "ArchiveBookSummary", j::RecordOptions{},
                         j::field<&ArchiveBookSummary::title>("title"),
                         j::field<&ArchiveBookSummary::author>("author"),
                         j::field<&ArchiveBookSummary::language>("language"),
                         j::field<&ArchiveBookSummary::words>("words"));

// The size stands between the path and the digest, so the first two positions match SizeReportFile
// and the third is this record's own.
SORVEL_JSON_RECORD_TABLE(ArchiveEntry, "ArchiveEntry", j::RecordOptions{}, j::field<&ArchiveEntry::path>("path"),
                         j::field<&ArchiveEntry::bytes>("bytes"), j::field<&ArchiveEntry::sha256>("sha256"));

// generator, book and the elements of the three lists are records with tables of their own above,
// so a key changed in one of those changes the archive inventory too.
SORVEL_JSON_RECORD_TABLE(ArchiveInventory, "ArchiveInventory", j::RecordOptions{},
                         j::field<&ArchiveInventory::format>("format"),
                         j::field<&ArchiveInventory::format_version>("formatVersion"),
                         j::field<&ArchiveInventory::spec_path>("specPath"),
                         j::field<&ArchiveInventory::created_at>("createdAt"),
                         j::field<&ArchiveInventory::generator>("generator"),
                         j::field<&ArchiveInventory::book>("book"),
                         j::field<&ArchiveInventory::entries>("entries"),
                         j::field<&ArchiveInventory::excluded>("excluded"),
                         j::field<&ArchiveInventory::gaps>("gaps"));

// pageCount and coverFilename are marked to be written as null when they hold nothing, so a reader
// of the record finds both keys whether or not the export had a value for them.
SORVEL_JSON_RECORD_TABLE(FirstExport, "FirstExport", j::RecordOptions{},
                         j::field<&FirstExport::book_id>("bookId"), j::field<&FirstExport::title>("title"),
                         j::field<&FirstExport::at>("at"), j::field<&FirstExport::format>("format"),
                         j::field<&FirstExport::page_count>("pageCount", j::optional, j::null_when_absent),
                         j::field<&FirstExport::cover_filename>("coverFilename", j::optional,
                                                                j::null_when_absent),
                         j::field<&FirstExport::dismissed>("dismissed"));

// completed, total and summary may be empty, but they keep their places in the positional form, so
// notify is the seventh element and readyTitle the eighth whatever the event carries.
SORVEL_JSON_RECORD_TABLE(ExportEvent, "ExportEvent", j::RecordOptions{}, j::field<&ExportEvent::id>("id"),
                         j::field<&ExportEvent::phase>("phase"), j::field<&ExportEvent::label>("label"),
                         j::field<&ExportEvent::completed>("completed"),
                         j::field<&ExportEvent::total>("total"), j::field<&ExportEvent::summary>("summary"),
                         j::field<&ExportEvent::notify>("notify"),
                         j::field<&ExportEvent::ready_title>("readyTitle"));

SORVEL_JSON_RECORD_TABLE(ArcRecipient, "ArcRecipient", j::RecordOptions{},
                         j::field<&ArcRecipient::name>("name"), j::field<&ArcRecipient::email>("email"));

// text is an optional list, which keeps two states apart: no text given, and a list given with
// nothing in it. Code that uses the slot has to test for the value before reading the list.
SORVEL_JSON_RECORD_TABLE(CoverageSlot, "CoverageSlot", j::RecordOptions{},
                         j::field<&CoverageSlot::text>("text", j::optional_defaulted),
                         j::field<&CoverageSlot::slot>("slot"), j::field<&CoverageSlot::family>("family"));

// The first two members are float, so a decimal such as 0.1 is held to single precision and may
// not compare equal to the same number kept as a double.
SORVEL_JSON_RECORD_TABLE(NarrationSettings, "NarrationSettings", j::RecordOptions{},
                         j::field<&NarrationSettings::target_rms_db>("targetRmsDb"),
                         j::field<&NarrationSettings::high_pass_hz>("highPassHz"),
                         j::field<&NarrationSettings::keep_wav_master>("keepWavMaster"));

// fireAt is a signed 64-bit number and is passed on without a unit, so nothing in this table can
// tell seconds from milliseconds.
SORVEL_JSON_RECORD_TABLE(Reminder, "Reminder", j::RecordOptions{}, j::field<&Reminder::id>("id"),
                         j::field<&Reminder::fire_at>("fireAt"), j::field<&Reminder::title>("title"),
                         j::field<&Reminder::body>("body"));

// Eight words for eight enumerators, paired by position: "trim" is the fifth word and
// MatchField::trim has the value 4. A word inserted here without its enumerator at the same place
// would shift the ones after it.
SORVEL_JSON_ENUM_WORDS(MatchField, "author", "publisher", "language", "keywords", "trim", "binding",
                       "margins", "bleed");

}  // namespace sorvel::model
