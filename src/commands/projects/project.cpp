// Opening, creating, saving, renaming and deleting projects; the sample book; recent projects;
// application settings; shelf and box-set reads.
#include "src/commands/projects/project.hpp"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "json/text.hpp"
#include "model/book/project_results.hpp"
#include "model/world/results/command_result_writer.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/dispatcher.hpp"
#include "src/appconfig/asset_scope.hpp"
#include "src/commands/portable/portable_refresh.hpp"
#include "src/commands/portable/portable_store.hpp"
#include "src/commands/portable/portable_sync.hpp"
#include "src/commands/projects/held_books.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/plain_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_names.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_tasks.hpp"
#include "src/persistence/settings/app_settings.hpp"
#include "src/persistence/settings/recent_projects.hpp"
#include "src/persistence/shelf/shelf_book_view.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {

// The arguments of save_book as one record, for the direct read of a large book.
struct SaveBookArguments {
  std::string path;
  model::Book book;
};
SORVEL_JSON_RECORD(SaveBookArguments);
SORVEL_JSON_RECORD_TABLE(SaveBookArguments, "SaveBookArguments", json::RecordOptions{},
                         json::field<&SaveBookArguments::path>("path"),
                         json::field<&SaveBookArguments::book>("book"));

namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kShelfBudget = 6000ms;

std::optional<fs::path> data_folder() {
  auto folder = platform::application_data_folder();
  if (!folder) return std::nullopt;
  return *folder;
}

std::string created_json(const model::ProjectManifest& manifest, const model::Book& book,
                         const fs::path& folder) {
  return json::write_compact(model::CreateProjectResult{manifest, book, p::path_display_text(folder)});
}

// Paths arrive as the texts they are. One holding NUL names no file or folder, so each command
// answers it as it answers any path it cannot use; it never reaches a system call, which would
// act on the path before the NUL.
std::string project_not_found(const std::string& path) {
  return p::format_project_error(p::ProjectError::not_found(p::path_display_text(path)));
}

void record_recent(const fs::path& project, const model::ProjectManifest& manifest) {
  if (auto folder = data_folder()) {
    (void)p::update_recent_projects(*folder, project, manifest, p::kRecentProjectsLimit);
  }
}

// ---- opening, creating, saving ----

app::Answer open_project(app::Call& call) {
  auto path = call.arg<std::string>("path");
  // The room's later requests for the sections an outline left out.
  if (auto held = call.optional_arg<std::string>("held")) {
    if (call.optional_arg<bool>("rest").value_or(false)) return held_rest_json(path, *held);
    return held_sections_json(path, *held, call.arg<std::vector<std::uint64_t>>("sections"));
  }
  const bool outline = call.optional_arg<bool>("outline").value_or(false);
  auto deadline_ms = call.optional_arg<std::uint64_t>("deadlineUnixMs");
  // Without a data folder the book still opens; it is only left off the recent list.
  const std::optional<fs::path> recent = data_folder();
  auto budget = p::open_read_budget(deadline_ms);
  if (!budget) return std::move(budget).take_error();
  return deadline_read(
      call, "open:" + path, *budget, p::ReadGateKind::Open,
      [recent, path, outline](const p::ReadDeadline& deadline) -> Result<std::string> {
        // By its outline, the book is parsed without the blocks the room fetches later.
        BookText text;
        const p::BookReader read_outline = [&text](std::string& stored) {
          return read_book_outline(stored, text);
        };
        auto loaded = p::open_project_read(recent, path, deadline, outline ? &read_outline : nullptr);
        if (!loaded) return std::move(loaded).take_error();
        // The room shows the book's pictures through the asset scheme. The manifest names the
        // folder with its slash ("assets/"), which a child path does not take.
        std::string assets_dir = loaded->manifest.assets_dir;
        while (assets_dir.size() > 1 && assets_dir.back() == '/') assets_dir.pop_back();
        if (auto assets = p::resolve_project_child_path(path, assets_dir, p::ChildKind::Folder)) {
          appconfig::AssetScope::process().allow_directory(assets->string());
        }
        // Written straight into one string: the book may be megabytes. Its stored text bounds the
        // compact answer; reserving that much spares the copies of a growing string (pages never
        // written are never touched).
        std::string answer;
        if (auto stored =
                p::resolve_project_child_path(path, loaded->manifest.book_file, p::ChildKind::File)) {
          std::error_code ec;
          const std::uintmax_t size = fs::file_size(*stored, ec);
          if (!ec) answer.reserve(static_cast<std::size_t>(size) + 4096);
        }
        if (!outline) {
          model::OpenedProject opened{std::move(loaded->manifest), std::move(loaded->book)};
          json::engine::write_text(json::type_ops_v<model::OpenedProject>, &opened, answer, false);
          release_in_background(std::move(opened));
          return answer;
        }
        answer += "{\"manifest\":";
        json::engine::write_text(json::type_ops_v<model::ProjectManifest>, &loaded->manifest, answer, false);
        answer += ",\"book\":";
        write_outline_and_hold(path, std::move(loaded->book), std::move(text), answer);
        answer += '}';
        release_in_background(std::move(*loaded));
        return answer;
      });
}

