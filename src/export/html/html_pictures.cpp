#include "src/export/html/html_pictures.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/export/common/base64.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/html/html_fragments.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

const char* mime_type_of(domain::RasterFormat format) {
  switch (format) {
    case domain::RasterFormat::png:
      return "image/png";
    case domain::RasterFormat::jpeg:
      return "image/jpeg";
    case domain::RasterFormat::gif:
      return "image/gif";
    case domain::RasterFormat::webp:
      break;
  }
  return "image/webp";
}

// Whether `path` is `folder` itself or lies beneath it; both are canonical.
bool lies_under(const fs::path& path, const fs::path& folder) {
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end() && rest != path.end();
}

std::string width_text(const std::optional<float>& width_pct) {
  float width = width_pct.value_or(100.0f);
  width = std::isfinite(width) ? std::clamp(width, 1.0f, 100.0f) : 100.0f;
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, width);
  return ec == std::errc() ? std::string(text, end) : std::string("100");
}

}  // namespace

Result<std::string> HtmlPictures::data_address(const std::string& asset_id) {
  if (auto cached = cache_.find(asset_id); cached != cache_.end()) return cached->second;
  const model::ImageAsset* asset = find_asset(book_, asset_id);
  if (!asset) return make_error("HTML image asset is missing");
  // The assets folder through the guarded resolver (no link, inside the project), then its
  // canonical path, against which the picture's own resolved path is held.
  auto folder = persistence::resolve_project_child_path(project_, "assets", persistence::ChildKind::Folder);
  std::error_code error;
  const fs::path assets = folder ? fs::canonical(*folder, error) : fs::path();
  if (!folder || error || !fs::is_directory(assets, error)) return make_error("HTML image folder is missing");
  // A NUL would cut the name short where it reaches the system, so such a name names no file.
  if (asset->filename.find('\0') != std::string::npos) return make_error("HTML image file is missing");
  const fs::path file = fs::canonical(assets / asset->filename, error);
  if (error) return make_error("HTML image file is missing");
  if (!lies_under(file, assets)) return make_error("HTML image must be inside the project assets folder");
  auto bytes = persistence::read_file(file, persistence::FileKind::Asset);
  if (!bytes) return make_error("Cannot read HTML image: " + bytes.error());
  const auto format = domain::detect_raster_format(*bytes);
  if (!format) return make_error("Unsupported HTML image format");
  std::string address = std::string("data:") + mime_type_of(*format) + ";base64," + base64_encode(*bytes);
  return cache_.emplace(asset_id, std::move(address)).first->second;
}

Result<std::string> HtmlPictures::figure(const model::ImageNode& image) {
  auto address = data_address(image.asset_id);
  if (!address) return std::move(address).take_error();
  std::string out = "<figure><img src=\"" + *address + "\" alt=\"" +
                    escape_xhtml(image.alt_text ? *image.alt_text : "") +
                    "\" style=\"width:" + width_text(image.width_pct) + "%\">";
  if (image.caption) out += "<figcaption>" + escape_html(*image.caption) + "</figcaption>";
  return out + "</figure>\n";
}

}  // namespace sorvel::exporting
