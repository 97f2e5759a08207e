/*
 * Treats cards as vertices and reference connectors as links, and finds the junctions that lie
 * between real cards. The links are split into biconnected components, these are joined with their
 * cards into a tree, and dead ends are peeled off until only branches leading to real cards
 * remain. The junctions of the surviving components are the answer. The returned views refer to
 * the ids of `cards`, which must outlive the set.
 */
#include "src/export/world_reader/canvas/board_junctions.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace sorvel::exporting::world_reader::art {

std::set<std::string_view> live_board_junctions(const std::vector<CanvasCard>& cards,
                                                const std::vector<model::WorldBoardEdge>& edges) {
  const auto is_junction = [](const CanvasCard& c) { return c.kind == WorldBoardNodeKind::junction; };
  if (std::none_of(cards.begin(), cards.end(), is_junction)) return {};
  const std::size_t n = cards.size();
  std::map<std::string_view, std::size_t> index;
  // With a repeated id the last card wins.
  for (std::size_t i = 0; i < n; ++i) index.insert_or_assign(cards[i].id, i);

  // Sets merge parallel connectors, so each pair of cards is linked once and skipping the parent
  // below skips just the link walked down.
  std::vector<std::set<std::size_t>> neighbours(n);
  for (const model::WorldBoardEdge& edge : edges) {
    if (edge.kind != model::WorldBoardEdgeKind::reference) continue;
    auto a = index.find(edge.from), b = index.find(edge.to);
    if (a == index.end() || b == index.end() || a->second == b->second) continue;
    neighbours[a->second].insert(b->second);
    neighbours[b->second].insert(a->second);
  }
  std::vector<std::vector<std::size_t>> adjacency(n);
  for (std::size_t i = 0; i < n; ++i) adjacency[i].assign(neighbours[i].begin(), neighbours[i].end());

  // Biconnected components (Hopcroft and Tarjan), with explicit stacks: a long chain of
  // junctions must not exhaust the call stack.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  // Discovery numbers start at 1, so 0 means not visited yet.
  std::vector<std::size_t> discovery(n, 0), low(n, 0), parent(n, none), cursor(n, 0);
  std::vector<std::pair<std::size_t, std::size_t>> edge_stack;
  std::vector<std::set<std::size_t>> components;
  std::size_t counter = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (discovery[start] != 0) continue;
    discovery[start] = low[start] = ++counter;
    std::vector<std::size_t> stack{start};
    while (!stack.empty()) {
      const std::size_t t = stack.back();
      if (cursor[t] < adjacency[t].size()) {
        const std::size_t p = adjacency[t][cursor[t]++];
        if (discovery[p] != 0) {
          if (p != parent[t] && discovery[p] < discovery[t]) {
            low[t] = std::min(low[t], discovery[p]);
            edge_stack.emplace_back(t, p);
          }
        } else {
          parent[p] = t;
          edge_stack.emplace_back(t, p);
          discovery[p] = low[p] = ++counter;
          stack.push_back(p);
        }
        continue;
      }
      stack.pop_back();
      const std::size_t u = parent[t];
      if (u == none) continue;
      low[u] = std::min(low[u], low[t]);
      // Nothing below `t` reaches above `u`, so `u` closes a component: the links stacked since
      // (u, t). In a chain A, j, B walked from A this yields {j, B}, then {A, j}.
      if (low[t] >= discovery[u]) {
        std::set<std::size_t> component;
        while (!edge_stack.empty()) {
          const auto top = edge_stack.back();
          edge_stack.pop_back();
          component.insert(top.first);
          component.insert(top.second);
          if (top == std::make_pair(u, t)) break;
        }
        components.push_back(std::move(component));
      }
    }
  }

  // The block-cut tree, pruned of every branch that holds no real card.
  const std::size_t vertices = n + components.size();
  std::vector<std::vector<std::size_t>> tree(vertices);
  for (std::size_t c = 0; c < components.size(); ++c) {
    for (std::size_t v : components[c]) {
      tree[v].push_back(n + c);
      tree[n + c].push_back(v);
    }
  }
  std::vector<bool> terminal(vertices, false), removed(vertices, false);
  std::vector<std::size_t> degree(vertices);
  for (std::size_t v = 0; v < vertices; ++v) {
    terminal[v] = v < n && !is_junction(cards[v]);
    degree[v] = tree[v].size();
  }
  // Starts with dangling and isolated junctions; real cards are never queued. With A real and a
  // tail j, k, removing k empties {j, k} down to one neighbour, then j and {A, j} follow, and only
  // A remains.
  std::deque<std::size_t> queue;
  for (std::size_t v = 0; v < vertices; ++v)
    if (!terminal[v] && degree[v] < 2) queue.push_back(v);
  while (!queue.empty()) {
    const std::size_t t = queue.front();
    queue.pop_front();
    // A vertex can be queued at degree 1 and again at degree 0.
    if (removed[t]) continue;
    removed[t] = true;
    for (std::size_t v : tree[t]) {
      if (removed[v]) continue;
      --degree[v];
      if (!terminal[v] && degree[v] <= 1) queue.push_back(v);
    }
  }

  std::set<std::string_view> live;
  for (std::size_t c = 0; c < components.size(); ++c) {
    // The component decides, not the junction's own flag: in a ring A, j, B the junction j is a
    // leaf of the tree and gets peeled, yet it lies on a path from A to B.
    if (removed[n + c]) continue;
    for (std::size_t v : components[c])
      if (is_junction(cards[v])) live.insert(cards[v].id);
  }
  return live;
}

}  // namespace sorvel::exporting::world_reader::art
