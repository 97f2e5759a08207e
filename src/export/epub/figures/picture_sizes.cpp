/*
 * Copies the picture list and fills in pixel sizes from the project's files, reading a file only
 * when a stored dimension is missing or zero.
 */
#include "src/export/epub/figures/picture_sizes.hpp"

#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/export/common/project_assets.hpp"

namespace sorvel::exporting {

std::vector<model::ImageAsset> with_pixel_sizes(const std::vector<model::ImageAsset>& assets,
                                                const std::filesystem::path& project) {
  std::vector<model::ImageAsset> sized = assets;
  for (model::ImageAsset& asset : sized) {
    // One missing side replaces both: 800 by none with a 1600 by 900 file becomes 1600 by 900.
    if (asset.width_px.value_or(0) != 0 && asset.height_px.value_or(0) != 0) continue;
    const auto bytes = read_project_asset(project, asset.filename);
    if (!bytes) continue;
    if (const auto size = domain::raster_pixel_size(*bytes)) {
      asset.width_px = size->width;
      asset.height_px = size->height;
    }
  }
  return sized;
}

}  // namespace sorvel::exporting
