#include "src/domain/layout/pictures/raster/flipbook_frames.hpp"

#include <cstdio>

#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/persistence/files/reads/regular_files.hpp"

namespace sorvel::domain {

std::optional<FramePicture> flipbook_frame_picture(std::string_view preset, std::uint32_t frame) {
  // The preset names a folder: only a plain identifier can, so no name leaves the frames' folder.
  if (!is_ornament_identifier(preset) || frame > 99) return std::nullopt;
  char name[8];
  std::snprintf(name, sizeof name, "%02u.png", static_cast<unsigned>(frame));
  const auto path = ornament_folder().parent_path() / "flipbook" / std::string(preset) / name;
  auto bytes = persistence::read_file_limited(path, max_picture_bytes);
  if (!bytes) return std::nullopt;
  auto picture = decode_raster_rgba(*bytes);
  if (!picture) return std::nullopt;
  return FramePicture{picture->width, picture->height, std::move(picture->pixels)};
}

}  // namespace sorvel::domain
