#include "src/export/epub/cover_reduction.hpp"

#include <algorithm>
#include <optional>

#include "src/domain/layout/pictures/lanczos.hpp"
#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/export/shrink/epub_images.hpp"

namespace sorvel::exporting {

std::string shrink_cover_image(std::string bytes) {
  const auto format = domain::detect_raster_format(bytes);
  if (format != domain::RasterFormat::png && format != domain::RasterFormat::jpeg) return bytes;
  // Most covers are small enough already: the header says so without decoding.
  if (const auto header = domain::raster_pixel_size(bytes);
      header && std::max(header->width, header->height) <= shrink::kLongestImageSide)
    return bytes;
  // A PNG is written back in its own channels (a grey scan stays grey).
  std::optional<domain::PngChannels> channels;
  if (format == domain::RasterFormat::png && !(channels = domain::png_channels(bytes))) return bytes;
  auto picture = domain::decode_raster_rgba(bytes);
  if (!picture) return bytes;
  const shrink::ImageDimensions size{picture->width, picture->height};
  const shrink::ImageDimensions scaled = shrink::scaled_to_longest_side(size);
  if (scaled.width == size.width && scaled.height == size.height) return bytes;
  const domain::RgbaPicture smaller = domain::resize_lanczos3(*picture, scaled.width, scaled.height);
  const std::optional<std::string> encoded = format == domain::RasterFormat::jpeg
                                                 ? shrink::encode_jpeg(smaller, shrink::kShrinkJpegQuality)
                                                 : domain::encode_png(smaller, *channels);
  if (!encoded || encoded->size() >= bytes.size()) return bytes;
  return *encoded;
}

}  // namespace sorvel::exporting
