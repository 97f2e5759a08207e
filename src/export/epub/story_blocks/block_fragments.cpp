#include "src/export/epub/story_blocks/block_fragments.hpp"

#include <algorithm>
#include <cmath>

#include "src/export/epub/style_sheet.hpp"

namespace sorvel::exporting {

std::string compact_block_css(const std::optional<bool>& compact) {
  return compact.value_or(false) ? "padding-top:0;padding-bottom:0;margin-top:0.5em;margin-bottom:0.5em;"
                                 : "";
}
}  // namespace sorvel::exporting
