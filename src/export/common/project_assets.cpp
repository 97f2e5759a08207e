/*
 * Checks the name, resolves it beneath the project's assets folder and reads the bytes, stopping
 * with an error at the first step that fails.
 */
#include "src/export/common/project_assets.hpp"

#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::exporting {

Result<std::string> read_project_asset(const std::filesystem::path& project, const std::string& filename) {
  // The name is checked before it is joined to "assets/", so "../x" is refused as text without
  // touching the disk.
  if (filename.empty() || filename == "." || filename == ".." ||
      filename.find_first_of("/\\") != std::string::npos || filename.find('\0') != std::string::npos)
    return make_error("the asset name \"" + filename + "\" is not a file name inside the project's assets folder");
  auto path = persistence::resolve_project_child_path(project, "assets/" + filename, persistence::ChildKind::File);
  if (!path) return make_error(path.error_text());
  return persistence::read_file(*path, persistence::FileKind::Asset);
}

}  // namespace sorvel::exporting
