// What of a page's content operations stays in the picture of one block: the drawing inside
// that block's marked sequence ("SorvelEdit-" and its id) and every state-setting operation
// everywhere, so that the block is drawn exactly as on the page, alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::domain::page_ink {

struct OperationHead {
  std::string op;
  std::optional<std::string> first_name;  // the first operand, when it is a name
};

enum class Kept : std::uint8_t {
  copy,      // written unchanged
  drop,      // left out (marked-content operators, showing and painting outside the block)
  end_path,  // a path painted outside the block: ended with `n`, so a clip set with it holds
};

std::vector<Kept> passage_operations(const std::vector<OperationHead>& ops, std::string_view id);

}  // namespace sorvel::domain::page_ink