app::Answer create_project(app::Call& call) {
  // A name is the author's text, taken as received: the folder stem makes it safe for the disk.
  auto name = call.arg<std::string>("name");
  auto parent_dir = call.arg<std::string>("parentDir");
  const bool from_import = call.optional_arg<bool>("fromImport").value_or(false);
  return storage_job(call, [name, parent_dir, from_import]() mutable -> Result<std::string> {
    const fs::path parent(parent_dir);
    if (from_import) name = p::free_project_name(parent, name);
    model::Book book = new_book(name);
    if (!from_import) {
      p::AppSettings settings = p::default_app_settings();
      if (auto folder = data_folder()) settings = p::read_app_settings(*folder);
      book.metadata.writing_direction = settings.default_writing_direction == "rtl" ? "rtl" : "ltr";
    }
    auto created = p::create_project_folder(parent, name, book, from_import);
    if (!created) return make_error(created.error_text());
    record_recent(created->folder, created->manifest);
    return created_json(created->manifest, book, created->folder);
  });
}

namespace {

bool folder_exists(const fs::path& folder) {
  auto info = p::followed_metadata(folder);
  return info && info->has_value();
}

bool begins_object(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

app::Answer save_book(app::Call& call) {
  // A book arrives whole (often megabytes): read straight from the request's text into the
  // record; anything that read refuses goes through the ordinary argument readers, which give
  // the exact invalid-argument texts.
  std::shared_ptr<SaveBookArguments> args;
  // Only an arguments object is read straight: the record reader would also take the two
  // arguments by position, which no command's arguments are.
  if (const app::CommandRequest& request = call.request();
      !request.args_are_bytes && begins_object(request.args_json)) {
    if (auto direct = json::read_text<SaveBookArguments>(request.args_json)) {
      args = std::make_shared<SaveBookArguments>(std::move(*direct));
    }
  }
  if (!args) {
    // A parsed object keeps only the last of a repeated key; the book's reader refuses the key
    // given twice, on this road as on the direct one.
    auto path = call.arg<std::string>("path");
    args = std::make_shared<SaveBookArguments>(
        SaveBookArguments{std::move(path), call.arg_refusing_repeated_keys<model::Book>("book")});
  }
  auto* app = &call.app();
  return storage_job(call, [app, args = std::move(args)]() mutable -> Result<std::string> {
    auto saved = p::save_updated_member_book(args->path, args->book);
    std::string path = args->path;
    release_in_background(std::move(args));
    if (!saved) return make_error(saved.error_text());
    portable::sync_portable_after_draft_change(*app, path);
    return std::string("null");
  });
}

// ---- the sample book ----

// The folder the sample book is made in: "Sorvel" in the user's Documents folder, or in the home
// folder when there is no Documents folder. Only the path: nothing is created here.
Result<fs::path> sample_projects_folder() {
  if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); documents && *documents) {
    return fs::path(documents) / "Sorvel";
  }
  if (auto home = platform::home_folder()) return *home / "Sorvel";
  return make_error("Could not determine documents directory");
}

app::Answer create_sample_project(app::Call& call) {
  return storage_job(call, []() -> Result<std::string> {
    auto samples = sample_projects_folder();
    if (!samples) return std::move(samples).take_error();
    const fs::path& folder = *samples;
    auto book = model::deserialize_book(sample_book_text());
    if (!book) return make_error("The sample book could not be read: " + book.error());
    book->id = p::new_uuid_v4();
    // The name is chosen and its folder made under one hold of the storage lock, so that a second
    // call at the same time finds this folder and takes the next free name.
    std::optional<p::StorageGuard> guard(p::storage_lock());
    const std::string name = p::free_project_name(folder, book->metadata.title);
    p::storage_step("sample-name-chosen");
    book->metadata.title = name;
    auto created = p::create_project_folder(folder, name, *book, false);
    guard.reset();
    if (!created) return make_error(created.error_text());
    for (const auto& [file, bytes] : {std::pair{"specimen-swatch.png", sample_swatch_png()},
                                      std::pair{"specimen-map.png", sample_map_png()}}) {
      // New files in a new folder: a plain write, outside the storage lock.
      if (auto written = p::write_file_plainly(created->folder / "assets" / file, bytes); !written) {
        return make_error("The sample book's images could not be written: " + written.error());
      }
    }
    record_recent(created->folder, created->manifest);
    return created_json(created->manifest, *book, created->folder);
  });
}

