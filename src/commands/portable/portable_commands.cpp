/*
 * Turns each folder command into a job that runs on the blocking pool and answers with compact
 * JSON. A handler copies its arguments into a body, portable_job serialises what the body returns,
 * and run_portable_job runs it, holding the portable lock for commands that read and rewrite the
 * settings file. Status and configure both end in refresh_portable_folder, so asking for the
 * status also writes files. Errors travel back as failed results at each step.
 */
#include "src/commands/portable/portable_commands.hpp"

#include <sys/stat.h>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/runtime.hpp"
#include "src/commands/portable/portable_review.hpp"
#include "src/commands/portable/portable_sync.hpp"
#include "src/commands/projects/book_folder.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

namespace {

namespace p = sorvel::persistence;
using namespace portable;

// Serialisation happens inside the job, so run_portable_job deals in strings alone and one
// non-template function serves every result type. An error from the body skips serialisation and
// is passed on as it is.
template <class T>
app::Answer portable_job(app::Call& call, bool locked, std::function<Result<T>()> body) {
  auto answer =
      run_portable_job(call.app().runtime(), locked, [body = std::move(body)]() -> Result<std::string> {
        auto result = body();
        if (!result) return std::move(result).take_error();
        return json::write_compact(*result);
      });
  if (!answer) return std::move(answer).take_error();
  return *answer;
}

// Compares whole path components, not characters: "/a/book/x" is inside "/a/book", "/a/bookshelf"
// is not, and a folder counts as inside itself. It reads no disk, so both paths should be resolved
// beforehand.
bool inside(const fs::path& folder, const fs::path& path) {
  auto f = folder.begin(), q = path.begin();
  for (; f != folder.end(); ++f, ++q) {
    if (q == path.end() || *f != *q) return false;
  }
  return true;
}

// A project without a settings file is simply disconnected, which is no error. Otherwise this runs
// a full refresh, whose conflicts make up the answer.
Result<PortableStatus> portable_status_body(const std::string& project) {
  auto settings_path = portable_settings_path(project);
  if (!settings_path) return std::move(settings_path).take_error();
  auto settings = read_portable_settings(*settings_path);
  if (!settings) return std::move(settings).take_error();
  if (!*settings) return disconnected_status();
  return refresh_portable_folder(*settings_path, project, std::move(**settings));
}

Result<PortableStatus> portable_configure_body(const std::string& project,
                                               std::optional<PortableFormat> format,
                                               const std::optional<std::string>& folder) {
  auto settings_path = portable_settings_path(project);
  if (!settings_path) return std::move(settings_path).take_error();
  // No format means disconnect. Only the settings file is removed and the manuscript files stay
  // where they are; removing a file that is already gone sets no error, so disconnecting twice
  // works.
  if (!format) {
    std::error_code ec;
    fs::remove(*settings_path, ec);
    if (ec) return make_error(p::os_error_text(ec.value()));
    return disconnected_status();
  }
  if (!folder) return make_error("Choose a folder for the manuscript.");
  auto destination = p::canonical_path(*folder);
  if (!destination) return make_error("Choose an available folder.");
  if (auto ok = check_portable_destination(*destination); !ok) return std::move(ok).take_error();
  auto loaded = p::load_project(project);
  if (!loaded) return make_error(loaded.error_text());
  fs::path book_folder =
      *destination / portable_book_folder_name(loaded->book.metadata.title, loaded->manifest.project_id);
  if (auto ok = p::ensure_output_outside_pending_recovery(book_folder); !ok)
    return std::move(ok).take_error();
  auto canonical_project = p::canonical_path(project);
  if (!canonical_project) return std::move(canonical_project).take_error();
  // Exporting into the project would mix the copies with its own files. This check and the
  // recovery check above come before the folder is created, so a refusal leaves no empty folder
  // behind.
  if (inside(*canonical_project, book_folder))
    return make_error("Choose a folder outside the Sorvel project.");
  auto there = p::link_metadata(book_folder);
  if (!there) return std::move(there).take_error();
  if (!*there) {
    std::error_code ec;
    fs::create_directory(book_folder, ec);
    if (ec) return make_error(p::os_error_text(ec.value()));
  }
  if (auto ok = check_portable_destination(book_folder); !ok) return std::move(ok).take_error();
  auto existing = read_portable_settings(*settings_path);
  if (!existing) return std::move(existing).take_error();
  PortableSettings settings;
  // Connecting again to the same folder in the same format keeps the recorded hashes, so earlier
  // files are still known as the program's own. Any other choice starts with no records: the
  // refresh then adopts files that already hold the right text and reports differing ones as
  // conflicts.
  if (*existing && fs::path((*existing)->folder) == book_folder && (*existing)->format == *format) {
    settings = std::move(**existing);
  } else {
    settings.folder = book_folder.string();
    settings.format = *format;
  }
  // Saved before the refresh, so the connection survives a refresh that fails halfway.
  if (auto saved = write_portable_settings(*settings_path, settings); !saved)
    return std::move(saved).take_error();
  return refresh_portable_folder(*settings_path, project, std::move(settings));
}

app::Answer portable_status(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  return portable_job<PortableStatus>(call, true, [project] { return portable_status_body(project); });
}

app::Answer portable_configure(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto format = call.optional_arg<PortableFormat>("format");
  auto folder = call.optional_arg<std::string>("folder");
  return portable_job<PortableStatus>(
      call, true, [project, format, folder] { return portable_configure_body(project, format, folder); });
}

app::Answer portable_review(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto key = call.arg<std::string>("key");
  return portable_job<PortableReview>(call, true,
                                      [project, key] { return review_portable_file(project, key); });
}

app::Answer portable_accept(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto key = call.arg<std::string>("key");
  // The SHA-256 digest given by the review; acceptance is refused when the file no longer has it,
  // so the author accepts only the text that was shown.
  auto expected = call.arg<std::string>("expected");
  return portable_job<PortableStatus>(
      call, true, [project, key, expected] { return accept_portable_file(project, key, expected); });
}

app::Answer portable_reveal(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto& app = call.app();
  // Runs without the portable lock because it only reads the settings, and so need not wait for a
  // long refresh. Capturing app by reference relies on the job being waited for before this
  // handler returns. Success answers an empty JSON value.
  auto answer = portable_job<json::Value>(call, false, [&app, project]() -> Result<json::Value> {
    auto settings_path = portable_settings_path(project);
    if (!settings_path) return std::move(settings_path).take_error();
    auto settings = read_portable_settings(*settings_path);
    if (!settings) return std::move(settings).take_error();
    if (!*settings) return make_error("Choose a manuscript folder first.");
    if (auto ok = check_portable_destination((*settings)->folder); !ok) return std::move(ok).take_error();
    fs::path folder = (*settings)->folder;
    auto shown =
        app.reveal_in_file_manager ? app.reveal_in_file_manager(folder) : reveal_with_file_manager(folder);
    if (!shown) return std::move(shown).take_error();
    return json::Value();
  });
  return answer;
}

app::Answer portable_pick_android_folder(app::Call&) {
  return make_error("Android document access is only available in the Android app.");
}

}  // namespace

Result<std::string> run_portable_job(app::Runtime& runtime, bool locked,
                                     std::function<Result<std::string>()> job) {
  // A body that stops abnormally answers the runtime's own text, as it comes.
  return runtime.run_blocking<std::string>([locked, job = std::move(job)]() -> Result<std::string> {
    // The lock is taken on the pool's thread, inside the job, and held until the body returns,
    // which keeps reading, changing and writing the settings one unbroken step.
    std::unique_lock<std::mutex> lock(portable::portable_lock(), std::defer_lock);
    if (locked) lock.lock();
    return job();
  });
}

void register_portable_commands(app::AppContext& app) {
  app::register_command(app, "portable_status", portable_status);
  app::register_command(app, "portable_configure", portable_configure);
  app::register_command(app, "portable_review", portable_review);
  app::register_command(app, "portable_accept", portable_accept);
  app::register_command(app, "portable_reveal", portable_reveal);
  app::register_command(app, "portable_pick_android_folder", portable_pick_android_folder);
}

}  // namespace sorvel::commands
