// One language's Liang hyphenation patterns with its whole-word exceptions and minima.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvel::domain {

class PatternSet {
 public:
  // Parses pattern lines ("1ba", ".ach4") and exception lines ("as-so-ciate"). Both are UTF-8
  // in lower case; blank lines are skipped.
  PatternSet(std::string_view patterns, std::string_view exceptions, unsigned left_min, unsigned right_min);

  // Break positions of a lower-cased word of letters: byte offsets p (ascending) after which the
  // word may break. No break leaves fewer than the minima of characters on either side.
  std::vector<std::size_t> positions(std::string_view word) const;

  unsigned left_min() const { return left_min_; }
  unsigned right_min() const { return right_min_; }
  std::size_t pattern_count() const { return pattern_count_; }

 private:
  struct Node {
    std::uint32_t first_edge = 0;
    std::uint32_t edge_count = 0;
    std::uint32_t first_value = 0;  // into values_: (character index, value) pairs
    std::uint32_t value_count = 0;
  };
  struct Edge {
    unsigned char byte;
    std::uint32_t child;
  };

  std::vector<std::size_t> compute_positions(std::string_view word) const;
  void add_pattern(std::string_view pattern);
  void freeze();

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::uint8_t> values_;  // pairs: offset in characters, digit
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> exceptions_;
  std::uint32_t root_children_[256] = {};  // the root's edges by byte, 0 for none
  unsigned left_min_;
  unsigned right_min_;
  std::size_t pattern_count_ = 0;
  // Built while parsing, flattened into nodes_ and edges_ by freeze().
  struct BuildNode {
    std::vector<std::pair<unsigned char, std::uint32_t>> children;
    std::vector<std::uint8_t> values;
  };
  std::vector<BuildNode> build_;
};

}  // namespace sorvel::domain
