// The backup commands run their file work on the blocking pool; the front end chooses the backup
// folder (`target`) and the clock (`now`).
#include <unicode/uchar.h>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/snapshots/snapshots.hpp"
#include "src/persistence/backup_store/backup_store.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/settings/recent_projects.hpp"
#include "src/persistence/snapshots/backup_entries.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

template <class T>
Result<T> on_pool(app::Call& call, std::function<Result<T>()> work) {
  return call.app().runtime().run_blocking<T>([work = std::move(work)]() -> Result<T> {
    try {
      return work();
    } catch (const std::exception& e) {
      return make_error(std::string("Storage task failed: ") + e.what());
    }
  });
}

template <class T>
Result<T> text_of(p::ProjectResult<T> result) {
  return p::to_result(std::move(result));
}

template <class T>
app::Answer record_or_error(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return app::record_answer(std::move(*result));
}

// The book's title, trimmed; the manifest's name when the title is blank.
Result<std::string> project_book_name(const fs::path& project) {
  auto book_file = p::locate_book_file(project);
  if (!book_file) return make_error(p::format_project_error(book_file.error()));
  auto text = p::read_file(*book_file, p::FileKind::Book);
  if (!text) return make_error(p::format_project_error(p::ProjectError::io(text.error())));
  auto meta = model::read_shelf_book_meta(*text);
  if (!meta)
    return make_error(
        p::format_project_error(p::ProjectError::damaged(book_file->filename().string(), meta.error())));
  std::string title = p::trim_unicode_space(meta->metadata.title);
  if (!title.empty()) return title;
  auto manifest = p::resolve_project_files_locked(project);
  if (!manifest) return make_error(manifest.error_text());
  return manifest->name;
}

struct ProjectBackupResult {
  std::string book_name;
  std::vector<p::BackupListing> entries;
};

app::Answer backup_run(app::Call& call) {
  fs::path project = path_arg(call, "projectPath");
  fs::path target = path_arg(call, "target");
  auto book_name = call.arg<std::string>("bookName");
  auto now = call.arg<std::string>("now");
  return record_or_error(on_pool<std::vector<p::BackupListing>>(
      call, [=] { return text_of(p::run_backup(project, target, book_name, now)); }));
}

app::Answer backup_run_project(app::Call& call) {
  fs::path project = path_arg(call, "projectPath");
  fs::path target = path_arg(call, "target");
  auto now = call.arg<std::string>("now");
  auto result = on_pool<ProjectBackupResult>(call, [=]() -> Result<ProjectBackupResult> {
    if (auto there = p::followed_metadata(target); !there || !there->has_value())
      return make_error(p::format_project_error(
          p::ProjectError::not_found("The backup folder is not there: " + p::path_display_text(target))));
    auto name = project_book_name(project);
    if (!name) return std::move(name).take_error();
    auto entries = text_of(p::run_backup(project, target, *name, now));
    if (!entries) return std::move(entries).take_error();
    return ProjectBackupResult{*name, std::move(*entries)};
  });
  if (!result) return std::move(result).take_error();
  return ObjectText()
      .text("bookName", result->book_name)
      .raw("entries", json::write_compact(result->entries))
      .done();
}

app::Answer backup_list(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto book_name = call.arg<std::string>("bookName");
  return record_or_error(on_pool<std::vector<p::BackupListing>>(
      call, [=]() -> Result<std::vector<p::BackupListing>> { return p::list_backups(target, book_name); }));
}

app::Answer backup_status(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto book_name = call.arg<std::string>("bookName");
  auto now = call.arg<std::string>("now");
  return record_or_error(on_pool<p::BackupStatus>(
      call, [=]() -> Result<p::BackupStatus> { return p::backup_status_for_book(target, book_name, now); }));
}

app::Answer backup_shelf_statuses(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto names = call.arg<std::vector<std::string>>("names");
  auto now = call.arg<std::string>("now");
  auto answer = on_pool<std::string>(call, [=]() -> Result<std::string> {
    // A folder that is not there cannot be listed (the listing itself takes it for empty).
    auto there = p::followed_metadata(target);
    auto entries = there && there->has_value() ? p::list_folder(target)
                                               : Result<std::vector<p::FolderEntry>>(make_error("missing"));
    std::vector<std::pair<std::string, std::string>> found;  // slug, takenAt
    if (entries) {
      for (const auto& entry : *entries) {
        if (entry.type != p::EntryType::Folder) continue;
        auto backup = p::backup_entry_from_dir_entry(target / entry.name);
        if (!backup) continue;
        found.emplace_back(std::move(backup->name), std::move(backup->time));
      }
    }
    std::string books = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string slug = p::backup_slug(names[i]);
      std::optional<std::string> last;
      std::uint64_t count = 0;
      for (const auto& [s, taken] : found) {
        if (s != slug) continue;
        ++count;
        if (!last || taken > *last) last = taken;
      }
      ObjectText book;
      if (last) book.text("lastBackupAt", *last);
      book.raw("count", std::to_string(std::min<std::uint64_t>(count, p::kBackupsKeptPerBook)));
      books += (i ? "," : "") + book.done();
    }
    books += "]";
    ObjectText out;
    if (!entries) out.text("unreachableSince", now);
    return out.raw("books", books).done();
  });
  if (!answer) return std::move(answer).take_error();
  return *answer;
}

app::Answer backup_read_book(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto folder = path_arg(call, "folder");
  return record_or_error(
      on_pool<model::Book>(call, [=] { return text_of(p::load_backup_book(target, folder)); }));
}

app::Answer backup_restore_copy(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto folder = path_arg(call, "folder");
  fs::path destination = path_arg(call, "destination");
  auto name = call.arg<std::string>("name");
  auto restored = on_pool<model::ProjectManifest>(call, [=]() -> Result<model::ProjectManifest> {
    if (auto copied = text_of(p::restore_backup_entry(target, folder, destination)); !copied)
      return std::move(copied).take_error();
    auto manifest = p::resolve_project_files_locked(destination);
    if (!manifest) return make_error(manifest.error_text());
    const std::string trimmed = p::trim_unicode_space(name);
    if (!trimmed.empty()) {
      manifest->name = trimmed;
      if (auto written = p::write_file_atomically(destination / p::kManifestFile,
                                                  model::write_project_manifest(*manifest));
          !written)
        return make_error(p::format_project_error(p::ProjectError::io(written.error())));
    }
    // The restored book leads the recent projects; a list that cannot be updated is no failure.
    if (auto data = platform::application_data_folder())
      (void)p::update_recent_projects(*data, destination, *manifest, p::kRecentProjectsLimit);
    return std::move(*manifest);
  });
  if (!restored) return std::move(restored).take_error();
  return ObjectText()
      .text("path", p::path_display_text(destination))
      .raw("manifest", json::write_compact(*restored))
      .done();
}

}  // namespace

void register_backup_commands(app::AppContext& app) {
  app::register_command(app, "backup_run", backup_run);
  app::register_command(app, "backup_run_project", backup_run_project);
  app::register_command(app, "backup_list", backup_list);
  app::register_command(app, "backup_status", backup_status);
  app::register_command(app, "backup_shelf_statuses", backup_shelf_statuses);
  app::register_command(app, "backup_read_book", backup_read_book);
  app::register_command(app, "backup_restore_copy", backup_restore_copy);
}

}  // namespace sorvel::commands
