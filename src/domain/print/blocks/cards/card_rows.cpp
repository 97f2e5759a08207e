/*
 * Fits a card's rows to the page: pictures can be shrunk into the room left, and the chunk
 * functions tell how much height to ask for at a given row and where the chunk ends, keeping
 * groups whole where a page can hold them.
 */
#include "src/domain/print/blocks/cards/card_rows.hpp"

#include <algorithm>

namespace sorvel::print {

namespace {

bool is_picture(const CardRow& row) {
  return row.kind == CardRowKind::picture || row.kind == CardRowKind::pair;
}

}  // namespace

void shrink_card_pictures(std::vector<CardRow>& rows, float room) {
  float total = 0, flex = 0, floor = 0;
  for (const auto& row : rows) {
    total += row.height;
    if (!is_picture(row)) continue;
    flex += row.height;
    floor += std::min(row.height, kCardPictureFloorMm);
  }
  const float fixed = total - flex;
  // Rows stay as they are when all fits already or when even the floors would not fit.
  if (!(room >= floor + fixed && flex > floor && total > room)) return;
  // With room 100, fixed 20, floor 60 and flex 100, t is (100 - 20 - 60) / 40 = 0.5: each picture
  // keeps half its height above the floor.
  const float t = std::clamp((room - fixed - floor) / (flex - floor), 0.0f, 1.0f);
  for (auto& row : rows) {
    if (!is_picture(row) || row.height <= 0) continue;
    const float low = std::min(row.height, kCardPictureFloorMm);
    const float height = low + t * (row.height - low);
    // Width comes first, while row.height still holds the old height.
    row.width *= height / row.height;
    row.height = height;
  }
}

float rows_height(const std::vector<CardRow>& rows, std::size_t first, std::size_t end) {
  float height = 0;
  for (std::size_t i = first; i < end && i < rows.size(); ++i) height += rows[i].height;
  return height;
}

float card_chunk_needed(const std::vector<CardRow>& rows, const std::vector<KeepTogether>& groups,
                        std::size_t start, float page_room) {
  const std::size_t n = rows.size();
  if (start >= n) return 0;
  float needed = rows[start].height;
  for (const auto& group : groups) {
    if (group.first != start || group.end > n) continue;
    const float height = rows_height(rows, group.first, group.end);
    if (height <= page_room) needed = std::max(needed, height);
  }
  if (start == 0) {
    const float first_rows = rows_height(rows, 0, std::min<std::size_t>(n, 4));
    if (first_rows <= page_room) needed = std::max(needed, first_rows);
  }
  return needed;
}

std::size_t card_chunk_end(const std::vector<CardRow>& rows, const std::vector<KeepTogether>& groups,
                           std::size_t start, float room, float page_room) {
  const std::size_t n = rows.size();
  std::size_t end = start;
  float used = 0;
  // The small allowance absorbs float rounding in the running sum.
  const float limit = std::max(room, 0.0f) + 0.001f;
  while (end < n && used + rows[end].height <= limit) used += rows[end++].height;
  for (const auto& group : groups) {
    // A group that begins at start itself is not moved, since that would leave the chunk empty.
    if (group.end <= n && start < group.first && group.first < end && end < group.end &&
        rows_height(rows, group.first, group.end) <= page_room)
      end = group.first;
  }
  if (end < n) {
    while (end > start &&
           (rows[end - 1].kind == CardRowKind::space || rows[end - 1].kind == CardRowKind::divider))
      --end;
  }
  // At least one row is taken, so a caller stepping by the result moves on even past a row too
  // tall for the room.
  return end == start ? start + 1 : end;
}

}  // namespace sorvel::print
