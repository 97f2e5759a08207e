#include "src/commands/cloud/cloud_commands.hpp"

#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/cloud/flows/cloud_flows.hpp"
#include "src/cloud/program_transport.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/persistence/cloud/archive/cloud_size_report.hpp"
#include "src/persistence/cloud/series/cloud_series_members.hpp"
#include "src/persistence/cloud/update/cloud_recovery_versions.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/settings/recent_projects.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

namespace cs = sorvel::cloud_sync;
namespace fs = std::filesystem;

std::string error_text(const cs::CloudError& error) {
  return json::write_compact(cs::cloud_error_value(error));
}

app::Answer reject(std::string detail) {
  return make_error(error_text(cs::cloud_error_from_text(std::move(detail))));
}

template <class T>
app::Answer answer_of(const cs::CloudOutcome<T>& outcome) {
  if (!outcome) return make_error(error_text(outcome.error()));
  return app::record_answer(outcome.value());
}

// Runs the work on the blocking pool; work that does not complete answers `interrupted`.
app::Answer on_pool(app::Call& call, std::string interrupted, std::function<app::Answer()> work) {
  auto done = std::make_shared<bool>(false);
  auto result =
      call.app().runtime().run_blocking<std::string>([work = std::move(work), done]() -> Result<std::string> {
        auto answer = work();
        *done = true;
        return answer;
      });
  if (!*done) return reject(std::move(interrupted));
  return result;
}

Result<cs::CloudContext> cloud_context() {
  auto folder = platform::application_data_folder();
  if (!folder) return std::move(folder).take_error();
  cs::CloudContext context;
  context.data_folder = *folder;
  context.transport = cs::program_cloud_transport();
  if (auto documents = documents_folder()) context.documents_folder = *documents;
  return context;
}

app::Answer cloud_upload_snapshot(app::Call& call) {
  auto input = call.arg<cs::UploadInput>("input");
  auto context = cloud_context();
  if (!context) return reject(context.error());
  return on_pool(call, "Cloud sync was interrupted. Your local book is safe.", [input, context = *context] {
    auto uploaded = cs::upload_cloud_book(context, input);
    if (uploaded || !cs::cloud_upload_waiting(context.data_folder, input)) return answer_of(uploaded);
    // The front end keeps the operation for backing up again only when it says so.
    json::Value refused = cs::cloud_error_value(uploaded.error());
    refused.as_object().insert_or_assign("retry", json::Value(true));
    return app::Answer(make_error(json::write_compact(refused)));
  });
}

app::Answer cloud_update_snapshot(app::Call& call) {
  auto input = call.arg<cs::UpdateInput>("input");
  auto context = cloud_context();
  if (!context) return reject(context.error());
  return on_pool(
      call, "The Cloud update was interrupted. Reopen the book to recover it.",
      [input, context = *context] { return answer_of(cs::update_local_book_from_cloud(context, input)); });
}

app::Answer cloud_restore_snapshot(app::Call& call) {
  auto input = call.arg<cs::RestoreInput>("input");
  auto context = cloud_context();
  if (!context) return reject(context.error());
  return on_pool(call, "Cloud restore was interrupted. Existing local books are safe.",
                 [input, context = *context] { return answer_of(cs::restore_cloud_book(context, input)); });
}

app::Answer cloud_discard_pending_snapshot(app::Call& call) {
  auto input = call.arg<cs::DiscardInput>("input");
  auto context = cloud_context();
  if (!context) return reject(context.error());
  return on_pool(call, "Cloud retry cleanup was interrupted.", [input, folder = context->data_folder] {
    auto done = cs::discard_cloud_operation(folder, input);
    if (!done) return app::Answer(make_error(error_text(done.error())));
    return app::null_answer();
  });
}

