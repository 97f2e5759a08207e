// The style rules of figures: the fixed ones for map plates, picture blocks and table figures,
// and the ones a sheet carries only when its documents hold a scene-break picture or a table.
#pragma once

#include <span>
#include <string>

#include "src/export/epub/chapters/chapter_documents.hpp"

namespace sorvel::exporting {

// Map plates and picture blocks (display, border, alignment, wrap).
std::string map_plate_and_picture_block_rules();

// The scene-break picture rule when some scene break holds a picture, then the table rules when
// some document holds a table; each at most once.
std::string figure_feature_rules(std::span<const ChapterDocument> documents);

// An illustration plate keeps its caption on the artwork's page: in a sheet (or a document whose
// inline sheet holds the plate rules) that has such a plate, the plates' caption block that lets
// the caption reflow becomes the one that keeps it. `holder` is what decides whether a plate is there.
void keep_plate_captions_with_artwork(std::string& sheet, std::span<const ChapterDocument> holder);

}  // namespace sorvel::exporting
