// Field tables of the narration record.
#include "model/narration/narration_record.hpp"

#include "json/record_entries.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The quoted keys are the JSON names and stand apart from the member names, so renaming a member
// leaves stored text readable, while changing a key cuts off text written with the old one. A key
// given without an option has to be present when a measurement is read.
SORVEL_JSON_RECORD_TABLE(AudioMeasurement, "AudioMeasurement", j::RecordOptions{},
                         j::field<&AudioMeasurement::duration_secs>("durationSecs"),
                         j::field<&AudioMeasurement::sample_rate_hz>("sampleRateHz"),
                         j::field<&AudioMeasurement::channels>("channels"),
                         j::field<&AudioMeasurement::peak_db>("peakDb"),
                         j::field<&AudioMeasurement::rms_db>("rmsDb"),
                         j::field<&AudioMeasurement::noise_floor_db>("noiseFloorDb"),
                         j::field<&AudioMeasurement::clipped_samples>("clippedSamples"),
                         j::field<&AudioMeasurement::head_silence_secs>("headSilenceSecs"),
                         j::field<&AudioMeasurement::tail_silence_secs>("tailSilenceSecs"));

// Words pair with enumerators by position: Imported is "imported", Mastered is "mastered". A new
// enumerator needs its word at the same place here, or later words shift to the wrong state.
SORVEL_JSON_ENUM_WORDS(NarrationTakeState, "imported", "mastered");

// Handles only a measurement that is there; null is dealt with one step earlier, by
// read_optional_measurement, which takes this function as its template argument.
Result<AudioMeasurement> read_audio_measurement(j::TextPosition& at) {
  return j::read_text_at<AudioMeasurement>(at);
}
// Null gives an empty optional; other text is handed to read_audio_measurement, whose error comes
// back unchanged.
Result<std::optional<AudioMeasurement>> read_optional_measurement(j::TextPosition& at) {
  return j::read_optional_text<AudioMeasurement, &read_audio_measurement>(at);
}

namespace {
// A take's `measurement` read from text goes through its reader, null included.
constexpr j::TypeOps kOptionalMeasurementOps = j::type_ops_v<std::optional<AudioMeasurement>>;
// The bool exists so that the call is made at namespace scope; nothing reads it afterwards, hence
// maybe_unused. The reader is tied to this ops object, and the `measurement` field points at the
// same object.
[[maybe_unused]] const bool kMeasurementReaderNamed = j::read_through(
    kOptionalMeasurementOps, j::text_readers_v<std::optional<AudioMeasurement>, &read_optional_measurement>);
}  // namespace

// The three optional keys may be missing, as they are for a take that has not been mastered or
// measured. `measurement` spells out its third argument as {} only to reach the fourth, the ops
// that carry the named reader.
SORVEL_JSON_RECORD_TABLE(
    NarrationTake, "NarrationTake", j::RecordOptions{}, j::field<&NarrationTake::id>("id"),
    j::field<&NarrationTake::script_index>("scriptIndex"),
    j::field<&NarrationTake::script_title>("scriptTitle"),
    j::field<&NarrationTake::source_path>("sourcePath"), j::field<&NarrationTake::imported_at>("importedAt"),
    j::field<&NarrationTake::state>("state"),
    j::field<&NarrationTake::measurement>("measurement", j::optional_defaulted, {}, &kOptionalMeasurementOps),
    j::field<&NarrationTake::mastered_path>("masteredPath", j::optional_defaulted),
    j::field<&NarrationTake::mastered_at>("masteredAt", j::optional_defaulted));

// `version` has to be in the text, while `settings` and `takes` may be left out. A freshly built
// NarrationFile already holds kDefaultNarrationSettings (-20.5, 80, true) and no takes.
SORVEL_JSON_RECORD_TABLE(NarrationFile, "NarrationFile", j::RecordOptions{},
                         j::field<&NarrationFile::version>("version"),
                         j::field<&NarrationFile::settings>("settings", j::defaulted),
                         j::field<&NarrationFile::takes>("takes", j::defaulted));

SORVEL_JSON_RECORD_TABLE(NarrationScriptSummary, "NarrationScriptSummary", j::RecordOptions{},
                         j::field<&NarrationScriptSummary::index>("index"),
                         j::field<&NarrationScriptSummary::title>("title"),
                         j::field<&NarrationScriptSummary::word_count>("wordCount"),
                         j::field<&NarrationScriptSummary::est_minutes>("estMinutes"));

// `measured` and `required` are text, not numbers, so code that needs the verdict goes by
// `passed`.
SORVEL_JSON_RECORD_TABLE(AcxCheck, "AcxCheck", j::RecordOptions{}, j::field<&AcxCheck::rule>("rule"),
                         j::field<&AcxCheck::passed>("passed"), j::field<&AcxCheck::measured>("measured"),
                         j::field<&AcxCheck::required>("required"),
                         j::field<&AcxCheck::fixable_by_mastering>("fixableByMastering"));

// The measurement is a plain member here, so it has to be present and uses the ordinary record
// ops, not the optional ones of a take.
SORVEL_JSON_RECORD_TABLE(AcxReport, "AcxReport", j::RecordOptions{}, j::field<&AcxReport::checks>("checks"),
                         j::field<&AcxReport::measurement>("measurement"));

SORVEL_JSON_RECORD_TABLE(AudiobookChapterEntry, "AudiobookChapterEntry", j::RecordOptions{},
                         j::field<&AudiobookChapterEntry::index>("index"),
                         j::field<&AudiobookChapterEntry::title>("title"),
                         j::field<&AudiobookChapterEntry::file>("file"),
                         j::field<&AudiobookChapterEntry::ssml_file>("ssmlFile"),
                         j::field<&AudiobookChapterEntry::word_count>("wordCount"),
                         j::field<&AudiobookChapterEntry::est_minutes>("estMinutes"));

// The totals are stored figures: the table does not derive them from `chapters`, so whoever fills
// the manifest keeps them in step.
SORVEL_JSON_RECORD_TABLE(AudiobookManifest, "AudiobookManifest", j::RecordOptions{},
                         j::field<&AudiobookManifest::title>("title"),
                         j::field<&AudiobookManifest::author>("author"),
                         j::field<&AudiobookManifest::language>("language"),
                         j::field<&AudiobookManifest::chapters>("chapters"),
                         j::field<&AudiobookManifest::total_words>("totalWords"),
                         j::field<&AudiobookManifest::total_est_minutes>("totalEstMinutes"),
                         j::field<&AudiobookManifest::pronunciation_count>("pronunciationCount"));

// One string serves both outcomes, so `ok` has to be looked at before `pathOrError` is used.
SORVEL_JSON_RECORD_TABLE(PackageFile, "PackageFile", j::RecordOptions{}, j::field<&PackageFile::file>("file"),
                         j::field<&PackageFile::ok>("ok"),
                         j::field<&PackageFile::path_or_error>("pathOrError"));

// Success is told per file through each PackageFile, so one answer can mix written and failed
// files.
SORVEL_JSON_RECORD_TABLE(AudiobookExportResult, "AudiobookExportResult", j::RecordOptions{},
                         j::field<&AudiobookExportResult::folder>("folder"),
                         j::field<&AudiobookExportResult::files>("files"),
                         j::field<&AudiobookExportResult::total_est_minutes>("totalEstMinutes"));

}  // namespace sorvel::model
