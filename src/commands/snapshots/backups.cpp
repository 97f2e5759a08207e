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
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/settings/recent_projects.hpp"
#include "src/persistence/shelf/shelf_book_view.hpp"
#include "src/persistence/snapshots/backup_entries.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;
namespace j = sorvel::json;

// The answer to `backup_run_project`. It carries the book's name because the caller did not send
// one and cannot tell whether the title or the manifest supplied it.
struct ProjectBackupResult {
  std::string book_name;
  std::vector<p::BackupListing> entries;
};
SORVEL_JSON_RECORD(ProjectBackupResult);
SORVEL_JSON_RECORD_TABLE(ProjectBackupResult, "ProjectBackupResult", j::RecordOptions{},
                         j::field<&ProjectBackupResult::book_name>("bookName"),
                         j::field<&ProjectBackupResult::entries>("entries"));

// One book's line in the shelf answer. `last_backup_at` stays empty exactly when no backup was
// counted, that is, when `count` is 0.
struct ShelfBookBackupStatus {
  std::optional<std::string> last_backup_at;
  std::uint64_t count = 0;
};
SORVEL_JSON_RECORD(ShelfBookBackupStatus);
SORVEL_JSON_RECORD_TABLE(ShelfBookBackupStatus, "ShelfBookBackupStatus", j::RecordOptions{},
                         j::field<&ShelfBookBackupStatus::last_backup_at>("lastBackupAt"),
                         j::field<&ShelfBookBackupStatus::count>("count"));

// `books` runs parallel to the names asked for: one entry per name, in the same order, duplicates
// included. When `unreachable_since` is set the entries are still there, but their zero counts
// only mean that nothing could be listed.
struct ShelfBackupStatuses {
  std::optional<std::string> unreachable_since;
  std::vector<ShelfBookBackupStatus> books;
};
SORVEL_JSON_RECORD(ShelfBackupStatuses);
SORVEL_JSON_RECORD_TABLE(ShelfBackupStatuses, "ShelfBackupStatuses", j::RecordOptions{},
                         j::field<&ShelfBackupStatuses::unreachable_since>("unreachableSince"),
                         j::field<&ShelfBackupStatuses::books>("books"));

// Where the restored copy lies, and its manifest after the new name and project id have been put
// in.
struct RestoredBackupCopy {
  std::string path;
  model::ProjectManifest manifest;
};
SORVEL_JSON_RECORD(RestoredBackupCopy);
SORVEL_JSON_RECORD_TABLE(RestoredBackupCopy, "RestoredBackupCopy", j::RecordOptions{},
                         j::field<&RestoredBackupCopy::path>("path"),
                         j::field<&RestoredBackupCopy::manifest>("manifest"));

