// An image of a book project; its table lives in image_asset.cpp, a library of its own. Kept
// apart from book.hpp because the companion records, which the book metadata holds, hold images
// themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct ImageAsset {
  std::string id;
  std::string filename;
  std::string mime_type;
  std::optional<std::string> alt_text;
  std::optional<std::uint32_t> width_px;
  std::optional<std::uint32_t> height_px;
  bool operator==(const ImageAsset&) const = default;
};
SORVEL_JSON_RECORD(ImageAsset);

// The first asset whose id is byte for byte `id` (an id listed twice names its first asset);
// null when none is.
const ImageAsset* find_asset_by_id(const std::vector<ImageAsset>& assets, std::string_view id);

}  // namespace sorvel::model