app::Answer cloud_local_fingerprint(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  return on_pool(call, "Checking the local book was interrupted.", [project] {
    auto fingerprint = cs::local_fingerprint_of_book(project);
    if (!fingerprint) return app::Answer(make_error(error_text(fingerprint.error())));
    return app::string_answer(*fingerprint);
  });
}

app::Answer cloud_local_book_exists(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto project_id = call.arg<std::string>("projectId");
  return on_pool(call, "Checking the local book was interrupted.", [project, project_id] {
    auto exists = persistence::cloud_update::local_book_exists(project, project_id);
    if (!exists) return reject(exists.error());
    return app::bool_answer(*exists);
  });
}

app::Answer cloud_resolve_book_path(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  (void)call.arg<std::string>("projectId");
  auto folder = platform::application_data_folder();
  if (!folder) return reject(folder.error());
  return on_pool(call, "Checking the local book was interrupted.",
                 [project] { return app::string_answer(project); });
}

app::Answer cloud_size_report(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  return on_pool(call, "Book size review was interrupted.", [project] {
    auto report = persistence::cloud_archive::build_cloud_size_report(project);
    if (!report)
      return app::Answer(
          make_error(error_text(persistence::cloud_archive::local_error_to_cloud_error(report.error()))));
    return app::record_answer(*report);
  });
}

app::Answer cloud_restore_recovery(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto file = call.arg<std::string>("file");
  auto expected = call.arg<std::string>("expectedFingerprint");
  auto folder = platform::application_data_folder();
  if (!folder) return reject(folder.error());
  return on_pool(call, "Recovery was interrupted. Reopen this book before editing.",
                 [project, file, expected, folder = *folder] {
                   auto restored =
                       persistence::cloud_update::restore_recovery_version(project, file, expected);
                   if (!restored) return reject(restored.error());
                   (void)persistence::update_recent_projects(folder, project, restored->manifest, 100);
                   return app::record_answer(*restored);
                 });
}

// Its refusals are plain sentences, unlike the other cloud commands.
app::Answer cloud_series_members(app::Call& call) {
  auto series_id = call.optional_arg<std::string>("seriesId");
  auto world_file = call.optional_arg<std::string>("worldFile");
  auto done = std::make_shared<bool>(false);
  auto result =
      call.app().runtime().run_blocking<std::string>([series_id, world_file, done]() -> Result<std::string> {
        auto members = [&]() -> Result<std::vector<std::string>> {
          auto registry = persistence::series_registry_path();
          if (!registry) return std::move(registry).take_error();
          return persistence::cloud_series::cloud_series_member_paths(*registry, series_id, world_file);
        }();
        *done = true;
        if (!members) return std::move(members).take_error();
        json::Array paths;
        for (auto& path : *members) paths.emplace_back(std::move(path));
        return json::write_compact(json::Value(std::move(paths)));
      });
  if (!*done) return make_error("Checking series membership was interrupted.");
  return result;
}

}  // namespace

void register_cloud_commands(app::AppContext& app) {
  persistence::cloud_update::install_cloud_update_recovery();
  persistence::cloud_update::install_recovery_versions();
  app::register_command(app, "cloud_upload_snapshot", cloud_upload_snapshot);
  app::register_command(app, "cloud_update_snapshot", cloud_update_snapshot);
  app::register_command(app, "cloud_restore_snapshot", cloud_restore_snapshot);
  app::register_command(app, "cloud_discard_pending_snapshot", cloud_discard_pending_snapshot);
  app::register_command(app, "cloud_local_fingerprint", cloud_local_fingerprint);
  app::register_command(app, "cloud_local_book_exists", cloud_local_book_exists);
  app::register_command(app, "cloud_resolve_book_path", cloud_resolve_book_path);
  app::register_command(app, "cloud_size_report", cloud_size_report);
  app::register_command(app, "cloud_restore_recovery", cloud_restore_recovery);
  app::register_command(app, "cloud_series_members", cloud_series_members);
}

}  // namespace sorvel::commands
