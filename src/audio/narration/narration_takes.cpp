/*
 * Turns recordings into stored takes and measures finished masters. Both routes decode a file and
 * pass the samples to measure_audio inside audio_engine_guard, so the figures of a take and of its
 * master are made the same way. No state is kept here; a take lives in the project's narration
 * store.
 */
#include "src/audio/narration/narration_takes.hpp"

#include "src/audio/narration/audio_decoding.hpp"
#include "src/audio/narration/audio_engine_guard.hpp"
#include "src/audio/narration/audio_measurement.hpp"
#include "src/domain/narration/narration_scripts.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/narration/narration_store.hpp"

namespace sorvel::audio {

namespace fs = std::filesystem;

Result<model::NarrationFile> add_take_from_file(const fs::path& project, std::uint64_t script_index,
                                                const std::string& script_title, const fs::path& source) {
  auto decoded = decode_audio_file(source);
  if (!decoded) return make_error(friendly_audio_error(decoded.error()));
  auto measured = audio_engine_guard("measure that recording", [&] { return measure_audio(*decoded); });
  if (!measured) return std::move(measured).take_error();
  // The record is begun only after decoding and measuring have succeeded, so an unreadable file
  // leaves the project's stored takes as they were.
  model::NarrationTake take;
  take.id = persistence::new_uuid_v4();
  take.script_index = script_index;
  take.script_title = script_title;
  take.source_path = persistence::path_display_text(source);
  take.imported_at = persistence::current_timestamp();
  take.state = model::NarrationTakeState::Imported;
  take.measurement = *measured;
  return persistence::put_narration_take(project, std::move(take));
}

std::string master_file_stem(std::uint64_t script_index, std::string_view script_title) {
  // Script indexes start at 0 and the numbers in file names at 1: index 11 is passed on as 12.
  return domain::narration_file_stem(script_index + 1, script_title);
}

Result<model::AudioMeasurement> measure_master(const fs::path& mp3, const DecodedAudio& mastered) {
  // Read back what was written; a master that cannot be read is measured as it was made.
  const auto decoded = decode_audio_file(mp3);
  // This may refer into decoded, which therefore has to outlive the measuring below.
  const DecodedAudio& measured = decoded ? *decoded : mastered;
  return audio_engine_guard("measure the mastered audio", [&] { return measure_audio(measured); });
}

}  // namespace sorvel::audio
