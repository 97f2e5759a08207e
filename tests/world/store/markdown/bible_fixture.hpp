// Pictures and bibles the way the window builds them: a bible section's picture is a PNG the
// window captured, stored with its Base64 text and SHA-256.
#pragma once

#include <cstdint>
#include <string>

#include "json/text.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::commands::testing {

// A small opaque PNG whose colour tells pictures apart.
inline std::string png_picture(std::uint8_t shade, std::uint32_t width = 4, std::uint32_t height = 3) {
  domain::RgbaPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(std::size_t{width} * height * 4, shade);
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
  return domain::encode_png(picture).value_or(std::string());
}

// A section's "illustration" object for a PNG.
inline std::string illustration_json(const std::string& png, const std::string& alt, std::uint32_t width = 4,
                                     std::uint32_t height = 3) {
  return R"({"pngBase64":")" + exporting::base64_encode(png) + R"(","sha256":")" +
         persistence::content_hash_hex(png) + R"(","width":)" + std::to_string(width) + R"(,"height":)" +
         std::to_string(height) + R"(,"alt":)" + json::write_compact(json::Value(alt)) + "}";
}

}  // namespace sorvel::commands::testing
