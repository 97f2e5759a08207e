// Ornaments: small pictures the program carries, named by an identifier and drawn as an alpha
// mask in the style's ink.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::domain {

// An 8-bit RGBA raster, rows from the top, four bytes a pixel.
struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Non-empty, ASCII letters, digits, "-" and "_" only: no identifier can leave the ornament folder.
bool is_ornament_identifier(std::string_view identifier);

// "<identifier>.png" for a well-formed identifier.
std::optional<std::string> ornament_file_name(std::string_view identifier);

// The ink of a colour text ("#abc", "##00ff00", " #0F0 "); black for anything else.
std::array<std::uint8_t, 3> ornament_ink_rgb(std::string_view text);

// Every pixel takes the ink, keeping its own alpha: the ornament serves as a mask. Nothing when
// the buffer is shorter than width × height × 4.
std::optional<RgbaPicture> tint_ornament(RgbaPicture picture, const std::optional<std::string>& ink);

}  // namespace sorvel::domain
