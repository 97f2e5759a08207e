/*
 * Walks the print artwork layers once and lets a std::set drop repeated ids and sort the rest;
 * settings without layers give an empty set.
 */
#include "src/export/common/pictures/artwork_image_ids.hpp"

#include "model/story/utf.hpp"

namespace sorvel::exporting {

std::set<std::string> collect_artwork_image_asset_ids(const model::ExportSettings& settings) {
  std::set<std::string> ids;
  const auto& layers = settings.print.artwork_layers;
  if (!layers) return ids;
  for (const auto& layer : *layers)
    if (layer.image_asset_id && !model::utf::is_blank(*layer.image_asset_id))
      ids.insert(*layer.image_asset_id);
  return ids;
}

}  // namespace sorvel::exporting
