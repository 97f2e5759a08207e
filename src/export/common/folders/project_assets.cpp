#include "src/export/common/folders/project_assets.hpp"

#include <algorithm>

#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::exporting {

Result<std::filesystem::path> project_asset_path(const std::filesystem::path& project, const std::string& filename) {
  if (filename.empty() || filename == "." || filename == ".." ||
      filename.find_first_of("/\\") != std::string::npos || filename.find('\0') != std::string::npos)
    return make_error("the asset name \"" + filename + "\" is not a file name inside the project's assets folder");
  auto path = persistence::resolve_project_child_path(project, "assets/" + filename, persistence::ChildKind::File);
  if (!path) return make_error(path.error_text());
  return std::filesystem::path(*path);
}

Result<std::string> read_project_asset(const std::filesystem::path& project, const std::string& filename) {
  auto path = project_asset_path(project, filename);
  if (!path) return std::move(path).take_error();
  return persistence::read_file(*path, persistence::FileKind::Asset);
}

namespace {

// Whether `path` lies beneath `folder`; both are canonical.
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end() && rest != path.end();
}

}  // namespace

AssetFile resolve_asset_file(const std::filesystem::path& project, const std::string& filename) {
  namespace fs = std::filesystem;
  // Reading only: the folder is taken where its canonical path leads, a link the author made
  // included; every file must then lie beneath it.
  std::error_code error;
  const fs::path assets = fs::canonical(project / "assets", error);
  if (error) return {AssetFileFault::folder_missing, {}};
  // A NUL would cut the name short where it reaches the system, so such a name names no file.
  if (filename.find('\0') != std::string::npos) return {AssetFileFault::file_missing, {}};
  const fs::path file = fs::canonical(assets / filename, error);
  if (error) return {AssetFileFault::file_missing, {}};
  if (!lies_under(file, assets)) return {AssetFileFault::outside, {}};
  return {AssetFileFault::none, file};
}

}  // namespace sorvel::exporting
