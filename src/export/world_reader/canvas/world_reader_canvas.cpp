/*
 * Decides which parts of a world board a reader may see and works out their geometry.
 * prepare_reader_canvas validates the board, binds each node to its entry, event or pin, and turns
 * the kept ones into cards; junctions, groups and connectors are then filtered against those
 * cards, so the order of the passes matters. canvas_group_rects takes the prepared result and
 * sizes each group frame around its members, children before parents. The first and last helpers
 * share no state beyond their arguments.
 */
#include "src/export/world_reader/canvas/world_reader_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "model/story/utf.hpp"
#include "model/world/boards/board_checks.hpp"
#include "src/export/world_reader/canvas/board_junctions.hpp"
#include "src/export/world_reader/reader_scalars.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

using model::WorldBindingKind;

constexpr double kCoordinateLimit = 1'000'000'000;
constexpr std::size_t kNodeLimit = 10'000;
constexpr std::size_t kEdgeLimit = 50'000;

// NaN and infinities fail as well as values outside the limit on either side of zero.
bool bounded(double v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }

// Hidden only if both values are set and the first is later: with a horizon of 5, something first
// visible in 6 is beyond it and something first visible in 5 is not. Without a horizon nothing is
// hidden.
bool beyond(std::optional<std::uint32_t> horizon, std::optional<std::uint32_t> first_visible) {
  return horizon && first_visible && *first_visible > *horizon;
}

// Returns every match instead of the first, so callers can tell a missing id (0) and a duplicate
// (2 or more) from a clear one. The pointers lead into items and hold only while that vector is
// unchanged.
template <class T, class Key>
std::vector<const T*> matching(const std::vector<T>& items, const Key& id) {
  std::vector<const T*> found;
  for (const T& item : items)
    if (item.id == id) found.push_back(&item);
  return found;
}

struct DefaultSize {
  double w, h;
};
// Used per axis when a node has no positive width or height. The return after the switch covers a
// kind value outside the listed ones.
DefaultSize default_size(const model::WorldBoardNode& node) {
  switch (node.kind) {
    case WorldBoardNodeKind::note:
      if (node.shape == WorldBoardShape::ellipse) return {240, 160};
      if (node.shape == WorldBoardShape::diamond) return {240, 192};
      return {216, 112};
    case WorldBoardNodeKind::entity:
      return {216, 112};
    case WorldBoardNodeKind::image:
      return {260, 200};
    case WorldBoardNodeKind::swatch:
      return {104, 104};
    case WorldBoardNodeKind::sample:
      return {216, 140};
    case WorldBoardNodeKind::junction:
      return {16, 16};
  }
  return {216, 112};
}

// A small fixed tilt for framed pictures, the same on every export: FNV-1a over the id's UTF-16
// code units, folded into -2.6 to 2.6 degrees in steps of 0.1.
double frame_tilt(std::string_view id) {
  std::uint32_t hash = 2166136261u;
  auto mix = [&](std::uint32_t unit) {
    hash ^= unit;
    hash *= 16777619u;
  };
  // Decodes UTF-8 by hand. The length tests keep reads inside the id: a lead byte with too few
  // bytes after it is tried as a shorter form, and at the very end is mixed in as a bare byte.
  for (std::size_t i = 0; i < id.size();) {
    const auto c = static_cast<unsigned char>(id[i]);
    std::uint32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xF0 && i + 3 < id.size()) {
      cp = (c & 0x07u) << 18 | (id[i + 1] & 0x3Fu) << 12 | (id[i + 2] & 0x3Fu) << 6 | (id[i + 3] & 0x3Fu);
      len = 4;
    } else if (c >= 0xE0 && i + 2 < id.size()) {
      cp = (c & 0x0Fu) << 12 | (id[i + 1] & 0x3Fu) << 6 | (id[i + 2] & 0x3Fu);
      len = 3;
    } else if (c >= 0xC0 && i + 1 < id.size()) {
      cp = (c & 0x1Fu) << 6 | (id[i + 1] & 0x3Fu);
      len = 2;
    }
    i += len;
    // Code points above the 16-bit range are mixed as two surrogates: 0x1F600 gives 0xD83D and
    // then 0xDE00. Changing this would change the tilt of pictures with such ids.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      mix(0xD800 + (cp >> 10));
      mix(0xDC00 + (cp & 0x3FF));
    } else {
      mix(cp);
    }
  }
  // The remainder runs from 0 to 2000 and maps to -26 to 26 before the division by 10. For example
  // 1500 gives 0.5, then 13, then 1.3 degrees.
  const double v = hash % 2001;
  return std::floor((v / 1000 - 1) * 26 + 0.5) / 10;
}

