/*
 * Turns an image block into an HTML figure whose picture travels inside the document. The figure
 * asks for the data address of its asset, which is looked up in the book, resolved to a file,
 * read, typed by its bytes and encoded, and a failure at any step ends the figure with that error.
 * Finished addresses stay in a map by asset id for the life of the object.
 */
#include "src/export/html/html_pictures.hpp"

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/export_numbers.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/text/run_marks.hpp"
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
      // WebP leaves the switch for the return below it, so the function has a value on every path.
      break;
  }
  return "image/webp";
}

}  // namespace

Result<std::string> HtmlPictures::data_address(const std::string& asset_id) {
  // Only successes are stored, so an asset that failed is looked up and read again on the next
  // request.
  if (auto cached = cache_.find(asset_id); cached != cache_.end()) return cached->second;
  const model::ImageAsset* asset = find_asset(book_, asset_id);
  if (!asset) return make_error("HTML image asset is missing");
  const AssetFile file = resolve_asset_file(project_, asset->filename);
  switch (file.fault) {
    case AssetFileFault::folder_missing:
      return make_error("HTML image folder is missing");
    case AssetFileFault::file_missing:
      return make_error("HTML image file is missing");
    case AssetFileFault::outside:
      return make_error("HTML image must be inside the project assets folder");
    case AssetFileFault::none:
      break;
  }
  auto bytes = persistence::read_file(file.path, persistence::FileKind::Asset);
  if (!bytes) return make_error("Cannot read HTML image: " + bytes.error());
  // The type comes from the bytes, not from the file name: PNG data in a file named "a.jpg" is
  // still announced as image/png.
  const auto format = domain::detect_raster_format(*bytes);
  if (!format) return make_error("Unsupported HTML image format");
  std::string address = std::string("data:") + mime_type_of(*format) + ";base64," + base64_encode(*bytes);
  return cache_.emplace(asset_id, std::move(address)).first->second;
}

Result<std::string> HtmlPictures::figure(const model::ImageNode& image) {
  auto address = data_address(image.asset_id);
  if (!address) return std::move(address).take_error();
  // An absent alt text still writes alt="", and an absent width counts as 100. The alt text sits
  // between double quotes and needs the attribute escape, while the caption is element content and
  // takes the plain one.
  std::string out = "<figure><img src=\"" + *address + "\" alt=\"" +
                    escape_html_attribute(image.alt_text ? *image.alt_text : "") + "\" style=\"width:" +
                    shortest_decimal(kept_within(image.width_pct.value_or(100.0f), 1.0f, 100.0f, 100.0f)) +
                    "%\">";
  if (image.caption) out += "<figcaption>" + escape_html(*image.caption) + "</figcaption>";
  return out + "</figure>\n";
}

}  // namespace sorvel::exporting
