#include "src/domain/layout/pictures/ornament_files.hpp"

#include "src/app/lifecycle/ornament_folder.hpp"
#include "src/persistence/files/reads/regular_files.hpp"

namespace sorvel::domain {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOrnamentHeaderBytes = 65536;

// Through the file layer: a regular file only, within the picture limit.
std::optional<std::string> read_ornament_file(const fs::path& path) {
  auto bytes = persistence::read_file_limited(path, max_picture_bytes);
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

}  // namespace

void set_ornament_folder(fs::path folder) { app::set_ornament_folder(std::move(folder)); }

fs::path ornament_folder() {
  if (auto folder = app::ornament_folder()) return *folder;
  return fs::path(SORVEL_BUILD_RESOURCE_DIR) / "ornaments";
}

std::optional<fs::path> ornament_file_path(std::string_view identifier) {
  auto name = ornament_file_name(identifier);
  if (!name) return std::nullopt;
  fs::path path = ornament_folder() / *name;
  std::error_code error;
  if (!fs::exists(path, error) || error) return std::nullopt;
  return path;
}

std::optional<RgbaPicture> tinted_ornament_image(std::string_view identifier,
                                                 const std::optional<std::string>& ink) {
  auto path = ornament_file_path(identifier);
  if (!path) return std::nullopt;
  auto bytes = read_ornament_file(*path);
  if (!bytes) return std::nullopt;
  auto picture = decode_raster_rgba(*bytes);
  if (!picture) return std::nullopt;
  return tint_ornament(std::move(*picture), ink.value_or("#000000"));
}

std::optional<std::string> ornament_png_bytes(std::string_view identifier,
                                              const std::optional<std::string>& ink) {
  auto picture = tinted_ornament_image(identifier, ink);
  if (!picture) return std::nullopt;
  return encode_png(*picture);
}

std::optional<PixelSize> ornament_pixel_size(std::string_view identifier) {
  auto path = ornament_file_path(identifier);
  if (!path) return std::nullopt;
  // The header alone: a PNG's, GIF's or WebP's size stands in its first bytes, a JPEG's frame
  // header well within these.
  auto header = persistence::read_file_head(*path, kOrnamentHeaderBytes);
  if (!header) return std::nullopt;
  return raster_pixel_size(*header);
}

}  // namespace sorvel::domain