// Keep makes a card. Drop leaves the node out and only counts it. Exclude also puts its id in
// PreparedCanvas::excluded, which the renderer reports as an issue.
enum class Outcome { keep, drop, exclude };
struct Bound {
  Bound(Outcome o, std::string l = {}, std::optional<std::string> k = {})
      : outcome(o), label(std::move(l)), link(std::move(k)) {}
  Outcome outcome;
  std::string label;
  std::optional<std::string> link;
};

// An id that matches no entity, or several, is excluded. One that matches but has no article in
// this reader is dropped, so its name does not reach the page.
Bound bind_entry(const model::World& world, const std::string& id, const EntrySet& entries) {
  auto found = matching(world.entities, id);
  if (found.size() != 1) return {Outcome::exclude};
  if (entries.empty() || !entries.contains(id)) return {Outcome::drop};
  return {Outcome::keep, found[0]->name, found[0]->id};
}

// Works like bind_entry with the horizon in place of the article test. The card gets the event's
// title but no link.
Bound bind_event(const model::World& world, const std::string& id, std::optional<std::uint32_t> horizon) {
  auto found = matching(world.events, id);
  if (found.size() != 1) return {Outcome::exclude};
  if (beyond(horizon, found[0]->first_visible_in)) return {Outcome::drop};
  return {Outcome::keep, found[0]->title};
}

// Goes from map to pin to layer, and each must resolve to exactly one item and lie within the
// horizon. A pin also disappears with its layer when that is hidden or has an opacity of 0 or
// less; an unset opacity counts as visible, and a pin without a layer skips this step.
Bound bind_pin(const model::World& world, const model::WorldBoardBinding& binding, const EntrySet& entries,
               std::optional<std::uint32_t> horizon) {
  auto maps = matching(world.maps, binding.map_id);
  if (maps.size() != 1) return {Outcome::exclude};
  if (beyond(horizon, maps[0]->first_visible_in)) return {Outcome::drop};
  auto pins = matching(maps[0]->pins, binding.id);
  if (pins.size() != 1) return {Outcome::exclude};
  const model::MapPin& pin = *pins[0];
  if (beyond(horizon, pin.first_visible_in)) return {Outcome::drop};
  if (pin.layer && !pin.layer->empty()) {
    auto layers = matching(maps[0]->layers, *pin.layer);
    if (layers.size() != 1) return {Outcome::exclude};
    const model::MapLayer& layer = *layers[0];
    if (layer.hidden || beyond(horizon, layer.first_visible_in) || (layer.opacity && *layer.opacity <= 0))
      return {Outcome::drop};
  }
  Bound bound{Outcome::keep, pin.label};
  // A pin whose entity has no article keeps its label and just goes without a link.
  if (pin.entity && entries.contains(*pin.entity)) bound.link = *pin.entity;
  return bound;
}

// A binding takes precedence over entity_id, which is read only when no binding has settled the
// matter. Bindings to a section are dropped.
Bound bind(const model::World& world, const model::WorldBoardNode& node, const EntrySet& entries,
           std::optional<std::uint32_t> horizon) {
  if (node.binding) {
    switch (node.binding->kind) {
      case WorldBindingKind::entity:
        return bind_entry(world, node.binding->id, entries);
      case WorldBindingKind::event:
        return bind_event(world, node.binding->id, horizon);
      case WorldBindingKind::pin:
        return bind_pin(world, *node.binding, entries, horizon);
      case WorldBindingKind::section:
        return {Outcome::drop};
    }
  }
  if (!node.entity_id.empty()) return bind_entry(world, node.entity_id, entries);
  // Without a binding or entity, only kinds that carry no text of their own are kept, with an
  // empty label. An unbound note or sample is dropped, so its words stay out of the reader.
  const bool wordless = node.kind == WorldBoardNodeKind::image || node.kind == WorldBoardNodeKind::swatch ||
                        node.kind == WorldBoardNodeKind::junction;
  return {wordless ? Outcome::keep : Outcome::drop};
}

