#include "src/domain/layout/pictures/ornament.hpp"

#include "src/domain/style/artwork.hpp"

namespace sorvel::domain {

bool is_ornament_identifier(std::string_view identifier) {
  if (identifier.empty()) return false;
  for (char c : identifier) {
    bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::optional<std::string> ornament_file_name(std::string_view identifier) {
  if (!is_ornament_identifier(identifier)) return std::nullopt;
  return std::string(identifier) + ".png";
}

std::array<std::uint8_t, 3> ornament_ink_rgb(std::string_view text) {
  auto colour = read_colour_text(text);
  if (!colour) return {0, 0, 0};
  const Rgb bytes = colour_bytes(*colour);
  return {bytes.r, bytes.g, bytes.b};
}

std::optional<RgbaPicture> tint_ornament(RgbaPicture picture, const std::optional<std::string>& ink) {
  auto needed = static_cast<std::uint64_t>(picture.width) * picture.height * 4;
  if (picture.pixels.size() < needed) return std::nullopt;
  auto rgb = ornament_ink_rgb(ink.value_or("#000000"));
  for (std::uint64_t i = 0; i < needed; i += 4) {
    picture.pixels[i] = rgb[0];
    picture.pixels[i + 1] = rgb[1];
    picture.pixels[i + 2] = rgb[2];
  }
  return picture;
}

}  // namespace sorvel::domain
