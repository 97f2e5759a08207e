// `narration.json` of a book project: the author's mastering settings and one take per narration
// script, each with the measured figures of its audio and, once mastered, its master file. The
// field tables live in narration_record.cpp; reading ignores unknown keys at every level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "model/feature/exchange.hpp"

namespace sorvel::model {

// What a measurement found in one audio file; levels in dB relative to full scale.
struct AudioMeasurement {
  float duration_secs = 0;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t channels = 0;
  float peak_db = 0;
  float rms_db = 0;
  float noise_floor_db = 0;
  std::uint64_t clipped_samples = 0;
  float head_silence_secs = 0;
  float tail_silence_secs = 0;
  bool operator==(const AudioMeasurement&) const = default;
};
SORVEL_JSON_RECORD(AudioMeasurement);

enum class NarrationTakeState { Imported, Mastered };
SORVEL_JSON_ENUM(NarrationTakeState);

struct NarrationTake {
  std::string id;
  std::uint64_t script_index = 0;
  std::string script_title;  // as it was when the take was made
  std::string source_path;
  std::string imported_at;
  NarrationTakeState state = NarrationTakeState::Imported;
  std::optional<AudioMeasurement> measurement;  // after mastering, the master's
  std::optional<std::string> mastered_path;
  std::optional<std::string> mastered_at;
  bool operator==(const NarrationTake&) const = default;
};
SORVEL_JSON_RECORD(NarrationTake);

// The author's mastering settings as a book starts with them (the record itself is declared
// with the other exchanged records).
inline constexpr NarrationSettings kDefaultNarrationSettings{-20.5f, 80.0f, true};

// The record of a book that has never been narrated is this default.
struct NarrationFile {
  std::uint32_t version = 1;
  NarrationSettings settings = kDefaultNarrationSettings;
  std::vector<NarrationTake> takes;  // in the order they were added
  bool operator==(const NarrationFile&) const = default;
};
SORVEL_JSON_RECORD(NarrationFile);

// One narration script as the studio lists it; the scripts themselves are never stored.
struct NarrationScriptSummary {
  std::uint64_t index = 0;
  std::string title;
  std::uint64_t word_count = 0;
  double est_minutes = 0;
  bool operator==(const NarrationScriptSummary&) const = default;
};
SORVEL_JSON_RECORD(NarrationScriptSummary);

// One row of the audiobook requirement check; sent to the front end, never stored.
struct AcxCheck {
  std::string rule;
  bool passed = false;
  std::string measured;
  std::string required;
  bool fixable_by_mastering = false;
  bool operator==(const AcxCheck&) const = default;
};
SORVEL_JSON_RECORD(AcxCheck);

struct AcxReport {
  std::vector<AcxCheck> checks;
  AudioMeasurement measurement;
  bool operator==(const AcxReport&) const = default;
};
SORVEL_JSON_RECORD(AcxReport);

// The audiobook script package: its manifest and what the export answers.
struct AudiobookChapterEntry {
  std::uint64_t index = 0;  // counted from 1
  std::string title;
  std::string file;
  std::string ssml_file;
  std::uint64_t word_count = 0;
  double est_minutes = 0;
  bool operator==(const AudiobookChapterEntry&) const = default;
};
SORVEL_JSON_RECORD(AudiobookChapterEntry);

struct AudiobookManifest {
  std::string title;
  std::string author;
  std::string language;
  std::vector<AudiobookChapterEntry> chapters;
  std::uint64_t total_words = 0;
  double total_est_minutes = 0;
  std::uint64_t pronunciation_count = 0;
  bool operator==(const AudiobookManifest&) const = default;
};
SORVEL_JSON_RECORD(AudiobookManifest);

struct PackageFile {
  std::string file;
  bool ok = false;
  std::string path_or_error;
  bool operator==(const PackageFile&) const = default;
};
SORVEL_JSON_RECORD(PackageFile);

struct AudiobookExportResult {
  std::string folder;
  std::vector<PackageFile> files;
  double total_est_minutes = 0;
  bool operator==(const AudiobookExportResult&) const = default;
};
SORVEL_JSON_RECORD(AudiobookExportResult);

// A take's `measurement` from JSON text: the record, and the field that may be null.
Result<AudioMeasurement> read_audio_measurement(json::TextPosition& at);
Result<std::optional<AudioMeasurement>> read_optional_measurement(json::TextPosition& at);

}  // namespace sorvel::model
