#include "src/commands/print/placed_image_ink.hpp"

#include <algorithm>

#include "src/export/common/folders/project_assets.hpp"
#include "src/export/print/pictures/picture_decoding.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::commands {

namespace d = sorvel::domain;

std::optional<d::ImageInk> image_ink_coverage(const std::filesystem::path& image, double area_mm2) {
  auto bytes = persistence::read_file(image, persistence::FileKind::Asset);
  if (!bytes) return std::nullopt;
  // Decoded as the print decodes it: a TIFF or SVG figure prints, so its ink counts.
  auto pixels = print::decode_picture(*bytes);
  if (!pixels) return std::nullopt;
  auto mean = d::mean_ink_of_pixels(pixels->rgba.data(), std::size_t{pixels->width} * pixels->height, 4);
  if (!mean) return std::nullopt;
  return d::ImageInk{*mean, area_mm2};
}

std::vector<std::optional<d::ImageInk>> placed_image_ink(const std::vector<d::ImagePlacementRecord>& images,
                                                         const model::Book& book, const std::string& project) {
  std::vector<std::optional<d::ImageInk>> inks;
  for (const auto& image : images) {
    // A picture whose asset or file cannot be read still stands on its page, with no ink.
    std::optional<d::ImageInk> ink = d::ImageInk{0, 0};
    auto asset = std::find_if(book.assets.begin(), book.assets.end(),
                              [&](const auto& a) { return a.id == image.asset_id; });
    if (asset != book.assets.end()) {
      if (auto path = exporting::project_asset_path(project, asset->filename)) {
        if (auto read = image_ink_coverage(*path, image.width_mm * image.height_mm)) ink = read;
      }
    }
    inks.push_back(ink);
  }
  return inks;
}

}  // namespace sorvel::commands
