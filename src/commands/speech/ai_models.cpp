/*
 * Answers the status, download and deletion of the optional language-model file. Status and
 * deletion work directly on the models folder, whatever the AI setting says. A download needs the
 * setting on and takes a process-wide claim, then runs on the blocking pool and emits progress
 * events while the command waits for the final status. The claim is given back on every way out.
 */
#include <atomic>
#include <string>

#include "json/text.hpp"
#include "json/value.hpp"
#include "src/ai_runtime/model_download.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/audio/speech/speech_settings.hpp"
#include "src/commands/speech/speech_commands.hpp"
#include "src/persistence/settings/app_settings.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

// The application settings of this device; the defaults (AI features off) when the application's
// data folder cannot be found.
persistence::AppSettings current_app_settings() {
  auto folder = platform::application_data_folder();
  if (!folder) return persistence::AppSettings{};
  return persistence::read_app_settings(*folder);
}

app::Answer status_answer(Result<ai_runtime::AiModelStatus> status) {
  if (!status) return std::move(status).take_error();
  return app::record_answer(*status);
}

app::Answer ai_model_status(app::Call&) {
  auto folder = ai_runtime::models_folder();
  if (!folder) return std::move(folder).take_error();
  return status_answer(
      ai_runtime::model_file_status(*folder));
}

// Gives the download flag back once: at the end of the job, or when a job that never ran is dropped.
struct DownloadClaim {
  // The exchange lets only the first release through. A second one, from the destructor after the
  // job's own, could otherwise free a claim that a later download had taken in the meantime.
  std::atomic<bool> held{true};
  void release() {
    if (held.exchange(false)) ai_runtime::release_model_download();
  }
  ~DownloadClaim() { release(); }
};

app::Answer ai_model_download(app::Call& call) {
  // Checked before the claim is taken, so a refusal here has nothing to give back.
  if (!current_app_settings().ai_enabled)
    return make_error(
        "AI features are turned off on this device. Nothing was downloaded and no network request was made.");
  if (!ai_runtime::claim_model_download()) return make_error("A model download is already in progress.");
  // Shared between this function and the job: whichever lets go last runs the destructor, which
  // covers a job that is dropped before it runs.
  auto claim = std::make_shared<DownloadClaim>();
  const auto settings = audio::read_speech_settings();
  const ai_runtime::ModelSource source{settings.language_model_host, settings.certificate_file};
  app::AppContext* app = &call.app();
  auto status = call.app().runtime().run_blocking<ai_runtime::AiModelStatus>(
      [claim, source, app]() -> Result<ai_runtime::AiModelStatus> {
        // Releases the claim when the job's body ends, by return or by exception. That is before
        // the runtime can pass the result on, so a caller that has its answer can start another
        // download at once.
        struct EndOfJob {
          DownloadClaim& claim;
          ~EndOfJob() { claim.release(); }
        } end_of_job{*claim};
        auto folder = ai_runtime::models_folder();
        if (!folder) return std::move(folder).take_error();
        // `total` is empty when the full size is not known, so a listener cannot count on a
        // percentage. A progress event that cannot be sent does not stop the download.
        return ai_runtime::download_model_file(
            *folder, source, [app](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
              const ai_runtime::AiModelDownloadProgress payload{downloaded, total};
              (void)app->emit("ai-model-download-progress", json::write_compact(payload));
            });
      });
  // Drops this function's share; if the job never ran and its copy is gone, this is what frees the
  // claim.
  claim.reset();
  return status_answer(std::move(status));
}

app::Answer ai_model_delete(app::Call&) {
  auto folder = ai_runtime::models_folder();
  if (!folder) return std::move(folder).take_error();
  return status_answer(
      ai_runtime::delete_model_files(*folder));
}

}  // namespace

void register_ai_model_commands(app::AppContext& app) {
  app::register_command(app, "ai_model_status", ai_model_status);
  app::register_command(app, "ai_model_download", ai_model_download);
  app::register_command(app, "ai_model_delete", ai_model_delete);
}

}  // namespace sorvel::commands