// ---- recent projects ----

app::Answer get_recent_projects(app::Call& call) {
  auto folder = data_folder();
  if (!folder) return std::string("[]");
  return deadline_read(call, p::unique_read_label("recent-projects"), kShelfBudget, p::ReadGateKind::Settings,
                       [folder = *folder](const p::ReadDeadline&) -> Result<std::string> {
                         auto list = p::read_recent_projects(folder);
                         if (!list) return make_error(list.error_text());
                         return json::write_compact(*list);
                       });
}

constexpr const char* kShelfEntryChanged = "The shelf entry changed. Refresh and try again.";

app::Answer forget_recent_project(app::Call& call) {
  // The entry is found by its texts, byte for byte: nothing on disk is looked at.
  auto path = call.arg<std::string>("path");
  auto project_id = call.arg<std::string>("projectId");
  return storage_job(call, [path, project_id]() -> Result<std::string> {
    auto folder = data_folder();
    if (!folder) return make_error("Application data folder unavailable");
    auto removed = p::forget_recent_entry(*folder, path, project_id);
    if (!removed) return make_error(removed.error_text());
    if (!*removed) return make_error(kShelfEntryChanged);
    return std::string("null");
  });
}

app::Answer relink_recent_project(app::Call& call) {
  auto old_path = call.arg<std::string>("oldPath");
  auto new_path = call.arg<std::string>("newPath");
  auto project_id = call.arg<std::string>("projectId");
  return storage_job(call, [old_path, new_path, project_id]() -> Result<std::string> {
    auto folder = data_folder();
    if (!folder) return make_error("Application data folder unavailable");
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    p::StorageGuard guard = p::storage_lock();
    auto list = p::read_recent_projects(*folder);
    if (!list) return make_error(list.error_text());
    const bool listed = std::any_of(list->begin(), list->end(), [&](const p::RecentProject& entry) {
      return entry.path == old_path && entry.project_id == project_id;
    });
    if (!listed) return make_error(kShelfEntryChanged);
    if (p::holds_nul(new_path)) return make_error(project_not_found(new_path));
    auto loaded = p::load_project(new_path);
    if (!loaded) return make_error(loaded.error_text());
    if (loaded->manifest.project_id != project_id) {
      return make_error("That folder belongs to a different book. Choose the moved copy of this book.");
    }
    // The series that list the book follow it to its new folder; that change stays even when the
    // recents update below fails.
    if (auto moved = p::relink_series_book_path(*registry, old_path, new_path); !moved)
      return std::move(moved).take_error();
    auto updated = p::update_recent_projects(*folder, new_path, loaded->manifest, p::kRecentProjectsLimit,
                                             fs::path(old_path));
    if (!updated) return make_error(updated.error_text());
    return std::string("null");
  });
}

// ---- application settings ----

app::Answer get_app_settings(app::Call& call) {
  auto folder = data_folder();
  if (!folder) return json::write_compact(p::default_app_settings());
  return deadline_read(call, p::unique_read_label("app-settings"), kShelfBudget, p::ReadGateKind::Settings,
                       [folder = *folder](const p::ReadDeadline&) -> Result<std::string> {
                         return json::write_compact(p::read_app_settings(folder));
                       });
}

app::Answer save_app_settings(app::Call& call) {
  // A parsed object keeps only the last of a repeated key; the settings' reader refuses it, as the
  // settings file's reader does.
  auto settings = call.arg_refusing_repeated_keys<p::AppSettings>("settings");
  return storage_job(call, [settings]() -> Result<std::string> {
    auto folder = data_folder();
    if (!folder) return make_error("Could not resolve app data directory");
    auto written = p::write_app_settings(*folder, settings);
    if (!written) return make_error(written.error_text());
    return std::string("null");
  });
}

// ---- project folders ----

