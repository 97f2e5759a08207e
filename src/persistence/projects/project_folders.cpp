#include "src/persistence/projects/project_folders.hpp"

#include <gio/gio.h>

#include <cerrno>
#include <cstdio>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_names.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::persistence {
namespace {

// Whether nothing can lie at the path: it holds NUL, or the system cannot look it up for a reason
// other than its absence (a part above the end is no folder, a name too long, a loop of links).
// Asked without handing a NUL path to the system, which would look at the path before the NUL.
bool names_nothing(const fs::path& path) {
  if (holds_nul(path.native())) return true;
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno != ENOENT;
}

// The series registry's pending work refuses every change, whatever the path names.
ProjectStatus series_registry_gates() {
  auto registry = series_registry_path();
  if (!registry) return ProjectError::invalid_manifest(registry.error());
  if (auto r = check_series_transfer_pending(*registry); !r) return ProjectError::invalid_manifest(r.error());
  if (auto r = check_promotion_restore_pending(*registry); !r) return ProjectError::invalid_manifest(r.error());
  return project_ok();
}

// A plain file holds no markers, but the ones kept beside its path (an interrupted Cloud update,
// a companion's pending recovery) and the series registry's pending work refuse it, in the gate's
// order, before it is refused as no project folder.
ProjectStatus plain_file_gates(const fs::path& file) {
  if (auto r = ensure_no_cloud_update_pending(file); !r) return ProjectError::invalid_manifest(r.error());
  if (auto r = series_registry_gates(); !r) return r;
  if (auto r = read_companion_marker(file); !r) return ProjectError::invalid_manifest(r.error());
  return project_ok();
}

ProjectStatus project_gates(const fs::path& folder) {
  // No marker can lie in what names nothing: only the series registry's pending work can refuse.
  if (names_nothing(folder)) return series_registry_gates();
  auto info = followed_metadata(folder);
  if (info && info->has_value() && !S_ISDIR((*info)->st_mode)) return plain_file_gates(folder);
  if (auto r = check_suggestion_recovery(folder); !r) return ProjectError::invalid_manifest(r.error());
  if (auto r = ensure_no_pending_recovery(folder); !r) return ProjectError::invalid_manifest(r.error());
  return project_ok();
}

// A folder that holds a file manifest.json (links followed, as a project folder is opened).
bool is_project_folder(const fs::path& folder) {
  auto info = followed_metadata(folder);
  if (!info || !info->has_value() || !S_ISDIR((*info)->st_mode)) return false;
  auto manifest = followed_metadata(folder / kManifestFile);
  return manifest && manifest->has_value() && S_ISREG((*manifest)->st_mode);
}

ProjectStatus make_folder(const fs::path& folder) {
  if (auto made = make_folders(folder); !made) return ProjectError::io(made.error());
  return project_ok();
}

// A project named through a link is the folder the link names: renaming or trashing the link
// itself would answer success while the book stays where it was.
ProjectResult<fs::path> folder_behind_link(const fs::path& folder) {
  // A path that names nothing is no link; the steps after the gates answer it as no folder.
  if (names_nothing(folder)) return folder;
  const fs::path trimmed = without_trailing_separators(folder);
  // A link that leads nowhere (or whose own look-up fails) is no folder either: the gates, then
  // the metadata step, answer it.
  auto info = link_metadata(trimmed);
  if (!info || !info->has_value() || !S_ISLNK((*info)->st_mode)) return folder;
  auto real = canonical_path(trimmed);
  if (!real) return folder;
  return *real;
}

// The project folder a rename or delete acts on (`verb` names which): the folder behind a link,
// with no recovery pending, holding a manifest. The caller holds the storage lock.
ProjectResult<fs::path> project_folder_to_change(const fs::path& named_folder, const char* verb) {
  auto resolved = folder_behind_link(named_folder);
  if (!resolved) return resolved.error();
  const fs::path& folder = *resolved;
  if (auto gates = project_gates(folder); !gates) return gates.error();
  auto info = followed_metadata(folder);
  // The refusals name the path the author's command gave, also when a link led elsewhere.
  if (!info || !info->has_value()) return ProjectError::not_found(path_display_text(named_folder));
  if (!is_project_folder(folder)) {
    return ProjectError::invalid_manifest(std::string("refusing to ") + verb + " — not a Sorvel project folder: " +
                                          path_display_text(named_folder));
  }
  return folder;
}

bool same_folder_on_disk(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

ProjectStatus rename_folder(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return ProjectError::io(os_error_text(errno));
  if (auto parent = parent_of(to); parent && !parent->empty()) (void)sync_folder(*parent);
  return project_ok();
}

}  // namespace

const char* delete_outcome_word(DeleteOutcome outcome) {
  return outcome == DeleteOutcome::Trashed ? "trashed" : "removed";
}

ProjectResult<CreatedProjectFolder> create_project_folder(const fs::path& parent, const std::string& name,
                                                          model::Book book, bool from_import) {
  // The name is taken as given: its folder name turns a NUL, as any other control character, into "_".
  StorageGuard guard = storage_lock();
  auto checked_music = check_bible_source_music(book);
  if (!checked_music) return ProjectError::invalid_manifest(checked_music.error());
  const bool music = *checked_music;
  const std::string folder_name = project_folder_name(name) + kProjectExtension;
  const fs::path folder = parent / folder_name;
  // A parent holding NUL names nothing from its NUL on, so the guard looks from the folders above
  // that part; making the parent then refuses the path.
  fs::path guarded = folder;
  while (holds_nul(guarded.native())) guarded = parent_of(guarded).value_or(fs::path());
  if (auto r = ensure_output_outside_pending_recovery(guarded); !r)
    return ProjectError::invalid_manifest(r.error());
  if (!parent.empty()) {
    if (auto made = make_folder(parent); !made) return made.error();
  }
  if (::mkdir(folder.c_str(), 0777) != 0) {
    if (errno == EEXIST) return ProjectError::already_exists(folder_name);
    return ProjectError::io(os_error_text(errno));
  }
  storage_step("project-folder-created");
  for (const char* child : {"assets", "exports", "cache"}) {
    if (auto made = make_folder(folder / child); !made) return made.error();
  }

  model::ProjectManifest manifest;
  manifest.version = music ? "2" : "1";
  manifest.project_id = new_uuid_v4();
  manifest.name = name;
  manifest.title_from_import = from_import;
  manifest.created_at = current_timestamp();
  manifest.updated_at = manifest.created_at;
  manifest.book_file = "book.json";
  manifest.styles_file = "styles.json";
  manifest.assets_dir = "assets/";
  manifest.exports_dir = "exports/";
  model::StylesFile styles{book.style_profiles, book.active_style_profile_id};

  if (auto w = write_json_file(folder / kManifestFile, manifest); !w) return w.error();
  if (auto w = write_json_file(folder / "book.json", book); !w) return w.error();
  if (auto w = write_json_file(folder / "styles.json", styles); !w) return w.error();
  return CreatedProjectFolder{std::move(manifest), folder};
}

ProjectResult<std::optional<std::string>> apply_project_name(const fs::path& folder,
                                                             model::ProjectManifest& manifest,
                                                             const std::string& name,
                                                             bool apply_to_book_title) {
  StorageGuard guard = storage_lock();
  if (apply_to_book_title) {
    auto book_path = resolve_project_child_path(folder, manifest.book_file, ChildKind::File);
    if (!book_path) return book_path.error();
    auto book = read_book_file(*book_path);
    if (!book) return damaged_if_json(book.error(), manifest.book_file);
    book->metadata.title = name;
    if (auto w = write_json_file(*book_path, *book); !w) return w.error();
  }
  manifest.name = name;
  if (apply_to_book_title) manifest.title_from_import = false;
  manifest.updated_at = current_timestamp();
  if (auto w = write_json_file(folder / kManifestFile, manifest); !w) return w.error();
  return apply_to_book_title ? std::optional<std::string>(name) : std::nullopt;
}

ProjectResult<std::optional<fs::path>> rename_target_folder(const fs::path& folder, const std::string& name) {
  const fs::path current = without_trailing_separators(folder);
  auto parent = parent_of(current);
  if (!parent)
    return ProjectError::invalid_manifest("That project has no parent folder, so it cannot be renamed.");
  const std::string target_name = project_folder_name(name) + kProjectExtension;
  const fs::path candidate = *parent / target_name;
  if (parent_of(candidate) != parent || target_name.find('/') != std::string::npos) {
    return ProjectError::invalid_manifest("That name cannot be used for a folder.");
  }
  if (candidate == current || same_folder_on_disk(candidate, current)) {
    // Only a change of letter case, on a file system that ignores it, moves the folder.
    if (last_component(candidate) != last_component(current)) return std::optional<fs::path>(candidate);
    return std::optional<fs::path>();
  }
  // Looked at through links; a place that cannot be looked at counts as empty, and the rename
  // itself then answers for it.
  auto existing = followed_metadata(candidate);
  if (existing && existing->has_value()) return ProjectError::already_exists(target_name);
  return std::optional<fs::path>(candidate);
}

ProjectResult<RenamedProject> rename_project_folder(const fs::path& named_folder, const std::string& new_name,
                                                    bool apply_to_book_title, bool rename_folder_flag) {
  StorageGuard guard = storage_lock();
  auto resolved = project_folder_to_change(named_folder, "rename");
  if (!resolved) return resolved.error();
  const fs::path& folder = *resolved;
  const std::string name = trim_unicode_space(new_name);
  if (name.empty()) return ProjectError::invalid_manifest("A project needs a name.");
  if (count_characters(name) > kProjectNameLimit) {
    return ProjectError::invalid_manifest("That name is too long — keep it under " +
                                          std::to_string(kProjectNameLimit) + " characters.");
  }
  auto manifest = resolve_project_files_locked(folder);
  if (!manifest) return manifest.error();

  std::optional<fs::path> target;
  auto working_copy = is_branch_working_folder(folder);
  if (!working_copy) return working_copy.error();
  if (*working_copy) {
    if (auto state = check_branch_state(folder); !state) return ProjectError::invalid_manifest(state.error());
  } else if (rename_folder_flag) {
    auto chosen = rename_target_folder(folder, name);
    if (!chosen) return chosen.error();
    target = std::move(*chosen);
  }

  fs::path current = folder;
  if (target) {
    if (auto moved = rename_folder(without_trailing_separators(folder), *target); !moved)
      return moved.error();
    storage_step("project-folder-renamed");
    current = *target;
  }
  auto title = apply_project_name(current, *manifest, name, apply_to_book_title);
  if (!title) {
    if (target) (void)rename_folder(*target, without_trailing_separators(folder));
    return title.error();
  }
  return RenamedProject{std::move(*manifest), current, std::move(*title), target.has_value()};
}

namespace {

// GIO and the libraries it needs (mount tables, SELinux, D-Bus types) would cost every start of
// the program; it is loaded on the first move to the trash instead, and kept.
struct GioTrash {
  decltype(&g_file_new_for_path) new_for_path = nullptr;
  decltype(&g_file_trash) trash = nullptr;
  decltype(&g_object_unref) unref = nullptr;
  decltype(&g_error_free) error_free = nullptr;
};

Result<void> load_gio_trash(GioTrash& g) {
  using platform::function_slot;
  // The library's own dependencies answer the GObject and GLib names.
  if (platform::load_functions(
          {"libgio-2.0.so.0"},
          {function_slot("g_file_new_for_path", g.new_for_path), function_slot("g_file_trash", g.trash),
           function_slot("g_object_unref", g.unref), function_slot("g_error_free", g.error_free)}))
    return make_error("The trash cannot be reached: GIO could not be loaded.");
  return {};
}

constinit platform::LazyLibrary<GioTrash> gio_trash{load_gio_trash};

}  // namespace

Result<void> move_to_trash(const fs::path& path) {
  const GioTrash* gio = gio_trash.functions();
  if (!gio) return make_error(gio_trash.problem());
  GFile* file = gio->new_for_path(path.c_str());
  GError* error = nullptr;
  const gboolean moved = gio->trash(file, nullptr, &error);
  gio->unref(file);
  if (moved) return {};
  std::string message = error != nullptr ? error->message : "The trash refused the folder";
  if (error != nullptr) gio->error_free(error);
  return make_error(std::move(message));
}

ProjectResult<DeleteOutcome> delete_project_folder(const fs::path& named_folder) {
  StorageGuard guard = storage_lock();
  auto resolved = project_folder_to_change(named_folder, "delete");
  if (!resolved) return resolved.error();
  const fs::path& folder = *resolved;
  if (auto trashed = move_to_trash(folder); !trashed) return ProjectError::io(trashed.error());
  auto left = link_metadata(without_trailing_separators(folder));
  if (!left || left->has_value())
    return ProjectError::io("The project folder is still in place after the move to the Trash.");
  return DeleteOutcome::Trashed;
}

}  // namespace sorvel::persistence
