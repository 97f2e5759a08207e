// Field table of the book image record.
#include "model/book/image_asset.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ImageAsset, "ImageAsset", j::RecordOptions{}, j::field<&ImageAsset::id>("id"),
                         j::field<&ImageAsset::filename>("filename"),
                         j::field<&ImageAsset::mime_type>("mimeType"),
                         j::field<&ImageAsset::alt_text>("altText"),
                         j::field<&ImageAsset::width_px>("widthPx"),
                         j::field<&ImageAsset::height_px>("heightPx"));

const ImageAsset* find_asset_by_id(const std::vector<ImageAsset>& assets, std::string_view id) {
  for (const auto& asset : assets) {
    if (asset.id == id) return &asset;
  }
  return nullptr;
}

}  // namespace sorvel::model
