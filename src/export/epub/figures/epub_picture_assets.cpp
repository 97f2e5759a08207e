#include "src/export/epub/figures/epub_picture_assets.hpp"

#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/export/common/project_assets.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::exporting {
namespace {

bool plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

bool is_epub_picture_included(const std::filesystem::path& project, const std::set<std::string>& left_out,
                              const model::ImageAsset& asset) {
  if (left_out.contains(asset.id) || !plain_file_name(asset.filename)) return false;
  // The guarded resolver refuses a name that leaves the folder, any link on the way and a folder.
  auto path = persistence::resolve_project_child_path(project, "assets/" + asset.filename,
                                                      persistence::ChildKind::File);
  if (!path) return false;
  auto info = persistence::link_metadata(*path);
  return info && info->has_value() && S_ISREG((*info)->st_mode);
}

std::vector<model::ImageAsset> epub_picture_assets(const std::vector<model::ImageAsset>& assets,
                                                   const std::filesystem::path& project,
                                                   const std::set<std::string>& left_out) {
  std::vector<model::ImageAsset> included;
  for (const model::ImageAsset& asset : assets) {
    if (!is_epub_picture_included(project, left_out, asset)) continue;
    model::ImageAsset copy = asset;
    if (copy.width_px.value_or(0) == 0 || copy.height_px.value_or(0) == 0) {
      if (auto bytes = read_project_asset(project, asset.filename)) {
        if (const auto size = domain::raster_pixel_size(*bytes)) {
          copy.width_px = size->width;
          copy.height_px = size->height;
        }
      }
    }
    included.push_back(std::move(copy));
  }
  return included;
}

}  // namespace sorvel::exporting
