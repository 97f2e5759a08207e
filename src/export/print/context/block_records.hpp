// What the print composition knows of a manuscript block's place on the pages: a block the page
// design sets as a box of its own instead of letting it flow, and the share of each page a block
// covers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "src/domain/layout/frames/text_frame.hpp"

namespace sorvel::print {

// One page a block covers; top and bottom are fractions of the page height from its top edge.
struct BlockPageSpan {
  std::string block_id;
  bool placed = false;                   // set in a box of its own rather than in the flow
  std::array<float, 4> box{0, 0, 0, 0};  // placed blocks only: x, y, width, height of the page
  std::uint32_t page = 0;
  float top = 0;
  float bottom = 0;
  bool operator==(const BlockPageSpan&) const = default;
};

}  // namespace sorvel::print
