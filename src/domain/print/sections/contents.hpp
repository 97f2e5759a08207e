// The contents pages: one line per entry, the title on the left (shortened with an ellipsis when
// it would run into the number) and the label of its first page on the right. Labels come from
// the page facts of the previous pass; the first pass leaves them blank, and since every entry
// takes one line either way, both passes give the contents the same number of pages.
#pragma once

#include <string>
#include <vector>

#include "src/domain/print/driver/composition.hpp"

namespace sorvel::print {

struct ContentsEntry {
  std::string section_id;
  std::string title;
  std::uint8_t depth = 0;  // 0 a part or chapter, 1 a chapter within a part
};

void draw_contents(Composition& composition, const std::vector<ContentsEntry>& entries);

}  // namespace sorvel::print
