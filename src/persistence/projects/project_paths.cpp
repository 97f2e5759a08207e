#include "src/persistence/projects/project_paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "src/persistence/files/atomic_copy.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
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
  if (auto checked = refuse_nul("file name", relative); !checked)
    return ProjectError::invalid_manifest(checked.error());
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

ProjectResult<std::string> import_project_asset(const fs::path& folder, const fs::path& source) {
  if (auto checked = refuse_nul(source); !checked) return ProjectError::invalid_manifest(checked.error());
  StorageGuard guard = storage_lock();
  if (auto gates = project_gates(folder); !gates) return gates.error();
  auto assets = resolve_project_child_path(folder, "assets", ChildKind::Folder);
  if (!assets) return assets.error();
  if (auto made = make_folders(*assets); !made) return ProjectError::io(made.error());
  std::string name = path_display_text(source.filename());
  if (name.empty()) name = "unnamed";
  const std::string stored = new_uuid_v4().substr(0, 8) + "_" + name;
  // The author picks the source, so a link to a picture is followed; a FIFO or a device is not read.
  if (auto copied = copy_file_atomically(source, *assets / stored, FileKind::Asset, Links::Follow); !copied)
    return ProjectError::io(copied.error());
  return stored;
}

ProjectStatus delete_project_asset(const fs::path& folder, const std::string& file_name) {
  if (auto checked = refuse_nul("file name", file_name); !checked)
    return ProjectError::invalid_manifest(checked.error());
  StorageGuard guard = storage_lock();
  if (auto gates = project_gates(folder); !gates) return gates.error();
  const fs::path file = folder / "assets" / file_name;
  auto info = link_metadata(file);
  if (!info) return ProjectError::io(info.error());
  if (!info->has_value()) return ProjectError::not_found("Asset not found: " + file_name);
  if (::unlink(file.c_str()) != 0) return ProjectError::io(os_error_text(errno));
  return project_ok();
}

}  // namespace sorvel::persistence
