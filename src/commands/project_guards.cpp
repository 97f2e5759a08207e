/*
 * Turns a path string into a filesystem path only if a folder is there; the two checks differ just
 * in their error text.
 */
#include "src/commands/project_guards.hpp"

#include <sys/stat.h>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::commands {
namespace {

bool is_folder(const std::string& path) {
  auto info = persistence::followed_metadata(path);
  // A failed lookup, an absent path and a plain file all give false, so callers cannot tell them
  // apart.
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

}  // namespace sorvel::commands
