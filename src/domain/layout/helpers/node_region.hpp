// Where a manuscript block landed in a page preview, in the preview's written form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvel::domain {

struct NodeRegion {
  std::optional<std::array<float, 4>> frame;  // the block's frame rectangle
  std::string node_id;
  std::uint32_t page = 0;
  float top = 0;
  float bottom = 0;
};

// {"frame":[x,y,w,h],"nodeId":...,"page":...,"top":...,"bottom":...}; "frame" only when present,
// and a number that is not finite written as null.
void write_node_region(const NodeRegion& region, std::string& out);

}  // namespace sorvel::domain
