/*
 * Decides for each page operation whether it stays when a single block is drawn alone. One pass
 * keeps a stack telling whether the current marked sequence belongs to the block, and gives
 * exactly one verdict per operation, so the result lines up with the input by index.
 */
#include "src/domain/page_ink/passage_filter.hpp"

#include <algorithm>
#include <array>

namespace sorvel::domain::page_ink {

namespace {

constexpr std::string_view kPrefix = "SorvelEdit-";
constexpr std::array<std::string_view, 9> kPainting{"B", "B*", "b", "b*", "f", "f*", "F", "S", "s"};
constexpr std::array<std::string_view, 6> kShowing{"Tj", "TJ", "'", "\"", "Do", "sh"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view op) {
  return std::find(list.begin(), list.end(), op) != list.end();
}

}  // namespace

std::vector<Kept> passage_operations(const std::vector<OperationHead>& ops, std::string_view id) {
  std::vector<Kept> kept;
  kept.reserve(ops.size());
  // The bottom entry stands for content outside any marked sequence.
  std::vector<bool> inside{false};
  const auto top = [&] { return !inside.empty() && inside.back(); };
  for (const OperationHead& head : ops) {
    if (head.op == "BMC" || head.op == "BDC") {
      const auto& name = head.first_name;
      if (name && name->size() >= kPrefix.size() && name->compare(0, kPrefix.size(), kPrefix) == 0) {
        // A nested item with another id switches copying off until its EMC.
        inside.push_back(std::string_view(*name).substr(kPrefix.size()) == id);
      } else {
        // Other sequences inherit the state around them, so a plain tag inside the block keeps its
        // drawing.
        inside.push_back(top());
      }
      kept.push_back(Kept::drop);
    } else if (head.op == "EMC") {
      // A surplus EMC may empty the stack; `top` then reports outside.
      if (!inside.empty()) inside.pop_back();
      kept.push_back(Kept::drop);
    } else if (among(kPainting, head.op)) {
      kept.push_back(top() ? Kept::copy : Kept::end_path);
    } else if (among(kShowing, head.op)) {
      kept.push_back(top() ? Kept::copy : Kept::drop);
    } else {
      kept.push_back(Kept::copy);
    }
  }
  return kept;
}

}  // namespace sorvel::domain::page_ink
