#include "src/commands/projects/project_guards.hpp"

#include "src/persistence/files/file_system.hpp"

namespace sorvel::commands {
namespace {

// Any entry the system can look at, links followed; a plain file passes too, and fails later
// where its book is read.
bool exists_followed(const std::string& path) {
  auto info = persistence::followed_metadata(path);
  return info && info->has_value();
}

}  // namespace

Result<std::filesystem::path> require_project_folder(const std::string& path) {
  if (!exists_followed(path)) return make_error("Project folder not found: " + path);
  return std::filesystem::path(path);
}

}  // namespace sorvel::commands
