#include "src/persistence/projects/project_paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {
namespace {

// Both gates, in the order every asset operation runs them.
ProjectStatus project_gates(const fs::path& folder) {
  if (auto r = check_suggestion_recovery(folder); !r) return ProjectError::invalid_manifest(r.error());
  if (auto r = ensure_no_pending_recovery(folder); !r) return ProjectError::invalid_manifest(r.error());
  return project_ok();
}

}  // namespace

ProjectResult<fs::path> resolve_project_child_path(const fs::path& folder, const std::string& relative,
                                                   ChildKind kind) {
  // A name holding a NUL is refused by the resolution below, which cannot look at its segment.
  auto root = canonical_path(folder);
  if (!root) return ProjectError::io(root.error());
  auto resolved = resolve_transaction_path(TransactionOwners{{"project", *root}}, "project", relative);
  if (!resolved) {
    return ProjectError::invalid_manifest(
        "Project path '" + relative + "' must stay inside its folder without aliases: " + resolved.error());
  }
  auto info = link_metadata(*resolved);
  if (!info) return ProjectError::io(info.error());
  if (!info->has_value()) return *resolved;
  const mode_t mode = (*info)->st_mode;
  const bool wrong = S_ISLNK(mode) || (kind == ChildKind::File ? S_ISDIR(mode) : !S_ISDIR(mode));
  if (wrong) return ProjectError::invalid_manifest("Project path '" + relative + "' has the wrong file type");
  return *resolved;
}

namespace {

// A project's assets folder reached through a link is refused, so that no copy or removal reaches
// outside the project; anything else that is not a folder fails as the folder step does. The
// caller holds the storage lock.
ProjectStatus check_assets_folder(const fs::path& folder) {
  auto info = link_metadata(folder / "assets");
  if (!info || !info->has_value() || !S_ISLNK((*info)->st_mode)) return project_ok();
  if (auto assets = resolve_project_child_path(folder, "assets", ChildKind::Folder); !assets)
    return assets.error();
  return project_ok();
}

}  // namespace

Result<fs::path> require_existing_project_dir(const std::string& path) {
  auto info = followed_metadata(path);
  if (!info || !info->has_value()) return make_error("The project folder is missing.");
  return fs::path(path);
}

ProjectResult<std::string> import_project_asset(const fs::path& folder, const fs::path& source) {
  // A source holding NUL names no file: the copy below refuses it, naming the NUL, as a source it
  // cannot read.
  StorageGuard guard = storage_lock();
  if (auto gates = project_gates(folder); !gates) return gates.error();
  if (auto checked = check_assets_folder(folder); !checked) return checked.error();
  // The name is fixed (the manifest's `assetsDir` is not consulted); missing parents are made too.
  const fs::path assets = folder / "assets";
  if (auto made = make_folders(assets); !made) return ProjectError::io(made.error());
  std::string name = path_display_text(source.filename());
  if (name.empty()) name = "unnamed";
  const std::string stored = new_uuid_v4().substr(0, 8) + "_" + name;
  // The author picks the source, so a link to a picture is followed; a FIFO or a device is not read.
  // The copy streams, so a recording or picture of any size is taken whole.
  if (auto copied = copy_file_atomically(source, assets / stored, FileKind::Asset, Links::Follow); !copied)
    return ProjectError::io(copied.error());
  return stored;
}

ProjectStatus delete_project_asset(const fs::path& folder, const std::string& file_name) {
  if (auto checked = refuse_nul("file name", file_name); !checked)
    return ProjectError::invalid_manifest(checked.error());
  StorageGuard guard = storage_lock();
  if (auto gates = project_gates(folder); !gates) return gates.error();
  if (auto checked = check_assets_folder(folder); !checked) return checked.error();
  const fs::path file = folder / "assets" / file_name;
  // Looked at through a link, as the asset is read: a name whose file cannot be looked at (a link
  // whose file has gone included) names no asset.
  auto info = followed_metadata(file);
  if (!info || !info->has_value()) return ProjectError::not_found("Asset not found: " + file_name);
  if (::unlink(file.c_str()) != 0) return ProjectError::io(os_error_text(errno));
  return project_ok();
}

Result<void> check_project_font_name(const std::string& file_name) {
  if (auto checked = refuse_nul("file name", file_name); !checked) return checked;
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  const bool plain =
      !file_name.empty() && file_name != "." && file_name != ".." && file_name.find('/') == std::string::npos;
  const std::string name = lower(file_name);
  const bool font = name.size() > 4 && (name.ends_with(".ttf") || name.ends_with(".otf"));
  if (!plain || !font)
    return make_error("“" + path_display_text(file_name) +
                      "” is not the name of a font file of the book (a .ttf or .otf file).");
  return {};
}

Result<void> write_project_font(const fs::path& folder, const std::string& file_name,
                                std::string_view bytes) {
  if (auto checked = check_project_font_name(file_name); !checked) return checked;
  StorageGuard guard = storage_lock();
  if (auto gates = project_gates(folder); !gates) return make_error(format_project_error(gates.error()));
  auto fonts = resolve_project_child_path(folder, "fonts", ChildKind::Folder);
  if (!fonts) return make_error(fonts.error_text());
  if (auto made = make_folders(*fonts); !made) return made;
  auto info = link_metadata(*fonts / file_name);
  if (!info) return make_error(info.error());
  const std::string taken =
      "A font file named “" + path_display_text(file_name) + "” is already in the book.";
  if (info->has_value()) return make_error(taken);
  if (auto written = write_new_file_atomically(*fonts / file_name, bytes); !written) {
    if (written.error() == os_error_text(EEXIST)) return make_error(taken);
    return written;
  }
  return {};
}

Result<void> delete_project_font(const fs::path& folder, const std::string& file_name) {
  if (auto checked = check_project_font_name(file_name); !checked) return checked;
  StorageGuard guard = storage_lock();
  if (auto gates = project_gates(folder); !gates) return make_error(format_project_error(gates.error()));
  auto fonts = resolve_project_child_path(folder, "fonts", ChildKind::Folder);
  if (!fonts) return make_error(fonts.error_text());
  const fs::path file = *fonts / file_name;
  auto info = link_metadata(file);
  if (!info) return make_error(info.error());
  if (!info->has_value() || !S_ISREG((*info)->st_mode))
    return make_error("Font not found: " + path_display_text(file_name));
  if (::unlink(file.c_str()) != 0) return make_error(os_error_text(errno));
  return {};
}

}  // namespace sorvel::persistence
