#include "src/commands/projects/project_guards.hpp"

#include <sys/stat.h>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::commands {
namespace {

bool is_folder(const std::string& path) {
  auto info = persistence::followed_metadata(path);
  return info && info->has_value() && S_ISDIR((*info)->st_mode);
}

}  // namespace

Result<std::filesystem::path> require_project_folder(const std::string& path) {
  if (!is_folder(path)) return make_error("Project folder not found: " + path);
  return std::filesystem::path(path);
}

Result<std::filesystem::path> require_existing_project_dir(const std::string& path) {
  if (!is_folder(path)) return make_error("The project folder is missing.");
  return std::filesystem::path(path);
}

Result<std::filesystem::path> resolve_project_child_path(const std::filesystem::path& project,
                                                         const std::string& name, ProjectChildKind kind) {
  auto folder = persistence::canonical_path(project);
  if (!folder) return make_error("IO error: " + folder.error());
  auto resolved = persistence::resolve_transaction_path({{"project", *folder}}, "project", name);
  if (!resolved)
    return make_error("Invalid manifest: Project path '" + name +
                      "' must stay inside its folder without aliases: " + resolved.error());
  auto info = persistence::link_metadata(*resolved);
  if (!info) return make_error("IO error: " + info.error());
  if (!info->has_value()) return *resolved;
  const auto mode = (*info)->st_mode;
  const bool fits = kind == ProjectChildKind::File ? S_ISREG(mode) : S_ISDIR(mode);
  if (!fits) return make_error("Invalid manifest: Project path '" + name + "' has the wrong file type");
  return *resolved;
}

}  // namespace sorvel::commands
