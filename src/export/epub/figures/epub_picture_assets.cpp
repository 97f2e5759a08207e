/*
 * Filters a book's stored pictures down to those whose file can be packed, and fills in missing
 * pixel sizes on the way. An asset is checked by id and name first, then by its path on disk, and
 * a copy of one that passes may have its file header read. Failures are not reported: they drop
 * the picture or leave its stored size. The input list stays unchanged, so a returned copy can
 * carry a size that the book's own record lacks.
 */
#include "src/export/epub/figures/epub_picture_assets.hpp"

#include "json/utf8/ascii_case.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::exporting {
namespace {

// The name is appended to "assets/", so it must be a single path component; both slash kinds are
// refused on every platform. Dots inside a name are fine: "a..b.png" passes.
bool plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The format a picture's file name announces; its header is read as that format only.
std::optional<domain::RasterFormat> format_named_by(const std::string& filename) {
  // The last dot decides, so "map.v2.PNG" counts as png; a name ending in a dot yields an empty
  // extension and no format.
  const auto dot = filename.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string extension = json::ascii_lower(std::string_view(filename).substr(dot + 1));
  if (extension == "png") return domain::RasterFormat::png;
  if (extension == "jpg" || extension == "jpeg") return domain::RasterFormat::jpeg;
  if (extension == "webp") return domain::RasterFormat::webp;
  if (extension == "gif") return domain::RasterFormat::gif;
  return std::nullopt;
}

// The size in the header of the format the name announces; nothing when the file is not of it.
std::optional<domain::PixelSize> header_size(const std::filesystem::path& project,
                                             const std::string& filename) {
  const auto format = format_named_by(filename);
  if (!format) return std::nullopt;
  auto bytes = read_project_asset(project, filename);
  // A JPEG stored as "cover.png" gives no size here, although its header could be read.
  if (!bytes || domain::detect_raster_format(*bytes) != format) return std::nullopt;
  return domain::raster_pixel_size(*bytes);
}

}  // namespace

bool epub_asset_file_present(const std::filesystem::path& project, const std::set<std::string>& left_out,
                             const model::ImageAsset& asset) {
  if (left_out.contains(asset.id) || !plain_file_name(asset.filename)) return false;
  // The guarded resolver refuses a name that leaves the folder, any link on the way and a folder.
  auto path = persistence::resolve_project_child_path(project, "assets/" + asset.filename,
                                                      persistence::ChildKind::File);
  if (!path) return false;
  // Two layers are tested before the mode is read: the lookup itself may fail, or succeed without
  // finding an entry.
  auto info = persistence::link_metadata(*path);
  return info && info->has_value() && S_ISREG((*info)->st_mode);
}

std::vector<model::ImageAsset> epub_picture_assets(const std::vector<model::ImageAsset>& assets,
                                                   const std::filesystem::path& project,
                                                   const std::set<std::string>& left_out) {
  std::vector<model::ImageAsset> included;
  for (const model::ImageAsset& asset : assets) {
    if (!epub_asset_file_present(project, left_out, asset)) continue;
    model::ImageAsset copy = asset;
    // One missing or zero side replaces both, so the pair comes from one source: a stored 800 by
    // nothing with a 1200 by 900 header becomes 1200 by 900.
    if (copy.width_px.value_or(0) == 0 || copy.height_px.value_or(0) == 0) {
      if (const auto size = header_size(project, asset.filename)) {
        copy.width_px = size->width;
        copy.height_px = size->height;
      }
    }
    included.push_back(std::move(copy));
  }
  return included;
}

}  // namespace sorvel::exporting
