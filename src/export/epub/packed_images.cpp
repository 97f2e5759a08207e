/*
 * Searches the finished documents and style sheet for each candidate's packed name and keeps the
 * pictures that are found, plus the cover. The name is cleaned and percent-encoded before the
 * search, so it has to be in the same form as the links in the text. A kept picture is a copy
 * whose media type comes from its declaration or its extension; a separate check reads the type
 * from the bytes themselves.
 */
#include "src/export/epub/packed_images.hpp"

#include <algorithm>
#include <cctype>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {

std::string media_type_for(const model::ImageAsset& image) {
  // The type's essence: a reading system, and the package's checks, know no parameters or capitals.
  if (!image.mime_type.empty()) {
    // Without a semicolon find gives npos and the whole string is taken. " Image/PNG; q=1" ends as
    // "image/png".
    std::string type = image.mime_type.substr(0, image.mime_type.find(';'));
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) type.erase(0, 1);
    // A declaration of blanks or parameters alone, such as "; q=1", is empty by now and falls
    // through to the extension.
    if (!type.empty()) return type;
  }
  std::string name = image.filename;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".jpg") || name.ends_with(".jpeg")) return "image/jpeg";
  if (name.ends_with(".gif")) return "image/gif";
  if (name.ends_with(".svg")) return "image/svg+xml";
  if (name.ends_with(".webp")) return "image/webp";
  return "application/octet-stream";
}

std::string media_type_of_bytes(std::string_view bytes, const std::string& declared) {
  if (const auto format = domain::detect_raster_format(bytes)) {
    switch (*format) {
      case domain::RasterFormat::png:
        return "image/png";
      case domain::RasterFormat::jpeg:
        return "image/jpeg";
      case domain::RasterFormat::gif:
        return "image/gif";
      case domain::RasterFormat::webp:
        return "image/webp";
    }
  }
  // SVG is text without a fixed signature, so it is tested after the raster formats. The declared
  // type is handed back as it came, without the clean-up above.
  if (domain::svg_document_bytes(bytes)) return "image/svg+xml";
  return declared;
}

bool epub_asset_referenced(const std::vector<ChapterDocument>& documents, std::string_view file_name) {
  const std::string reference = "images/" + std::string(file_name);
  return std::any_of(documents.begin(), documents.end(), [&](const ChapterDocument& d) {
    return d.content.find(reference) != std::string::npos;
  });
}

std::vector<model::ImageAsset> keep_referenced_images(const std::vector<model::ImageAsset>& candidates,
                                                      const model::ImageAsset* cover,
                                                      const std::vector<ChapterDocument>& documents,
                                                      const std::string& style_sheet) {
  std::vector<model::ImageAsset> kept;
  std::vector<std::string> names;
  for (const model::ImageAsset& image : candidates) {
    const std::string name = percent_encode_path(asset_file_name(image.filename));
    // Only kept names are recorded, so an unreferenced picture does not block a later cover with
    // the same packed name.
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    // A bare occurrence counts: a reference in single quotes or with a "#fragment" still shows
    // the picture.
    const std::string reference = "images/" + name;
    // The cover is recognised by address, so the pointer must lead into candidates; an equal copy
    // would not match, and null matches nothing.
    const bool used = &image == cover || epub_asset_referenced(documents, name) ||
                      style_sheet.find(reference) != std::string::npos;
    if (!used) continue;
    names.push_back(name);
    model::ImageAsset copy = image;
    copy.mime_type = media_type_for(image);
    kept.push_back(std::move(copy));
  }
  return kept;
}

}  // namespace sorvel::exporting