namespace {

// Runs `work` on the blocking pool and gives back its result. An exception derived from
// std::exception becomes an error text here, so the commands below need to handle only a failed
// Result.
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

// Turns a persistence result, whose error is a structured ProjectError, into one whose error is
// plain text, the form `on_pool` and the answers use.
template <class T>
Result<T> text_of(p::ProjectResult<T> result) {
  return p::to_result(std::move(result));
}

// The last step of each backup command: the error text on failure, otherwise the value serialized
// through its JSON record table.
template <class T>
app::Answer record_or_error(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return app::record_answer(std::move(*result));
}

// The backup folder is looked for before the project is read; the book is backed up under its
// title, trimmed, or under the manifest's name when the title is blank.
Result<ProjectBackupResult> run_project_backup(const fs::path& project, const fs::path& target,
                                               const std::string& now) {
  if (auto there = p::followed_metadata(target); !there || !there->has_value())
    return make_error(p::format_project_error(
        p::ProjectError::not_found("The backup folder is not there: " + p::path_display_text(target))));
  auto meta = p::read_shelf_book_meta(project);
  if (!meta) return std::move(meta).take_error();
  // A title of "  Harbour  " backs up as "Harbour"; one of blanks only becomes empty and falls
  // through to the manifest's name.
  std::string book_name = p::trim_unicode_space(meta->metadata.title);
  if (book_name.empty()) {
    // The manifest is read only when the title is blank, so a book with a title does not fail here
    // over its manifest.
    auto manifest = p::resolve_project_files_locked(project);
    if (!manifest) return make_error(manifest.error_text());
    book_name = manifest->name;
  }
  // The trimmed name is used, not the raw title, so that the name returned is the one the backup
  // was made under.
  auto entries = text_of(p::run_backup(project, target, book_name, now));
  if (!entries) return std::move(entries).take_error();
  return ProjectBackupResult{std::move(book_name), std::move(*entries)};
}

// One listing for every name; the count is capped at the number kept per book. Where the caller
// gives each book's folder (`paths`, beside `names`), a book counts only the backups carrying its
// project id, so a restored copy of the same title claims none of the original's.
ShelfBackupStatuses shelf_backup_statuses(const fs::path& target, const std::vector<std::string>& names,
                                          const std::vector<std::string>& paths, const std::string& now) {
  ShelfBackupStatuses statuses;
  // A folder that is not there cannot be listed (the listing itself takes it for empty).
  auto there = p::followed_metadata(target);
  // An absent folder is turned into an error by hand, so that it takes the same path below as a
  // listing that failed: both set `unreachable_since`.
  auto entries = there && there->has_value() ? p::list_folder(target)
                                             : Result<std::vector<p::FolderEntry>>(make_error("missing"));
  // What one pass over the backup folder keeps of each backup, so that the loop over the names
  // does not have to list it again for every book.
  struct Found {
    std::string slug, taken_at;
    std::optional<std::string> project_id;
  };
  std::vector<Found> found;
  if (entries) {
    for (const auto& entry : *entries) {
      if (entry.type != p::EntryType::Folder) continue;
      // A folder whose name or content does not make a backup entry is passed over without an
      // error; other folders may lie beside the backups.
      auto backup = p::backup_entry_from_dir_entry(target / entry.name);
      if (!backup) continue;
      // The project id is looked up only when the caller sent paths; without them no book has an
      // id to compare and the lookup would be wasted.
      found.push_back({std::move(backup->name), std::move(backup->time),
                       paths.empty() ? std::nullopt : p::folder_project_id(target / entry.name)});
    }
  } else {
    statuses.unreachable_since = now;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Backups are matched by slug, so two names with the same slug match the same backups unless
    // project ids tell them apart.
    const std::string slug = p::backup_slug(names[i]);
    // `paths` may be shorter than `names` or hold empty strings. Such a book has no id and is
    // matched by slug alone, as is a book whose folder yields none.
    const std::optional<std::string> id =
        i < paths.size() && !paths[i].empty() ? p::folder_project_id(paths[i]) : std::nullopt;
    ShelfBookBackupStatus book;
    for (const Found& backup : found) {
      if (backup.slug != slug) continue;
      // Once the book has an id, a backup without one is left out too, because an empty optional
      // differs from any value.
      if (id && backup.project_id != id) continue;
      ++book.count;
      // Times are compared as text, so the newest is found only if all of them share one format
      // whose text order is time order. The listing's own order does not matter.
      if (!book.last_backup_at || backup.taken_at > *book.last_backup_at)
        book.last_backup_at = backup.taken_at;
    }
    // With a limit of ten, twelve matching backups are reported as 10, while `last_backup_at`
    // still comes from the newest of all twelve.
    book.count = std::min<std::uint64_t>(book.count, p::kBackupsKeptPerBook);
    statuses.books.push_back(std::move(book));
  }
  return statuses;
}

// The copy stays where it was made even when its manifest then cannot be read or renamed. It is
// a new book beside the one backed up, so it takes a project id of its own: sharing the
// original's, its backups would be listed as the original's and prune them from its ten (and the
// library and the cloud would take the two for one book).
Result<RestoredBackupCopy> restore_backup_as_copy(const fs::path& target, const std::string& folder,
                                                  const fs::path& destination, const std::string& name) {
  // The copy comes first, because the manifest changed below is the one in the destination; the
  // backup's own manifest is not written to.
  if (auto copied = text_of(p::restore_backup_copy(target, folder, destination)); !copied)
    return std::move(copied).take_error();
  auto manifest = p::resolve_project_files_locked(destination);
  if (!manifest) return make_error(manifest.error_text());
  const std::string trimmed = p::trim_unicode_space(name);
  // A blank name keeps the one the manifest already has, while the project id on the next line is
  // replaced in either case.
  if (!trimmed.empty()) manifest->name = trimmed;
  manifest->project_id = p::new_uuid_v4();
  // Up to this point the new name and id exist only in memory. If the write fails, the caller gets
  // an error instead of a manifest that does not match the disk.
  if (auto written =
          p::write_file_atomically(destination / p::kManifestFile, model::write_project_manifest(*manifest));
      !written)
    return make_error(p::format_project_error(p::ProjectError::io(written.error())));
  return RestoredBackupCopy{p::path_display_text(destination), std::move(*manifest)};
}

// Backs up under the name the front end sends, as it stands; `backup_run_project` works the name
// out from the project instead.
app::Answer backup_run(app::Call& call) {
  fs::path project = path_arg(call, "projectPath");
  fs::path target = path_arg(call, "target");
  auto book_name = call.arg<std::string>("bookName");
  auto now = call.arg<std::string>("now");
  // The lambda copies the arguments, so the pool's work does not depend on this function's locals.
  return record_or_error(on_pool<std::vector<p::BackupListing>>(
      call, [=] { return text_of(p::run_backup(project, target, book_name, now)); }));
}

app::Answer backup_run_project(app::Call& call) {
  fs::path project = path_arg(call, "projectPath");
  fs::path target = path_arg(call, "target");
  auto now = call.arg<std::string>("now");
  return record_or_error(
      on_pool<ProjectBackupResult>(call, [=] { return run_project_backup(project, target, now); }));
}

// The view borrows the string inside `id`, so `id` must outlive every use of the view. The callers
// below keep it as a local of the same lambda that makes the call.
std::optional<std::string_view> view_of(const std::optional<std::string>& id) {
  return id ? std::optional<std::string_view>(*id) : std::nullopt;
}

// Lists a book's backups by name, narrowed by project id when the project's folder is given and
// yields one.
app::Answer backup_list(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto book_name = call.arg<std::string>("bookName");
  auto project = call.optional_arg<std::string>("projectPath");
  return record_or_error(
      on_pool<std::vector<p::BackupListing>>(call, [=]() -> Result<std::vector<p::BackupListing>> {
        // An empty path counts as no path. The lookup sits inside the lambda so that it, too, runs
        // on the pool.
        const auto id = project && !project->empty() ? p::folder_project_id(*project) : std::nullopt;
        return p::list_backups(target, book_name, view_of(id));
      }));
}

// Takes the same optional project as `backup_list`, so that for one book the status and the list
// are asked with the same id.
app::Answer backup_status(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto book_name = call.arg<std::string>("bookName");
  auto now = call.arg<std::string>("now");
  auto project = call.optional_arg<std::string>("projectPath");
  return record_or_error(on_pool<p::BackupStatus>(call, [=]() -> Result<p::BackupStatus> {
    const auto id = project && !project->empty() ? p::folder_project_id(*project) : std::nullopt;
    return p::backup_status_for_book(target, book_name, now, view_of(id));
  }));
}

app::Answer backup_shelf_statuses(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto names = call.arg<std::vector<std::string>>("names");
  // Missing paths become an empty list, which makes the shelf match by name alone.
  auto paths = call.optional_arg<std::vector<std::string>>("paths").value_or(std::vector<std::string>{});
  auto now = call.arg<std::string>("now");
  return record_or_error(on_pool<ShelfBackupStatuses>(call, [=]() -> Result<ShelfBackupStatuses> {
    return shelf_backup_statuses(target, names, paths, now);
  }));
}

// Reads the book out of a backup without restoring anything; the folder is named relative to
// `target`, as in `backup_restore_copy`.
app::Answer backup_read_book(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto folder = path_arg(call, "folder");
  return record_or_error(
      on_pool<model::Book>(call, [=] { return text_of(p::read_backup_book(target, folder)); }));
}

app::Answer backup_restore_copy(app::Call& call) {
  fs::path target = path_arg(call, "target");
  auto folder = path_arg(call, "folder");
  fs::path destination = path_arg(call, "destination");
  auto name = call.arg<std::string>("name");
  return record_or_error(on_pool<RestoredBackupCopy>(call, [=]() -> Result<RestoredBackupCopy> {
    // The recent projects are touched only after a complete restore, and with the changed
    // manifest, so the list shows the copy's new name and id. The update runs in the same pool
    // job, before the answer goes out.
    auto restored = restore_backup_as_copy(target, folder, destination, name);
    // The restored book leads the recent projects; a list that cannot be updated is no failure.
    if (restored)
      if (auto data = platform::application_data_folder())
        (void)p::update_recent_projects(*data, destination, restored->manifest, p::kRecentProjectsLimit);
    return restored;
  }));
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
