// The reader's pictures: the name check, the load of one picture from the World's picture
// folder as a PNG data URL, the hidden sprite that defines every loaded picture once, and the
// small SVG that shows one by reference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

// 1 to 255 bytes, not blank, not "." or "..", no "/", ":", "\" and no control character.
bool is_safe_reader_image_name(std::string_view name);

struct LoadedReaderImage {
  std::string data_url;  // data:image/png;base64,...
  std::string sha256;    // of the file bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::uint64_t kReaderImageFileLimit = 32'000'000;

// The picture "world/{name}" beside the World file, or an issue code: "unsafeImage",
// "imageUnavailable", "imageTooLarge" or "imageUnsupported". The file is opened without
// following a link, so a link swapped in after any check is refused by the open itself.
std::variant<LoadedReaderImage, std::string> load_reader_image(const std::filesystem::path& world_file,
                                                               const std::string& name);

// PNG bytes of a stored picture, or "imageTooLarge" / "imageUnsupported".
std::variant<std::string, std::string> read_image_or_svg(std::string_view bytes);

// "reader-image-{n}", n counting the loaded pictures in byte order of their names from 1.
std::string reader_image_id(const ReaderRenderContext& context, const std::string& name);

// A picture by reference to its sprite definition, or the unavailable fallback.
std::string render_reader_image(ReaderRenderContext& context, const std::string& name, std::string_view alt);

std::string render_reader_asset_sprite(const ReaderRenderContext& context);

}  // namespace sorvel::exporting::world_reader
