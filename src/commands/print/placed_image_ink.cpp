#include "src/commands/print/placed_image_ink.hpp"

#include <algorithm>

#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/export/common/project_assets.hpp"

namespace sorvel::commands {

namespace d = sorvel::domain;

std::vector<std::optional<d::ImageInk>> placed_image_ink(const std::vector<d::ImagePlacementRecord>& images,
                                                         const model::Book& book, const std::string& project) {
  std::vector<std::optional<d::ImageInk>> inks;
  for (const auto& image : images) {
    std::optional<d::ImageInk> ink;
    auto asset = std::find_if(book.assets.begin(), book.assets.end(),
                              [&](const auto& a) { return a.id == image.asset_id; });
    if (asset != book.assets.end()) {
      if (auto bytes = exporting::read_project_asset(project, asset->filename)) {
        if (auto pixels = d::decode_raster_rgba(*bytes)) {
          if (auto mean = d::mean_ink_of_pixels(pixels->pixels.data(),
                                                std::size_t{pixels->width} * pixels->height, 4))
            ink = d::ImageInk{*mean, image.width_mm * image.height_mm};
        }
      }
    }
    inks.push_back(ink);
  }
  return inks;
}

}  // namespace sorvel::commands
