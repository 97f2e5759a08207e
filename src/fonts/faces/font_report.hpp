// The font report of an export: which family the loader put in each role of the slot table,
// and which of its four faces were found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/fonts/faces/font_set.hpp"

namespace sorvel::fonts {

struct LoadedFamily {
  SlotKind kind = SlotKind::Body;
  std::uint8_t level = 0;        // HeadingLevel: 1 to 3
  std::uint64_t custom_key = 0;  // Custom: the family's font_cache_key
  bool drop_cap = false;         // the drop capital's own family, which no slot reaches
  std::string family;
  bool bold = false, italic = false, bold_italic = false;  // the regular face is always there

  bool operator==(const LoadedFamily&) const = default;
};

// The table's loaded roles: body, heading, chapter title, chapter number, page furniture, the
// heading levels 1 to 3, the built-in serif and sans, handwriting, monospace, the drop capital,
// then the author-chosen families by key. Empty roles are left out.
std::vector<LoadedFamily> font_report(const FontTable& table);

}  // namespace sorvel::fonts
