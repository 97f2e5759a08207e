#include "src/domain/canvas_room_checks/canvas_room_checks.hpp"

#include <cmath>
#include <string>
#include <unordered_set>

#include "model/story/utf.hpp"
#include "model/world/boards/board_checks.hpp"
#include "model/world/boards/room_parts.hpp"
#include "model/world/world.hpp"

namespace sorvel::domain {

using namespace model;

namespace {

constexpr std::size_t kMaxIdLength = 256;
constexpr std::size_t kMaxMomentNameLength = 200;
constexpr std::size_t kMaxPalette = 12;
constexpr std::size_t kMaxMoments = 128;
constexpr std::size_t kMaxMomentNodes = 100'000;
constexpr std::size_t kMaxRoomChain = 65;  // a room and 64 ancestors
constexpr std::int64_t kMaxExactDay = 9'007'199'254'740'991;

// Not blank and at most `limit` characters.
bool bounded_text(std::string_view text, std::size_t limit = kMaxIdLength) {
  return !utf::is_blank(text) && utf::character_count(text) <= limit;
}

bool bounded_option(const std::optional<std::string>& text) { return !text || bounded_text(*text); }

bool in_range(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

bool node_experience_ok(const WorldBoardNode& node) {
  if (!node.experience) return true;
  const CanvasNodeExperience& e = *node.experience;
  if (e.source_reference &&
      !(bounded_text(e.source_reference->board_id) && bounded_text(e.source_reference->node_id)))
    return false;
  if (!bounded_option(e.board_id)) return false;
  if (e.profile_id) {
    if (!bounded_text(*e.profile_id)) return false;
    const bool plain_image = node.kind == WorldBoardNodeKind::image && node.image.empty() &&
                             node.entity_id.empty() && !node.studio_map_id && !node.binding;
    if (!plain_image || e.board_id || e.crop) return false;
  }
  if (e.crop) {
    if (node.kind != WorldBoardNodeKind::image || node.studio_map_id) return false;
    if (!in_range(e.crop->x, 0, 100) || !in_range(e.crop->y, 0, 100) || !in_range(e.crop->zoom, 1, 3))
      return false;
  }
  return true;
}

bool identity_ok(const BoardVisualIdentity& identity) {
  const std::string& font = identity.font;
  const std::string& texture = identity.texture;
  if (font != "humanist" && font != "typewriter" && font != "editorial") return false;
  if (texture != "none" && texture != "paper" && texture != "linen") return false;
  if (!is_hex_color(identity.accent) || identity.palette.size() > kMaxPalette) return false;
  for (const std::string& colour : identity.palette) {
    if (!is_hex_color(colour)) return false;
  }
  return !identity.ambience_url || is_allowed_ambience_url(*identity.ambience_url);
}

bool basis_ok(const KnowledgeBasis& basis) {
  if (const auto* day = std::get_if<knowledge_basis::Day>(&basis))
    return day->day >= -kMaxExactDay && day->day <= kMaxExactDay;
  if (const auto* event = std::get_if<knowledge_basis::Event>(&basis)) return !utf::is_blank(event->event_id);
  const auto& order = std::get<knowledge_basis::Order>(basis);
  return !utf::is_blank(order.book_id) && !utf::is_blank(order.section_id);
}

// The content of a moment as a board of its own: the room's id, the moment's name and lists,
// its ground and, when it has one, a room layer holding only its look.
WorldBoard moment_board(const WorldBoard& room, const BoardMoment& moment) {
  WorldBoard out;
  out.id = room.id;
  out.name = moment.name;
  out.nodes = moment.nodes;
  out.edges = moment.edges;
  out.groups = moment.groups;
  out.strokes = moment.strokes;
  if (moment.ground) out.ground = copy_world_board_ground(*moment.ground);
  if (moment.identity) {
    out.experience.emplace();
    out.experience->identity = copy_board_visual_identity(*moment.identity);
  }
  return out;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Result<void> refused() { return make_error(std::string(kCanvasRoomsRefused)); }

}  // namespace

bool is_hex_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

Result<void> validate_canvas_rooms(const WorldBoard& board) {
  for (const WorldBoardNode& node : board.nodes) {
    if (!node_experience_ok(node)) return refused();
  }
  if (!board.experience) return {};
  const CanvasBoardExperience& e = *board.experience;
  if (e.variant_group_id && (!bounded_text(*e.variant_group_id) || e.variant_group_id->starts_with("__")))
    return refused();
  if (e.parent_board_id && (!bounded_text(*e.parent_board_id) || *e.parent_board_id == board.id))
    return refused();
  if (e.scene && !(bounded_text(e.scene->book_id) && bounded_text(e.scene->section_id))) return refused();
  if (e.identity && !identity_ok(*e.identity)) return refused();

  if (e.moments.size() > kMaxMoments) return refused();
  std::size_t nodes = 0;
  for (const BoardMoment& m : e.moments) nodes += m.nodes.size();
  if (nodes > kMaxMomentNodes) return refused();
  std::unordered_set<std::string_view> ids;
  for (const BoardMoment& m : e.moments) {
    if (!bounded_text(m.id) || !ids.insert(m.id).second) return refused();
    if (!bounded_text(m.name, kMaxMomentNameLength) || !basis_ok(m.basis)) return refused();
    if (Result<void> r = validate_canvas_board(moment_board(board, m)); !r) return r;
  }
  return {};
}

bool canvas_room_nesting_is_valid(const std::vector<WorldBoard>& boards) {
  const auto by_id = boards_by_id(boards);
  for (const WorldBoard& board : boards) {
    std::unordered_set<std::string_view> visited;
    const WorldBoard* at = &board;
    while (true) {
      if (!visited.insert(at->id).second || visited.size() > kMaxRoomChain) return false;
      if (!at->experience || !at->experience->parent_board_id) break;
      auto parent = by_id.find(*at->experience->parent_board_id);
      if (parent == by_id.end()) break;
      at = parent->second;
    }
  }
  return true;
}

Result<void> check_canvas_room_nesting(const std::vector<WorldBoard>& boards) {
  if (!canvas_room_nesting_is_valid(boards)) return make_error(std::string(kCanvasRoomNestingRefused));
  return {};
}

}  // namespace sorvel::domain
