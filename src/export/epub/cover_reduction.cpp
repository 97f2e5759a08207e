/*
 * Scales an oversized PNG or JPEG cover down and otherwise hands back the bytes it was given.
 * Cheap checks on format and header size come first; decoding, resizing and encoding happen inside
 * the callback given to the cache.
 */
#include "src/export/epub/cover_reduction.hpp"

#include <algorithm>
#include <optional>

#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/shrink/epub_images.hpp"

namespace sorvel::exporting {

std::string shrink_cover_image(std::string bytes, domain::ReworkedPictures* cache) {
  const auto format = domain::detect_raster_format(bytes);
  if (format != domain::RasterFormat::png && format != domain::RasterFormat::jpeg) return bytes;
  // Most covers are small enough already: the header says so without decoding.
  if (const auto header = domain::raster_pixel_size(bytes);
      header && std::max(header->width, header->height) <= shrink::kLongestImageSide)
    return bytes;
  const bool jpeg = format == domain::RasterFormat::jpeg;
  // The key joins the source, the size limit and the format, so a cover reduced to another limit
  // would not be mistaken for this one.
  const std::string key = domain::ReworkedPictures::source_key(bytes) + " longest " +
                          std::to_string(shrink::kLongestImageSide) + (jpeg ? " jpeg" : " png");
  // Nothing stands for "keep the cover as it is".
  auto reduced = domain::reworked(cache, key, [&]() -> std::optional<std::string> {
    // A PNG is written back in its own channels (a grey scan stays grey).
    std::optional<domain::PngChannels> channels;
    // A PNG whose channels cannot be read stops here, which is what makes reading *channels at the
    // encoding step valid. A JPEG leaves it empty.
    if (!jpeg && !(channels = domain::png_channels(bytes))) return std::nullopt;
    auto picture = domain::decode_raster_rgba(bytes);
    if (!picture) return std::nullopt;
    const shrink::ImageDimensions size{picture->width, picture->height};
    const shrink::ImageDimensions scaled = shrink::scaled_to_longest_side(size);
    if (scaled.width == size.width && scaled.height == size.height) return std::nullopt;
    const domain::RgbaPicture smaller = domain::resize_lanczos3(*picture, scaled.width, scaled.height);
    std::optional<std::string> encoded = jpeg ? shrink::encode_jpeg(smaller, shrink::kShrinkJpegQuality)
                                              : domain::encode_png(smaller, *channels);
    // A re-encoded cover that saves no bytes is dropped, since it would lose detail for nothing.
    if (!encoded || encoded->size() >= bytes.size()) return std::nullopt;
    return encoded;
  });
  return reduced ? std::move(*reduced) : bytes;
}

}  // namespace sorvel::exporting
