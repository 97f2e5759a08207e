#include "src/export/epub/cover_reduction.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "src/domain/layout/pictures/lanczos.hpp"
#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/export/shrink/epub_images.hpp"

namespace sorvel::exporting {
namespace {

// The PNG's own layout (grey or colour, with or without alpha); palettes and 16-bit samples are
// written again as 8-bit samples of the same channels.
std::optional<png_uint_32> png_channel_layout(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  const png_uint_32 layout = image.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA);
  png_image_free(&image);
  return layout;
}

std::optional<std::string> encode_png_in_layout(const domain::RgbaPicture& picture, png_uint_32 layout) {
  const bool colour = (layout & PNG_FORMAT_FLAG_COLOR) != 0;
  const bool alpha = (layout & PNG_FORMAT_FLAG_ALPHA) != 0;
  const std::size_t channels = (colour ? 3 : 1) + (alpha ? 1 : 0);
  const std::size_t count = std::size_t{picture.width} * picture.height;
  std::vector<std::uint8_t> samples;
  samples.reserve(count * channels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &picture.pixels[i * 4];
    // A grey picture decodes with equal colour channels, and the filter keeps them equal.
    if (colour) samples.insert(samples.end(), p, p + 3);
    else samples.push_back(p[0]);
    if (alpha) samples.push_back(p[3]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = layout;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr)) return std::nullopt;
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr)) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace

std::string shrink_cover_image(std::string bytes) {
  const auto format = domain::detect_raster_format(bytes);
  if (format != domain::RasterFormat::png && format != domain::RasterFormat::jpeg) return bytes;
  // Most covers are small enough already: the header says so without decoding.
  if (const auto header = domain::raster_pixel_size(bytes);
      header && std::max(header->width, header->height) <= shrink::kLongestImageSide)
    return bytes;
  std::optional<png_uint_32> layout;
  if (format == domain::RasterFormat::png && !(layout = png_channel_layout(bytes))) return bytes;
  auto picture = domain::decode_raster_rgba(bytes);
  if (!picture) return bytes;
  const shrink::ImageDimensions size{picture->width, picture->height};
  const shrink::ImageDimensions scaled = shrink::scaled_to_longest_side(size);
  if (scaled.width == size.width && scaled.height == size.height) return bytes;
  const domain::RgbaPicture smaller = domain::resize_lanczos3(*picture, scaled.width, scaled.height);
  const std::optional<std::string> encoded = format == domain::RasterFormat::jpeg
                                                 ? shrink::encode_jpeg(smaller, shrink::kShrinkJpegQuality)
                                                 : encode_png_in_layout(smaller, *layout);
  if (!encoded || encoded->size() >= bytes.size()) return bytes;
  return *encoded;
}

}  // namespace sorvel::exporting
