/*
 * Runs the speech commands around a single job slot for the process. Installing the speech pack
 * and transcribing a voice note each start a job, hand its work to the blocking pool and answer at
 * once with the job's id. The front end uses that id to ask for the state, to cancel, and to fetch
 * a finished transcript. The device's AI switch is read again at each step that matters, because
 * it can be turned off while a job or a lookup is running.
 */
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "json/value.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/audio/speech/speech_job_slot.hpp"
#include "src/audio/speech/speech_model_file.hpp"
#include "src/audio/speech/transcription_job.hpp"
#include "src/audio/world_voice/voice_recording.hpp"
#include "src/commands/speech/speech_commands.hpp"
#include "src/persistence/settings/app_settings.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {

// Nothing is kept between calls here, so a command that asks twice can see a change made in
// between.
bool local_transcription_enabled() {
  auto folder = platform::application_data_folder();
  return folder && persistence::read_app_settings(*folder).ai_enabled;
}

namespace {

// The model the commands verify: the build's size and digest. A build made with its tests
// (SORVEL_TESTS) lets the test harness, which has no real model, name a small scripted one:
// "<bytes> <sha256>" in the environment variable SORVEL_TEST_SPEECH_MODEL. A build without them
// reads no such variable, and no file the author keeps can change the model either.
audio::SpeechModelCheck speech_model_check_of_this_run() {
  audio::SpeechModelCheck check;
#ifdef SORVEL_TEST_SPEECH_SEAM
  // The default check is returned for a variable that is unset or malformed, so a typing error
  // never leaves a half-filled check.
  const char* named = std::getenv("SORVEL_TEST_SPEECH_MODEL");
  if (named == nullptr) return check;
  const std::string_view text(named);
  const std::size_t space = text.find(' ');
  std::uint64_t bytes = 0;
  if (space == std::string_view::npos) return check;
  // The number must fill everything before the space and 64 characters must follow it. "1024 " and
  // 64 characters make 69 in all, and 69 - 4 - 1 = 64, so it is accepted; "10x4 " stops at the x
  // and is not. Only the length of the digest is checked, not its characters.
  auto [end, ec] = std::from_chars(text.data(), text.data() + space, bytes);
  if (ec != std::errc() || end != text.data() + space || text.size() - space - 1 != 64) return check;
  return {bytes, std::string(text.substr(space + 1))};
#else
  return check;
#endif
}

// Shared by the state and cancel commands, so that both answer with the same status record.
app::Answer job_state_answer(Result<model::SpeechJobStatus> state) {
  if (!state) return std::move(state).take_error();
  return app::record_answer(*state);
}

// Gives a started job's work to the blocking pool. A job no thread can be started for is ended
// before the refusal goes on to the caller: left running, it would hold the one speech job of the
// process with nothing to finish it, and every later start would be told to wait.
void hand_to_blocking_pool(app::Call& call, const audio::StartedSpeechJob& started,
                           std::function<void()> work) {
  try {
    call.app().runtime().spawn_blocking(std::move(work));
  } catch (const std::system_error& e) {
    // The job takes the exception's text as its error, so a later question about its state can
    // tell why it ended.
    audio::finish_speech_job(started.id, make_error(e.what()));
    // Rethrown so that the starting command does not go on to answer with the id of a job that has
    // already ended.
    throw;
  }
}

// The switch is passed down rather than checked here, which leaves it to the job slot what to say
// when it is off.
app::Answer world_speech_job_state(app::Call& call) {
  auto id = call.arg<std::string>("id");
  return job_state_answer(audio::speech_job_state(local_transcription_enabled(), id));
}

// Does not look at the switch, so a job that is still running can be cancelled after the author
// has turned AI off.
app::Answer world_speech_job_cancel(app::Call& call) {
  auto id = call.arg<std::string>("id");
  return job_state_answer(audio::cancel_speech_job(id));
}

app::Answer world_speech_pack_status(app::Call& call) {
  const bool enabled = local_transcription_enabled();
  const auto check = speech_model_check_of_this_run();
  // Capturing by reference works because `run_blocking` returns only with the result, while these
  // locals are still alive.
  auto status = call.app().runtime().run_blocking<audio::SpeechPackStatus>(
      [&]() -> Result<audio::SpeechPackStatus> { return audio::read_speech_pack_status(enabled, check); });
  if (!status) return std::move(status).take_error();
  return app::record_answer(*status);
}

app::Answer world_speech_pack_install(app::Call& call) {
  if (!local_transcription_enabled()) return make_error(std::string(audio::kLocalSpeechOff));
  auto folder = audio::speech_pack_dir();
  // The folder is found before the job is started: an error after the start would leave the slot
  // taken by a job with no work.
  if (!folder) return std::move(folder).take_error();
  // An installation belongs to no voice note, so it has no owner.
  auto started = audio::start_speech_job(audio::kSpeechInstall, std::nullopt);
  if (!started) return std::move(started).take_error();
  const audio::SpeechModelSource source{audio::SPEECH_MODEL_URL, speech_model_check_of_this_run(),
                                        audio::read_speech_settings().certificate_file};
  // Everything is captured by value, because this command returns while the installation is still
  // running.
  hand_to_blocking_pool(call, *started,
                        [folder = *folder, id = started->id, control = started->control, source] {
                          audio::install_speech_pack(folder, id, control, source);
                        });
  return app::json_answer(json::Value(started->id));
}

// Checks the voice note's owner first and starts the job only then, so a wrong world or entry
// never takes the slot.
app::Answer world_voice_transcribe(app::Call& call) {
  auto world_file = call.arg<std::string>("worldFile");
  auto world_id = call.arg<std::string>("expectedWorldId");
  auto entry_id = call.arg<std::string>("entryId");
  auto asset = call.arg<std::string>("asset");
  auto language = call.arg<std::string>("language");
  auto vocabulary = call.arg<std::string>("vocabulary");
  if (!local_transcription_enabled()) return make_error(std::string(audio::kLocalSpeechOff));
  auto folder = audio::speech_pack_dir();
  if (!folder) return std::move(folder).take_error();
  auto owner = call.app().runtime().run_blocking<audio::VoiceOwner>(
      [&] { return audio::resolve_voice_owner(world_file, world_id, entry_id); });
  if (!owner) return std::move(owner).take_error();
  // Asked again because the owner lookup waits on the pool, and the switch may have been turned
  // off meanwhile.
  if (!local_transcription_enabled()) return make_error(std::string(audio::kLocalSpeechOff));
  auto started = audio::start_speech_job(audio::kSpeechTranscribe, *owner);
  if (!started) return std::move(started).take_error();
  // Uses the world file as the lookup resolved it, not as the caller wrote it, and copies what the
  // job needs out of this call.
  audio::TranscriptionRequest request{*folder,    owner->world_file,
                                      asset,      language,
                                      vocabulary, speech_model_check_of_this_run()};
  hand_to_blocking_pool(call, *started,
                        [id = started->id, request = std::move(request), control = started->control] {
                          audio::run_transcription_job(id, request, control);
                        });
  // Only the id goes back; the text is fetched with `world_speech_job_result` once the job is
  // ready.
  return app::json_answer(json::Value(started->id));
}

// Hands over a finished transcript, provided that its voice note still has the same owner as when
// the job began.
app::Answer world_speech_job_result(app::Call& call) {
  auto id = call.arg<std::string>("id");
  if (!local_transcription_enabled()) return make_error(std::string(audio::kLocalSpeechOff));
  auto owner = audio::ready_transcript_owner(id);
  if (!owner) return std::move(owner).take_error();
  // The World may have been edited while the job ran, so the owner stored with the job is resolved
  // once more against the file.
  auto still = call.app().runtime().run_blocking<audio::VoiceOwner>(
      [&] { return audio::resolve_voice_owner(owner->world_file, owner->world_id, owner->entry_id); });
  if (!still) return std::move(still).take_error();
  if (!local_transcription_enabled()) return make_error(std::string(audio::kLocalSpeechOff));
  // The transcript is taken last, so each refusal above returns before anything has been removed
  // from the job.
  auto transcript = audio::take_ready_transcript(id);
  if (!transcript) return std::move(transcript).take_error();
  return app::record_answer(*transcript);
}

}  // namespace

void register_speech_commands(app::AppContext& app) {
  app::register_command(app, "world_speech_job_state", world_speech_job_state);
  app::register_command(app, "world_speech_job_cancel", world_speech_job_cancel);
  app::register_command(app, "world_speech_pack_status", world_speech_pack_status);
  app::register_command(app, "world_speech_pack_install", world_speech_pack_install);
  app::register_command(app, "world_voice_transcribe", world_voice_transcribe);
  app::register_command(app, "world_speech_job_result", world_speech_job_result);
}

}  // namespace sorvel::commands