// Width and height need only be finite because make_card clamps them, while position and rotation
// are used as stored and so must be within the limit. Empty colours pass.
bool valid_geometry(const model::WorldBoardNode& node) {
  if (!bounded(node.x) || !bounded(node.y)) return false;
  if ((node.w && !std::isfinite(*node.w)) || (node.h && !std::isfinite(*node.h))) return false;
  if (node.rotation && !bounded(*node.rotation)) return false;
  if (!is_canvas_hex_color(node.color) || node.palette.size() > 32) return false;
  return std::all_of(node.palette.begin(), node.palette.end(),
                     [](const std::string& c) { return is_canvas_hex_color(c); });
}

CanvasCard make_card(const model::WorldBoardNode& node, Bound bound) {
  CanvasCard card;
  card.label = std::move(bound.label);
  card.link = std::move(bound.link);
  card.id = node.id;
  card.color = node.color;
  card.palette = node.palette;
  card.frame = node.frame;
  if (node.kind == WorldBoardNodeKind::image) card.image = node.image;
  card.x = node.x;
  card.y = node.y;
  card.shape = node.shape;
  card.kind = node.kind;
  // Junctions ignore any stored size and rotation. They return before the clamps below, which
  // would stretch them from 16 to 64 by 40.
  if (node.kind == WorldBoardNodeKind::junction) {
    card.w = card.h = 16;
    card.rotation = 0;
    return card;
  }
  const DefaultSize size = default_size(node);
  // Unset, zero and negative sizes take the default, and the result is then held in range: a width
  // of 20 becomes 64, one of 5000 becomes 1200, and one of 0 on a note becomes 216 or 240 by its
  // shape.
  card.w = std::clamp(node.w && *node.w > 0 ? *node.w : size.w, 64.0, 1200.0);
  card.h = std::clamp(node.h && *node.h > 0 ? *node.h : size.h, 40.0, 1200.0);
  // A stored rotation wins even when it is 0, so a framed picture can be set straight. The
  // computed tilt applies only when none is stored.
  if (node.rotation)
    card.rotation = *node.rotation;
  else if (!node.frame.empty())
    card.rotation = frame_tilt(node.id);
  return card;
}

}  // namespace

