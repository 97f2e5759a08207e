// The book's pictures as the package carries them, each with its pixel size: the stored size, or
// the one its file's header gives when the stored one is missing or zero.
#pragma once

#include <filesystem>
#include <vector>

#include "model/book/image_asset.hpp"

namespace sorvel::exporting {

// A file that cannot be read or measured leaves the stored size as it was.
std::vector<model::ImageAsset> with_pixel_sizes(const std::vector<model::ImageAsset>& assets,
                                                const std::filesystem::path& project);

}  // namespace sorvel::exporting
