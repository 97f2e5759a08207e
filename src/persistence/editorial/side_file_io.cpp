/*
 * Gives the same not-found answer whether the folder is missing or its metadata cannot be read.
 */
#include "src/persistence/editorial/side_file_io.hpp"

namespace sorvel::persistence {

ProjectStatus require_side_file_folder(const std::filesystem::path& folder) {
  auto info = followed_metadata(folder);
  if (!info || !info->has_value())
    return ProjectError::not_found("Project folder does not exist: " + folder.string());
  return project_ok();
}

}  // namespace sorvel::persistence
