/*
 * Works out, without drawing, how a block's rows divide into page-sized chunks. Picture heights
 * are settled first, because every later sum reads row.height. The groups are then read twice:
 * card_chunk_needed asks whether a chunk may begin in the room left, and card_chunk_end decides
 * where it stops. Both pass over a group taller than page_room, so such a group is cut like
 * ordinary rows.
 */
#include "src/export/print/blocks/cards/card_rows.hpp"

#include <algorithm>

namespace sorvel::print {

namespace {

bool is_picture(const StyledBlockRow& row) {
  return row.kind == StyledRowKind::picture || row.kind == StyledRowKind::pair;
}

}  // namespace

void shrink_card_pictures(std::vector<StyledBlockRow>& rows, float room) {
  float total = 0, flex = 0, floor = 0;
  for (const auto& row : rows) {
    total += row.height;
    if (!is_picture(row)) continue;
    flex += row.height;
    floor += std::min(row.height, kCardPictureFloorMm);
  }
  const float fixed = total - flex;
  if (!(room >= floor + fixed && flex > floor && total > room)) return;
  // With 100 mm of room, 40 mm of text and two 50 mm pictures, t is (100 - 40 - 44) / (100 - 44),
  // about 0.286. Each picture becomes 22 + 0.286 * 28 = 30 mm and the rows fill the room exactly.
  // The test above has already ruled out a zero divisor.
  const float t = std::clamp((room - fixed - floor) / (flex - floor), 0.0f, 1.0f);
  for (auto& row : rows) {
    if (!is_picture(row) || row.height <= 0) continue;
    const float low = std::min(row.height, kCardPictureFloorMm);
    const float height = low + t * (row.height - low);
    // The width must be scaled while row.height still holds the old height.
    row.width *= height / row.height;
    row.height = height;
  }
}

float rows_height(const std::vector<StyledBlockRow>& rows, std::size_t first, std::size_t end) {
  float height = 0;
  for (std::size_t i = first; i < end && i < rows.size(); ++i) height += rows[i].height;
  return height;
}

float card_chunk_needed(const std::vector<StyledBlockRow>& rows, const std::vector<KeepTogetherGroup>& groups,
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

std::size_t card_chunk_end(const std::vector<StyledBlockRow>& rows, const std::vector<KeepTogetherGroup>& groups,
                           std::size_t start, float room, float page_room) {
  const std::size_t n = rows.size();
  std::size_t end = start;
  float used = 0;
  // The small tolerance keeps float rounding from pushing out a row that fits exactly, as after
  // shrinking.
  const float limit = std::max(room, 0.0f) + 0.001f;
  while (end < n && used + rows[end].height <= limit) used += rows[end++].height;
  for (const auto& group : groups) {
    // A group that begins at start is left alone, as moving end back to it would empty the chunk.
    if (group.end <= n && start < group.first && group.first < end && end < group.end &&
        rows_height(rows, group.first, group.end) <= page_room)
      end = group.first;
  }
  if (end < n) {
    while (end > start &&
           (rows[end - 1].kind == StyledRowKind::space || rows[end - 1].kind == StyledRowKind::divider))
      --end;
  }
  // At least one row is taken even when none fits, so the caller's loop always advances.
  return end == start ? start + 1 : end;
}

std::vector<std::size_t> conversation_message_starts(const std::vector<StyledBlockRow>& rows) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind == StyledRowKind::text && (rows[i].role == "sender" || rows[i].role == "sender-right"))
      starts.push_back(i);
  }
  return starts;
}

void add_conversation_groups(const std::vector<StyledBlockRow>& rows, float page_room,
                             std::vector<KeepTogetherGroup>& groups) {
  const std::vector<std::size_t> senders = conversation_message_starts(rows);
  for (std::size_t s = 0; s < senders.size(); ++s) {
    const std::size_t first = senders[s];
    // A message group runs up to the next sender, the last one to the end of the rows.
    const std::size_t end = s + 1 < senders.size() ? senders[s + 1] : rows.size();
    if (rows_height(rows, first, end) <= page_room) {
      groups.push_back({first, end});
      continue;
    }
    for (std::size_t r = first; r < end; ++r) {
      if (rows[r].kind == StyledRowKind::text && (rows[r].role == "message" || rows[r].role == "message-right")) {
        groups.push_back({first, std::min(end, r + 2)});
        break;
      }
    }
  }
}

}  // namespace sorvel::print
