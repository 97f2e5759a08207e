// The ornament pictures the program carries: PNG files in its resource folder
// "resources/ornaments", named by identifier and tinted in a style's ink.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/domain/layout/pictures/ornament.hpp"
#include "src/domain/layout/pictures/raster_codec.hpp"

namespace sorvel::domain {

// Set once at start-up to the installed resources' ornament folder; until then the source
// tree's folder is used. Later calls change nothing.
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
