#include "src/domain/layout/hyphenation/pattern_set.hpp"

#include <algorithm>
#include <span>

namespace sorvel::domain {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Byte offsets of the characters of text, with the text's length appended.
void character_starts(std::string_view text, std::vector<std::size_t>& starts) {
  starts.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_continuation(text[i])) starts.push_back(i);
  }
  starts.push_back(text.size());
}

template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty()) visit(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

PatternSet::PatternSet(std::string_view patterns, std::string_view exceptions, unsigned left_min,
                       unsigned right_min)
    : left_min_(left_min), right_min_(right_min) {
  build_.emplace_back();
  for_each_line(patterns, [this](std::string_view line) { add_pattern(line); });
  freeze();
  for_each_line(exceptions, [this](std::string_view line) {
    std::string word;
    std::vector<std::uint32_t> breaks;
    std::uint32_t characters = 0;
    for (char c : line) {
      if (c == '-') {
        breaks.push_back(characters);
        continue;
      }
      if (!is_continuation(c)) ++characters;
      word += c;
    }
    exceptions_[word] = std::move(breaks);
  });
}

void PatternSet::add_pattern(std::string_view pattern) {
  std::uint32_t node = 0;
  std::uint32_t characters = 0;
  std::vector<std::uint8_t> values;
  for (char c : pattern) {
    if (c >= '0' && c <= '9') {
      if (c != '0') {
        values.push_back(static_cast<std::uint8_t>(characters));
        values.push_back(static_cast<std::uint8_t>(c - '0'));
      }
      continue;
    }
    if (!is_continuation(c)) ++characters;
    auto byte = static_cast<unsigned char>(c);
    auto& children = build_[node].children;
    auto found =
        std::find_if(children.begin(), children.end(), [byte](const auto& e) { return e.first == byte; });
    if (found != children.end()) {
      node = found->second;
    } else {
      auto child = static_cast<std::uint32_t>(build_.size());
      build_[node].children.emplace_back(byte, child);
      build_.emplace_back();
      node = child;
    }
  }
  build_[node].values = std::move(values);
  ++pattern_count_;
}

void PatternSet::freeze() {
  nodes_.resize(build_.size());
  for (std::size_t i = 0; i < build_.size(); ++i) {
    auto& source = build_[i];
    std::sort(source.children.begin(), source.children.end());
    nodes_[i].first_edge = static_cast<std::uint32_t>(edges_.size());
    nodes_[i].edge_count = static_cast<std::uint32_t>(source.children.size());
    for (auto [byte, child] : source.children) edges_.push_back({byte, child});
    nodes_[i].first_value = static_cast<std::uint32_t>(values_.size());
    nodes_[i].value_count = static_cast<std::uint32_t>(source.values.size() / 2);
    values_.insert(values_.end(), source.values.begin(), source.values.end());
  }
  for (const auto& edge : std::span(edges_).subspan(nodes_[0].first_edge, nodes_[0].edge_count)) {
    root_children_[edge.byte] = edge.child;
  }
  build_.clear();
  build_.shrink_to_fit();
}

namespace {

// Answers already worked out on this thread, per pattern set: running text repeats its words.
struct PositionCache {
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  const void* owner = nullptr;
  std::unordered_map<std::string, std::vector<std::size_t>, TextHash, std::equal_to<>> answers;
};

constexpr std::size_t cache_limit = 65536;

}  // namespace

std::vector<std::size_t> PatternSet::positions(std::string_view word) const {
  thread_local PositionCache cache;
  if (cache.owner != this) {
    cache.answers.clear();
    cache.owner = this;
  }
  if (auto found = cache.answers.find(word); found != cache.answers.end()) return found->second;
  auto result = compute_positions(word);
  if (cache.answers.size() >= cache_limit) cache.answers.clear();
  cache.answers.emplace(std::string(word), result);
  return result;
}

std::vector<std::size_t> PatternSet::compute_positions(std::string_view word) const {
  std::vector<std::size_t> result;
  // Scratch space reused between calls on one thread: words arrive by the hundred thousand.
  thread_local std::vector<std::size_t> starts, dotted_starts;
  thread_local std::vector<std::uint8_t> points;
  thread_local std::string dotted;
  character_starts(word, starts);
  std::size_t n = starts.size() - 1;  // characters of the word
  if (n < left_min_ + right_min_ || n == 0) return result;
  auto allowed = [&](std::size_t after) {
    return after >= left_min_ && after >= 1 && n - after >= right_min_;
  };

  if (auto exception = exceptions_.find(word); exception != exceptions_.end()) {
    for (auto after : exception->second) {
      if (after < n && allowed(after)) result.push_back(starts[after]);
    }
    return result;
  }

  // The word between dots; points[j] is the value in front of dotted character j.
  dotted.clear();
  dotted += '.';
  dotted += word;
  dotted += '.';
  std::size_t m = n + 2;
  points.assign(m + 1, 0);
  dotted_starts.resize(m + 1);
  dotted_starts[0] = 0;
  for (std::size_t k = 0; k <= n; ++k) dotted_starts[k + 1] = starts[k] + 1;
  dotted_starts[m] = dotted.size();

  for (std::size_t i = 0; i < m; ++i) {
    std::uint32_t node = root_children_[static_cast<unsigned char>(dotted[dotted_starts[i]])];
    for (std::size_t b = dotted_starts[i];;) {
      if (node == 0) break;
      const Node& reached = nodes_[node];
      for (std::uint32_t v = 0; v < reached.value_count; ++v) {
        std::size_t at = i + values_[reached.first_value + 2 * v];
        std::uint8_t value = values_[reached.first_value + 2 * v + 1];
        if (at <= m && points[at] < value) points[at] = value;
      }
      if (++b >= dotted.size()) break;
      const Node& current = nodes_[node];
      auto first = edges_.begin() + current.first_edge;
      auto last = first + current.edge_count;
      auto byte = static_cast<unsigned char>(dotted[b]);
      auto edge =
          std::lower_bound(first, last, byte, [](const Edge& e, unsigned char v) { return e.byte < v; });
      node = edge == last || edge->byte != byte ? 0 : edge->child;
    }
  }
  // A break after word character t sits in front of dotted character t + 1.
  for (std::size_t t = 1; t < n; ++t) {
    if ((points[t + 1] & 1) && allowed(t)) result.push_back(starts[t]);
  }
  return result;
}

}  // namespace sorvel::domain
