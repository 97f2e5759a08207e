// The pictures the print artwork layers of a book name, for the exporters that carry them.
#pragma once

#include <set>
#include <string>

#include "model/style/export_settings.hpp"

namespace sorvel::exporting {

// Each image asset id of the artwork layers once, in byte order. A layer without an id, or with
// one of white space only, names none; an id is kept exactly as stored, surrounding spaces too.
std::set<std::string> collect_artwork_image_asset_ids(const model::ExportSettings& settings);

}  // namespace sorvel::exporting