app::Answer rename_project(app::Call& call) {
  auto path = call.arg<std::string>("path");
  auto new_name = call.arg<std::string>("newName");
  const bool apply_title = call.arg<bool>("applyToBookTitle");
  const bool rename_folder = call.arg<bool>("renameFolder");
  auto* app = &call.app();
  return storage_job(call, [app, path, new_name, apply_title, rename_folder]() -> Result<std::string> {
    auto registry = p::series_registry_path();
    // Asked while the old folder still answers to its name.
    const bool in_series = registry && p::is_series_member(*registry, path);
    // The portable folder's settings are keyed by the folder's canonical path, so they are found
    // before the folder changes its name; a path that cannot be looked at counts as none.
    std::optional<fs::path> portable_settings;
    if (auto settings = portable::portable_settings_path(path)) {
      auto info = p::followed_metadata(*settings);
      if (info && info->has_value() && S_ISREG((*info)->st_mode)) portable_settings = std::move(*settings);
    }
    auto renamed = p::rename_project_folder(path, new_name, apply_title, rename_folder);
    if (!renamed) return make_error(renamed.error_text());
    const std::string new_path = p::path_display_text(renamed->folder);

    // Settings that fail to follow the folder are told to the window as a portable status, not
    // as a warning of the rename.
    if (renamed->folder_renamed && portable_settings) {
      if (auto moved = portable::move_portable_settings(*portable_settings, renamed->folder); !moved) {
        std::string payload = "[";
        json::append_quoted(payload, new_path);
        payload += "," + json::write_compact(portable::failure_status(moved.error())) + "]";
        (void)app->emit("portable-manuscript-status", payload);
      }
    }
    std::vector<model::RenameWarning> warnings;
    if (auto folder = data_folder()) {
      // The entry keeps the path the command was given while the folder keeps its name.
      const fs::path entry = renamed->folder_renamed ? renamed->folder : fs::path(path);
      auto updated = p::update_recent_projects(*folder, entry, renamed->manifest, p::kRecentProjectsLimit,
                                               fs::path(path));
      if (!updated) warnings.push_back({"RENAME_RECENTS_NOT_UPDATED", updated.error_text()});
    }
    if (renamed->folder_renamed) {
      // The series that list this book follow it to its new folder.
      if (!registry) {
        warnings.push_back({"RENAME_SERIES_NOT_UPDATED", registry.error()});
      } else if (auto moved = p::relink_series_book_path(*registry, path, new_path); !moved) {
        warnings.push_back({"RENAME_SERIES_NOT_UPDATED", moved.error()});
      } else if (*moved == 0 && in_series) {
        warnings.push_back({"RENAME_SERIES_ENTRY_LEFT_BEHIND", ""});
      }
    }
    return model::write_rename_project_result(
        model::RenameProjectResult{std::move(renamed->manifest), renamed->folder_renamed ? new_path : path,
                                   renamed->folder_renamed, renamed->book_title, std::move(warnings)});
  });
}

app::Answer delete_project(app::Call& call) {
  // A path whose metadata cannot be read (one holding NUL included) names no folder: only its
  // recent entries, matched as text, go.
  auto path = call.arg<std::string>("path");
  auto project_id = call.arg<std::string>("projectId");
  return storage_job(call, [path, project_id]() -> Result<std::string> {
    p::StorageGuard guard = p::storage_lock();
    const std::optional<fs::path> folder = data_folder();
    if (folder) {
      if (auto list = p::read_recent_projects(*folder); !list) return make_error(list.error_text());
    }
    std::string answer = "null";
    auto info = p::followed_metadata(path);
    if (info && info->has_value()) {
      auto manifest = p::resolve_project_files_locked(path);
      if (!manifest) return make_error(manifest.error_text());
      if (manifest->project_id != project_id) {
        return make_error("This folder now holds a different book. Refresh your library before deleting.");
      }
      auto deleted = p::delete_project_folder(path);
      if (!deleted) {
        if (deleted.error().kind == p::ProjectErrorKind::Io) {
          return make_error(
              "Sorvel could not move this project to your Trash, so nothing was deleted. You can move the "
              "folder to the Trash yourself.");
        }
        return make_error(deleted.error_text());
      }
      answer = json_text(p::delete_outcome_word(*deleted));
    }
    // With no settings folder made yet no list can hold the book: writing one there would fail
    // and report a deletion already done as a failure.
    if (folder && folder_exists(*folder)) {
      if (auto dropped = p::remove_recent_entries(*folder, project_id, path); !dropped) {
        return make_error(dropped.error_text());
      }
    }
    return answer;
  });
}

