// The ornament pictures the program carries: PNG files in its resource folder
// "resources/ornaments", named by identifier and tinted in a style's ink.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/domain/layout/pictures/ornament.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::domain {

// The folder start-up found (the first set wins; see app::ornament_folder); until then the
// build tree's folder, where the build draws the ornaments.
void set_ornament_folder(std::filesystem::path folder);
std::filesystem::path ornament_folder();

// The file of a well-formed identifier, when it exists.
std::optional<std::filesystem::path> ornament_file_path(std::string_view identifier);

// The ornament with every pixel in the ink (black when none is given), its alpha kept.
std::optional<RgbaPicture> tinted_ornament_image(std::string_view identifier,
                                                 const std::optional<std::string>& ink);
// The same as PNG bytes, for the EPUB.
std::optional<std::string> ornament_png_bytes(std::string_view identifier,
                                              const std::optional<std::string>& ink);
// From the file's header alone.
std::optional<PixelSize> ornament_pixel_size(std::string_view identifier);

}  // namespace sorvel::domain