// Empty counts as valid, meaning no colour set, so callers that need a real colour must test for
// that first. Otherwise it takes # with 3, 6 or 8 hex digits; #abc passes and #abcd does not.
bool is_canvas_hex_color(std::string_view text) {
  if (text.empty()) return true;
  if ((text.size() != 4 && text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Returns an error for the whole board on failed validation, too many items, an empty or repeated
// node id, or bad geometry on a kept node. Content that is merely not for this reader is left out
// and counted instead.
Result<PreparedCanvas> prepare_reader_canvas(const model::World& world, const model::WorldBoard& board,
                                             const EntrySet& entries, std::optional<std::uint32_t> horizon,
                                             bool include_drawings) {
  if (auto valid = model::validate_canvas_board(board); !valid) return make_error(valid.error());
  if (board.nodes.size() > kNodeLimit || board.edges.size() > kEdgeLimit)
    return make_error("Canvas exceeds reader geometry limits");

  PreparedCanvas canvas;
  std::set<std::string_view> seen;
  for (const model::WorldBoardNode& node : board.nodes) {
    // Stands before the inbox and studio map test, so a repeated id is refused even if one of the
    // two nodes would have been skipped.
    if (node.id.empty() || !seen.insert(node.id).second) return make_error("Ambiguous Canvas card");
    if (node.inbox || node.studio_map_id) continue;
    Bound bound = bind(world, node, entries, horizon);
    if (bound.outcome == Outcome::exclude) canvas.excluded.push_back(node.id);
    if (bound.outcome != Outcome::keep) continue;
    // Checked only after binding, so bad numbers on a node that is left out do not cost the reader
    // the whole canvas.
    if (!valid_geometry(node)) return make_error("Invalid Canvas card geometry or color");
    canvas.cards.push_back(make_card(node, std::move(bound)));
  }

  {
    // The ids are copied into owned strings because erase_if moves cards about while its predicate
    // still looks ids up; a view into a card's id would not survive that.
    const std::set<std::string_view> live = live_board_junctions(canvas.cards, board.edges);
    std::set<std::string> live_ids(live.begin(), live.end());
    std::erase_if(canvas.cards, [&](const CanvasCard& card) {
      return card.kind == WorldBoardNodeKind::junction && !live_ids.contains(card.id);
    });
  }
  // Built after the junctions are removed, so groups and connectors cannot refer to one that is
  // gone. The views point into canvas.cards, which must not change from here on.
  std::set<std::string_view> kept;
  for (const CanvasCard& card : canvas.cards) kept.insert(card.id);

  std::map<std::string_view, const model::WorldBoardGroup*> groups;
  for (const model::WorldBoardGroup& group : board.groups) groups.emplace(group.id, &group);
  std::map<std::string_view, bool> memo;
  // Answers are stored only once the children are done, so group nesting must have no cycles, and
  // each child id must name a group of this board or at() throws.
  std::function<bool(std::string_view)> canvas_group_visible = [&](std::string_view id) -> bool {
    if (auto known = memo.find(id); known != memo.end()) return known->second;
    const model::WorldBoardGroup& group = *groups.at(id);
    bool any_child = false;
    // The call comes first so that it runs for each child, even after one has been found visible.
    for (const std::string& child : group.group_ids) any_child = canvas_group_visible(child) || any_child;
    bool answer;
    if (!group.node_ids.empty()) {
      answer = std::any_of(group.node_ids.begin(), group.node_ids.end(),
                           [&](const std::string& n) { return kept.contains(n); }) ||
               any_child;
    } else {
      // A group that was empty to begin with stays visible, while one that lost all its members is
      // hidden along with its name. A group of two subgroups shows if either does.
      answer = group.group_ids.empty() || any_child;
    }
    memo[id] = answer;
    return answer;
  };
  for (const model::WorldBoardGroup& group : board.groups) canvas_group_visible(group.id);
  for (const model::WorldBoardGroup& group : board.groups) {
    if (!memo[group.id]) continue;
    CanvasGroup out{{}, {}, group.id, group.name, group.x, group.y};
    for (const std::string& n : group.node_ids)
      if (kept.contains(n)) out.node_ids.push_back(n);
    for (const std::string& g : group.group_ids)
      if (memo[g]) out.group_ids.push_back(g);
    canvas.groups.push_back(std::move(out));
  }

  for (const model::WorldBoardEdge& edge : board.edges) {
    // Only reference edges with both ends kept become connectors; the others show up in
    // excluded_connections.
    if (edge.kind != model::WorldBoardEdgeKind::reference || !kept.contains(edge.from) ||
        !kept.contains(edge.to))
      continue;
    canvas.connectors.push_back({edge.bend, edge.from, edge.to, edge.appearance, edge.route, edge.from_port,
                                 edge.to_port, edge.label});
  }

  if (include_drawings) {
    for (const model::WorldBoardStroke& stroke : board.strokes)
      canvas.strokes.push_back({stroke.color, stroke.points, stroke.width});
  } else {
    canvas.excluded_drawings = board.strokes.size();
  }
  // Counts by difference, so inbox nodes, dropped cards and removed junctions are all included: 10
  // nodes with 7 cards gives 3, even if excluded lists just one id.
  canvas.excluded_cards = board.nodes.size() - canvas.cards.size();
  canvas.excluded_connections = board.edges.size() - canvas.connectors.size();
  return canvas;
}

// The set names a picture once however many cards use it.
std::set<std::string, std::less<>> canvas_picture_names(const std::vector<CanvasCard>& cards) {
  std::set<std::string, std::less<>> names;
  for (const CanvasCard& card : cards)
    if (card.kind == WorldBoardNodeKind::image) names.insert(card.image);
  return names;
}

namespace {

// Lines the group's name takes when wrapped greedily at `columns` characters.
std::size_t title_lines(std::string_view name, std::size_t columns) {
  // CR LF and lone CR both become one LF, so each kind of line break ends exactly one line.
  std::string text;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\r') {
      text += '\n';
      if (i + 1 < name.size() && name[i + 1] == '\n') ++i;
    } else {
      text += name[i];
    }
  }
  std::size_t lines = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::u32string piece = reader_scalars(
        std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::size_t j = 0;
    while (true) {
      ++lines;
      // Counts in code points, not bytes. This test also runs on an empty piece, so an empty name
      // takes one line and the result is at least 1.
      if (piece.size() - j <= columns) break;
      // Breaks after the last white space that fits, or cuts hard at the column limit if there is
      // none. With 8 columns, "Old harbour" breaks after the space and takes 2 lines. At least one
      // character is used each round as long as columns is 1 or more.
      std::size_t next = j + columns;
      for (std::size_t k = j + columns - 1; k >= j + 1; --k) {
        if (model::utf::is_white_space(piece[k])) {
          next = k + 1;
          break;
        }
      }
      j = next;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Widens the box to take in the given corners and never shrinks it. A NaN edge is replaced by the
// new value, so a group without a usable origin takes its extent from its members.
void grow(persistence::BoardRect& r, double x0, double y0, double x1, double y1) {
  auto lo = [](double running, double v) { return std::isnan(running) ? v : std::min(running, v); };
  auto hi = [](double running, double v) { return std::isnan(running) ? v : std::max(running, v); };
  const double left = lo(r.x, x0), top = lo(r.y, y0);
  const double right = hi(r.x + r.width, x1), bottom = hi(r.y + r.height, y1);
  r = {left, top, right - left, bottom - top};
}

}  // namespace

std::map<std::string, persistence::BoardRect, std::less<>> canvas_group_rects(const PreparedCanvas& canvas) {
  std::map<std::string_view, const CanvasCard*> cards;
  for (const CanvasCard& card : canvas.cards) cards.emplace(card.id, &card);
  std::map<std::string_view, const CanvasGroup*> groups;
  for (const CanvasGroup& group : canvas.groups) groups.emplace(group.id, &group);
  std::map<std::string, persistence::BoardRect, std::less<>> rects;
  std::function<persistence::BoardRect(const CanvasGroup&)> rect_of =
      [&](const CanvasGroup& group) -> persistence::BoardRect {
    if (auto known = rects.find(group.id); known != rects.end()) return known->second;
    // Starts from a minimum box at the group's own origin. Members add 16 on the sides and bottom
    // and 52 on top: a group at 0, 0 with a 216 by 112 card at 300, 100 ends up 532 by 228.
    persistence::BoardRect r{group.x, group.y, 280, 52};
    for (const std::string& id : group.node_ids) {
      const CanvasCard& c = *cards.at(id);
      grow(r, c.x - 16, c.y - 52, c.x + c.w + 16, c.y + c.h + 16);
    }
    for (const std::string& id : group.group_ids) {
      auto child = groups.find(id);
      if (child == groups.end()) continue;
      const persistence::BoardRect cr = rect_of(*child->second);
      grow(r, cr.x - 16, cr.y - 52, cr.x + cr.width + 16, cr.y + cr.height + 16);
    }
    // Allows 14 units per character after 24 for margins, so a 280 wide frame holds 18. The
    // comparison also sends NaN to 1, which title_lines needs to make progress.
    const double free = std::floor((r.width - 24) / 14);
    const std::size_t columns = free >= 1 ? static_cast<std::size_t>(free) : 1;
    const double extra = static_cast<double>(title_lines(group.name, columns) - 1) * 18;
    // Extra title lines push the top edge up by 18 each and leave the bottom in place: 3 lines add
    // 36. This happens before the box is stored, so a parent encloses the enlarged child.
    r.y -= extra;
    r.height += extra;
    rects.emplace(group.id, r);
    return r;
  };
  for (const CanvasGroup& group : canvas.groups) rect_of(group);
  return rects;
}

}  // namespace sorvel::exporting::world_reader::art
