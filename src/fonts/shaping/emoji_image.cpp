#include "src/fonts/shaping/emoji_image.hpp"

#include <png.h>

#include <cstring>

namespace sorvel::fonts {

Result<EmojiPixels> decode_emoji_image(std::string_view png, bool mono) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return make_error(std::string(image.message));
  image.format = PNG_FORMAT_RGBA;
  EmojiPixels pixels;
  pixels.width = image.width;
  pixels.height = image.height;
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return make_error(message);
  }
  if (mono) {
    for (std::size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
      unsigned grey =
          (1063u * pixels.rgba[i] + 3576u * pixels.rgba[i + 1] + 361u * pixels.rgba[i + 2]) / 5000u;
      pixels.rgba[i] = pixels.rgba[i + 1] = pixels.rgba[i + 2] = static_cast<std::uint8_t>(grey);
    }
  }
  return pixels;
}

}  // namespace sorvel::fonts
