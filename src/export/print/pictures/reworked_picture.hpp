// Pictures reworked for print (flattened, faded, tinted, cut round) are made once per key and
// kept in the composition while few are kept, so that a picture used on many pages is made once;
// and kept for the process by the key and the content of the book's picture they are made from,
// so that the next composition (the preview after each edit) makes none of them again.
#pragma once

#include <optional>
#include <string>

#include "json/result.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/export/print/driver/composition.hpp"
#include "src/export/print/pictures/converted_pictures.hpp"

namespace sorvel::print {

// Reworked pictures kept at once; a book rarely has more distinct openers, ornaments and avatars.
inline constexpr std::size_t kReworkedKept = 12;

// The reworked pictures every composition of the process shares.
inline ConvertedPictures& shared_reworked_pictures() {
  static ConvertedPictures table;
  return table;
}

// `make` gives the reworked picture, nothing when there is no picture, or an error for a
// picture the book may not print. `asset_id` names the book's picture it is made from, empty for
// a built-in one (whose key says all it is made from).
template <typename MakePlaced>
Result<std::optional<PlacedPicture>> reworked_placed(Composition& composition, const std::string& key,
                                                     const std::string& asset_id, MakePlaced make) {
  if (auto found = composition.reworked_pictures.find(key); found != composition.reworked_pictures.end())
    return std::optional<PlacedPicture>(found->second);
  std::optional<std::string> shared_key;
  if (asset_id.empty()) {
    shared_key = key;
  } else if (auto content = composition.pictures.content_hash(asset_id)) {
    shared_key = key + "@" + *content;
  }
  if (shared_key) {
    if (auto kept = shared_reworked_pictures().find(*shared_key)) {
      PlacedPicture placed{kept->image, kept->width, kept->height};
      if (composition.reworked_pictures.size() >= kReworkedKept) composition.reworked_pictures.clear();
      composition.reworked_pictures.emplace(key, placed);
      return std::optional<PlacedPicture>(std::move(placed));
    }
  }
  Result<std::optional<PlacedPicture>> made = make();
  if (!made) return made;
  if (!made.value()) return std::optional<PlacedPicture>{};
  PlacedPicture placed = std::move(*made.value());
  if (shared_key)
    shared_reworked_pictures().keep(*shared_key, {placed.image, placed.width, placed.height},
                                    std::size_t{3} * placed.width * placed.height);
  if (composition.reworked_pictures.size() >= kReworkedKept) composition.reworked_pictures.clear();
  composition.reworked_pictures.emplace(key, placed);
  return std::optional<PlacedPicture>(std::move(placed));
}

// The picture placed as its reworked pixels: nothing when it has none.
inline std::optional<PlacedPicture> placed_pixels(pdfwriter::RgbImage pixels) {
  if (pixels.width == 0 || pixels.height == 0) return std::nullopt;
  const auto width = pixels.width, height = pixels.height;
  auto image = pdfwriter::image_xobject_from_image(std::move(pixels));
  if (!image) return std::nullopt;
  return PlacedPicture{*image, width, height};
}

// The same, `make` giving the reworked pixels.
template <typename Make>
Result<std::optional<PlacedPicture>> reworked(Composition& composition, const std::string& key,
                                              const std::string& asset_id, Make make) {
  return reworked_placed(composition, key, asset_id, [&]() -> Result<std::optional<PlacedPicture>> {
    Result<std::optional<pdfwriter::RgbImage>> flat = make();
    if (!flat) return make_error(flat.error());
    if (!flat.value()) return std::optional<PlacedPicture>{};
    return placed_pixels(std::move(*flat.value()));
  });
}

}  // namespace sorvel::print
