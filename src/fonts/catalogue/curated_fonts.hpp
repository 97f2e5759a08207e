// The curated font list the program carries (family, category and face files), and the
// lookup of a family by its id.
#pragma once

#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::fonts {

// The manifest as compiled into the program.
extern const std::string_view curated_font_manifest;

// Parsed on every call; a damaged manifest is "Invalid curated font manifest: " and the message.
Result<std::vector<model::CuratedFamily>> read_curated_manifest();

// The family whose id equals the argument byte for byte, or "Unknown curated font: " and the id.
Result<model::CuratedFamily> find_curated_family(std::string_view id);

}  // namespace sorvel::fonts