app::Answer same_project_path(app::Call& call) {
  // A path that cannot be resolved (one holding NUL included) makes the answer false.
  auto first = call.arg<std::string>("first");
  auto second = call.arg<std::string>("second");
  if (first == second) return app::bool_answer(true);
  return deadline_read(call, "identity:" + first + ":" + second, kShelfBudget, p::ReadGateKind::Open,
                       [first, second](const p::ReadDeadline&) -> Result<std::string> {
                         auto a = p::canonical_path(first);
                         auto b = p::canonical_path(second);
                         const bool same = a && b && *a == *b;
                         return std::string(same ? "true" : "false");
                       });
}

app::Answer project_storage_report(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  return storage_job(call, [project_path]() -> Result<std::string> {
    const fs::path folder(project_path);
    auto info = p::followed_metadata(folder);
    if (!info || !info->has_value() || !S_ISDIR((*info)->st_mode)) {
      return make_error("Project folder not found: " + project_path);
    }
    auto project = p::canonical_path(folder);
    if (!project) return make_error("Project folder not found: " + project_path);
    std::uint64_t book_bytes = 0;
    if (auto book = p::followed_metadata(*project / "book.json"); book && book->has_value()) {
      book_bytes = static_cast<std::uint64_t>((*book)->st_size);
    }
    // Every entry but folders and links; a folder that cannot be listed holds none.
    auto list = [&](const char* name) {
      std::vector<model::StoredFile> files;
      auto folder = p::canonical_path(*project / name);
      if (!folder) return files;
      auto entries = p::list_folder(*folder);
      if (!entries) return files;
      for (const p::FolderEntry& entry : *entries) {
        if (entry.type == p::EntryType::Link || entry.type == p::EntryType::Folder) continue;
        auto info = p::followed_metadata(*folder / entry.name);
        if (!info || !info->has_value() || S_ISDIR((*info)->st_mode)) continue;
        files.push_back({p::path_display_text(entry.name), static_cast<std::uint64_t>((*info)->st_size)});
      }
      std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.filename < b.filename;
      });
      return files;
    };
    return json::write_compact(model::ProjectStorageReport{list("assets"), list("fonts"), book_bytes});
  });
}

// ---- shelf and box-set reads ----

app::Answer load_book_meta_for_shelf(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  return deadline_read(call, "metadata:" + project_path, kShelfBudget, p::ReadGateKind::Shelf,
                       [project_path](const p::ReadDeadline&) -> Result<std::string> {
                         auto meta = p::read_shelf_book_meta(project_path);
                         if (!meta) return std::move(meta).take_error();
                         return json::write_compact(*meta);
                       });
}

app::Answer load_book_for_boxset(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  return storage_job(
      call,
      [project_path]() -> Result<std::string> {
        if (p::holds_nul(project_path)) return make_error(project_not_found(project_path));
        auto loaded = p::load_project(project_path);
        if (!loaded) return make_error(loaded.error_text());
        return model::to_json_value_boxed(std::move(loaded->book));
      },
      "Could not load book preview: ");
}

}  // namespace

model::Book new_book(const std::string& name) {
  model::Book book;
  book.id = p::new_uuid_v4();
  book.metadata.title = name;
  book.metadata.author_name = "";
  book.metadata.language = "en-GB";
  book.export_settings.epub.include_table_of_contents = true;
  book.export_settings.print = model::default_print_export_settings();
  return book;
}

void register_project_commands(app::AppContext& app) {
  app::register_command(app, "open_project", open_project);
  app::register_command(app, "create_project", create_project);
  app::register_command(app, "save_book", save_book);
  app::register_command(app, "create_sample_project", create_sample_project);
  app::register_command(app, "get_recent_projects", get_recent_projects);
  app::register_command(app, "forget_recent_project", forget_recent_project);
  app::register_command(app, "relink_recent_project", relink_recent_project);
  app::register_command(app, "get_app_settings", get_app_settings);
  app::register_command(app, "save_app_settings", save_app_settings);
  app::register_command(app, "rename_project", rename_project);
  app::register_command(app, "delete_project", delete_project);
  app::register_command(app, "same_project_path", same_project_path);
  app::register_command(app, "project_storage_report", project_storage_report);
  app::register_command(app, "load_book_meta_for_shelf", load_book_meta_for_shelf);
  app::register_command(app, "load_book_for_boxset", load_book_for_boxset);
  detail::register_project_file_commands(app);
}

}  // namespace sorvel::commands
