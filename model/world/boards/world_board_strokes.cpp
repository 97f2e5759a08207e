/*
 * Judges a board's strokes in one pass and stops at the first failure, which is reported by the
 * same sentence whatever the cause. The length of the list is tested first, then each stroke's own
 * fields, then its points through is_on_board.
 */
#include "model/world/boards/world_board_strokes.hpp"

#include <cmath>
#include <string>
#include <unordered_set>

#include "model/story/utf.hpp"
#include "src/domain/canvas_room_checks/canvas_room_checks.hpp"

namespace sorvel::model {

namespace {

constexpr double kBoardReach = 1'000'000'000.0;  // the largest coordinate on a board
constexpr std::size_t kMaxStrokes = 4096;
constexpr std::size_t kMaxStrokePoints = 4096;
constexpr std::size_t kMaxBoardPoints = 262'144;
constexpr std::size_t kMaxNameLength = 200;

Result<void> refused() { return make_error(std::string(kCanvasStrokesRefused)); }

}  // namespace

bool is_on_board(double v) { return std::isfinite(v) && std::fabs(v) <= kBoardReach; }

bool is_board_name(std::string_view name) {
  return !utf::is_blank(name) && utf::character_count(name) <= kMaxNameLength;
}

Result<void> check_board_strokes(const WorldBoard& board) {
  if (board.strokes.size() > kMaxStrokes) return refused();
  std::unordered_set<std::string_view> ids;
  // Points are counted before they are looked at, so the board's total stops a long list early.
  std::size_t points = 0;
  for (const WorldBoardStroke& s : board.strokes) {
    if (s.id.empty()) return refused();
    points += s.points.size();
    if (!ids.insert(s.id).second || !is_board_name(s.name) || !domain::is_hex_color(s.color))
      return refused();
    // A NaN width would slip past both comparisons, since each is false for it, so finiteness is
    // tested first.
    if (!std::isfinite(s.width) || s.width < 0.5 || s.width > 64) return refused();
    // The total already includes this stroke: 64 strokes of 4096 points reach 262,144 and pass,
    // and one point more is refused before its coordinates are read.
    if (s.points.empty() || s.points.size() > kMaxStrokePoints || points > kMaxBoardPoints) return refused();
    for (const auto& p : s.points) {
      if (!is_on_board(p[0]) || !is_on_board(p[1])) return refused();
    }
  }
  return {};
}

}  // namespace sorvel::model
