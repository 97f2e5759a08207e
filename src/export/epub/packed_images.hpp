// Which of the book's pictures go into the EPUB package, each with its media type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/book/image_asset.hpp"
#include "src/export/epub/chapters/chapter_documents.hpp"

namespace sorvel::exporting {

// The picture's own media type, else the one its file name's extension gives.
std::string media_type_for(const model::ImageAsset& image);

// The media type the bytes are (PNG, JPEG, GIF, WebP, SVG), whatever the file claims; the
// declared type for bytes of any other kind. A false type makes reading systems refuse the picture.
std::string media_type_of_bytes(std::string_view bytes, const std::string& declared);

// Whether a document's text carries "images/" followed by the packed file name.
bool epub_asset_referenced(const std::vector<ChapterDocument>& documents, std::string_view file_name);

// The pictures whose packed name follows "images/" somewhere in a document (however the reference
// is quoted, with or without a fragment) or in the style sheet, the cover always; the first
// picture of each packed name wins.
std::vector<model::ImageAsset> keep_referenced_images(const std::vector<model::ImageAsset>& candidates,
                                                      const model::ImageAsset* cover,
                                                      const std::vector<ChapterDocument>& documents,
                                                      const std::string& style_sheet);

}  // namespace sorvel::exporting
