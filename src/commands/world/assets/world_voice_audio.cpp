/*
 * Stores, reads and exports the audio files of a World's voice memos for the window. Each handler
 * copies its arguments out of the call, runs the persistence work as a blocking job and answers
 * with a JSON record, or with null for an export. The record tables set the JSON keys of the two
 * answers, and the conversion from the persistence layer's result is shared with the command that
 * turns a recorded draft into an asset.
 */
#include "src/commands/world/assets/world_voice_audio.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/runtime.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/voice/voice_assets.hpp"

namespace sorvel::commands {

namespace j = sorvel::json;
// The keys are part of what the window reads: duration_ms goes out as durationMs, so renaming a
// C++ member leaves the JSON alone as long as the text here stays.
SORVEL_JSON_RECORD_TABLE(StoredVoiceAsset, "StoredVoiceAsset", j::RecordOptions{},
                         j::field<&StoredVoiceAsset::asset>("asset"),
                         j::field<&StoredVoiceAsset::duration_ms>("durationMs"),
                         j::field<&StoredVoiceAsset::peaks>("peaks"));
SORVEL_JSON_RECORD_TABLE(VoiceAudioPayload, "VoiceAudioPayload", j::RecordOptions{},
                         j::field<&VoiceAudioPayload::base64>("base64"),
                         j::field<&VoiceAudioPayload::duration_ms>("durationMs"),
                         j::field<&VoiceAudioPayload::peaks>("peaks"));

// Flattens the nested analysis into the answer's own record, which shares its name with the
// persistence type but is a different type. The argument is const, so the peaks are copied.
StoredVoiceAsset stored_voice_asset_answer(const persistence::StoredVoiceAsset& stored) {
  return {stored.asset, stored.analysis.duration_ms, stored.analysis.peaks};
}

namespace {

// Each command runs its file and decoding work as one job on the blocking pool. The paths are
// taken as the texts they are: the checks of the name come first, and the file layer refuses a
// path holding NUL itself.
app::Answer world_write_voice_audio(app::Call& call) {
  auto world_file = call.arg<std::string>("worldFile");
  auto expected = call.arg<std::string>("expectedWorldId");
  auto name = call.arg<std::string>("name");
  auto base64 = call.arg<std::string>("base64");
  // The job reads the four texts above by reference, so they have to outlive it; the handler's
  // wait for the result ensures that.
  auto stored = call.app().runtime().run_blocking<persistence::StoredVoiceAsset>([&] {
    return persistence::store_voice_asset(world_file, expected, name, base64, exporting::base64_decode);
  });
  if (!stored) return std::move(stored).take_error();
  return app::record_answer(stored_voice_asset_answer(*stored));
}

app::Answer world_read_voice_audio(app::Call& call) {
  auto world_file = call.arg<std::string>("worldFile");
  auto name = call.arg<std::string>("name");
  auto loaded = call.app().runtime().run_blocking<persistence::LoadedVoiceAsset>(
      [&] { return persistence::load_voice_asset(world_file, name); });
  if (!loaded) return std::move(loaded).take_error();
  // Duration and peaks come from the analysis loaded with the bytes, so playback gets all three
  // from one call.
  return app::record_answer(VoiceAudioPayload{exporting::base64_encode(loaded->bytes),
                                              loaded->analysis.duration_ms, loaded->analysis.peaks});
}

app::Answer world_export_voice_audio(app::Call& call) {
  auto world_file = call.arg<std::string>("worldFile");
  auto name = call.arg<std::string>("name");
  auto output = call.arg<std::string>("outputPath");
  // An export has nothing to hand back, so true just marks success and the handler answers null.
  // The written return type lets the lambda return either an error or a bool.
  auto done = call.app().runtime().run_blocking<bool>([&]() -> Result<bool> {
    if (auto exported = persistence::export_voice_asset(world_file, name, output); !exported)
      return std::move(exported).take_error();
    return true;
  });
  if (!done) return std::move(done).take_error();
  return app::null_answer();
}

}  // namespace

void register_world_voice_audio_commands(app::AppContext& app) {
  app::register_command(app, "world_write_voice_audio", world_write_voice_audio);
  app::register_command(app, "world_read_voice_audio", world_read_voice_audio);
  app::register_command(app, "world_export_voice_audio", world_export_voice_audio);
}

}  // namespace sorvel::commands
