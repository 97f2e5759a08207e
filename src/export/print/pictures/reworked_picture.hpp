// Pictures reworked for print (flattened, faded, tinted, cut round) are made once per key and
// kept in the composition while few are kept, so that a picture used on many pages is made once.
#pragma once

#include <optional>
#include <string>

#include "json/result.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// Reworked pictures kept at once; a book rarely has more distinct openers, ornaments and avatars.
inline constexpr std::size_t kReworkedKept = 12;

// `make` gives the reworked pixels, nothing when there is no picture, or an error for a picture
// the book may not print.
template <typename Make>
Result<std::optional<PlacedPicture>> reworked(Composition& composition, const std::string& key, Make make) {
  if (auto found = composition.reworked_pictures.find(key); found != composition.reworked_pictures.end())
    return std::optional<PlacedPicture>(found->second);
  Result<std::optional<pdfwriter::RgbImage>> flat = make();
  if (!flat) return make_error(flat.error());
  if (!flat.value() || flat.value()->width == 0 || flat.value()->height == 0)
    return std::optional<PlacedPicture>{};
  const auto width = flat.value()->width, height = flat.value()->height;
  auto image = pdfwriter::image_xobject_from_image(std::move(*flat.value()));
  if (!image) return std::optional<PlacedPicture>{};
  PlacedPicture placed{*image, width, height};
  if (composition.reworked_pictures.size() >= kReworkedKept) composition.reworked_pictures.clear();
  composition.reworked_pictures.emplace(key, placed);
  return std::optional<PlacedPicture>(std::move(placed));
}

}  // namespace sorvel::print
