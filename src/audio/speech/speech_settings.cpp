/*
 * Loads the download settings from JSON and falls back to the struct's defaults without reporting
 * why, so a caller cannot tell a default from a failed read.
 */
#include "src/audio/speech/speech_settings.hpp"

#include "src/persistence/files/reads/json_files.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::audio {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(
    SpeechDownloadSettings, "SpeechDownloadSettings", j::RecordOptions{},
    j::field<&SpeechDownloadSettings::language_model_host>("languageModelHost", j::defaulted),
    j::field<&SpeechDownloadSettings::certificate_file>("certificateFile", j::defaulted));

SpeechDownloadSettings read_speech_settings() {
  auto folder = platform::application_data_folder();
  if (!folder) return {};
  auto settings = persistence::parse_json_file<SpeechDownloadSettings>(
      *folder / kSpeechSettingsFile, persistence::FileKind::Settings, persistence::Links::Follow);
  // A failed parse discards the file as a whole: one unusable key also loses the other's valid
  // value.
  if (!settings) return {};
  return std::move(*settings);
}

}  // namespace sorvel::audio
