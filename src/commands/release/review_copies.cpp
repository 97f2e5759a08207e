/*
 * Commands for review copies and for the first-export record. Each one reads its arguments first
 * and does the file work in a job that answers with JSON text. The batch export and the log
 * listing hold the guard from the folder state check until they have answered. Reading a file for
 * upload goes through a shared job for exported EPUBs and adds a rule for books marked as an
 * experimental branch. The first-export commands pass straight through to their store.
 */
#include "src/commands/release/review_copies.hpp"

#include <algorithm>
#include <filesystem>

#include "src/commands/exports/exported_files.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/review/first_export.hpp"
#include "src/export/review/review_copies.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// 25 * 1024 * 1024 bytes, the "25 MB" of the message that arc_read_stamped_epub passes along with
// it; change the two together.
constexpr std::uint64_t kArcUploadLimit = 26214400;

app::Answer arc_batch_export(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto recipients = call.arg<std::vector<model::ArcRecipient>>("recipients");
  auto press_label = call.optional_arg<std::string>("pressLabel");
  return task_job([project_path, recipients, press_label]() -> Result<std::string> {
    // Held to the end of the job, so loading the book, writing the copies and recording the event
    // all happen under it.
    auto guard = p::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    if (auto present = check_project_present(project_path); !present) return std::move(present).take_error();
    // Refused before the project is loaded, so an empty list costs no export work and leaves no
    // provenance event.
    if (recipients.empty()) return make_error("No recipients provided for the ARC batch.");
    auto loaded = p::load_project(project_path);
    if (!loaded) return make_error(loaded.error_text());
    auto results = exporting::export_review_copies(loaded->book, project_path, recipients, press_label);
    if (!results) return std::move(results).take_error();
    // One event for the batch, also when some recipients failed.
    p::append_provenance_event(project_path, model::EventKind::export_);
    return exporting::write_arc_results_json(*results);
  });
}

// Reads the log without loading the book, so a project whose book cannot be loaded can still list
// its entries.
app::Answer arc_log_list(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([project_path]() -> Result<std::string> {
    auto guard = p::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    if (auto present = check_project_present(project_path); !present) return std::move(present).take_error();
    auto entries = exporting::read_arc_log(project_path);
    if (!entries) return std::move(entries).take_error();
    return exporting::write_arc_log_json(*entries);
  });
}

app::Answer arc_read_stamped_epub(app::Call& call) {
  // The texts and the limit go to the shared job, which hands the callback the file's content
  // already read. The callback adds only what is particular to review copies.
  return exported_epub_job(
      call,
      {"This project has no exports folder yet.", "That ARC file could not be found.",
       "Only files inside the project's exports folder can be uploaded.",
       "Only EPUB files can be hosted as ARC links.", "ARC files can be up to 25 MB.", kArcUploadLimit},
      [](const std::string& project_path, std::string bytes) -> Result<std::string> {
        auto loaded = p::load_project(project_path);
        if (!loaded) return make_error(loaded.error_text());
        // Only a branch book has to find the file in its log; for other books the content goes
        // straight to the encoding.
        if (loaded->book.metadata.experimental_branch) {
          const std::string hash = p::content_hash_hex(bytes);
          auto entries = exporting::read_arc_log(project_path);
          if (!entries) return std::move(entries).take_error();
          // The match is on the hash of the content, not on the file name: a renamed copy still
          // matches, while one changed byte makes the upload fail. The bytes hashed are the same
          // ones encoded below, so the file cannot change between check and reply.
          const bool logged = std::any_of(entries->begin(), entries->end(),
                                          [&](const model::ArcLogEntry& e) { return e.file_sha256 == hash; });
          if (!logged)
            return make_error(
                "Export a review copy from this branch before hosting it. This file is not in the branch's "
                "verified "
                "ARC log.");
        }
        // Base64 turns 3 bytes into 4 characters, so a file at the limit of 26214400 bytes becomes
        // 34952536 characters.
        return json_text(exporting::base64_encode(bytes));
      });
}

app::Answer first_export_load(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([project_path]() -> Result<std::string> {
    auto record = exporting::load_first_export(project_path);
    if (!record) return std::move(record).take_error();
    // There are two layers here: the outer result says whether loading worked, the inner one
    // whether a record exists. A project without a record answers null and not an error.
    return *record ? json::write_compact(**record) : std::string("null");
  });
}

app::Answer first_export_record(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto record = call.arg<json::Value>("record");
  return task_job([project_path, record]() -> Result<std::string> {
    auto stored = exporting::record_first_export(project_path, record);
    if (!stored) return std::move(stored).take_error();
    // Answers with the value the store returned and not the argument, so the caller should go on
    // with the reply.
    return json::write_compact(*stored);
  });
}

app::Answer first_export_dismiss(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([project_path]() -> Result<std::string> {
    if (auto done = exporting::dismiss_first_export(project_path); !done) return std::move(done).take_error();
    // There is nothing to hand back, so success is the JSON value null.
    return std::string("null");
  });
}

}  // namespace

void register_review_copy_commands(app::AppContext& app) {
  app::register_command(app, "arc_batch_export", arc_batch_export);
  app::register_command(app, "arc_log_list", arc_log_list);
  app::register_command(app, "arc_read_stamped_epub", arc_read_stamped_epub);
  app::register_command(app, "first_export_load", first_export_load);
  app::register_command(app, "first_export_record", first_export_record);
  app::register_command(app, "first_export_dismiss", first_export_dismiss);
}

}  // namespace sorvel::commands
