// Where a social-post card may break across pages: the runs of items that stay on one page,
// how far its picture may shrink to keep the opening of the card on the page, and how many
// items the next segment takes. Pure geometry over the item heights (millimetres).
#pragma once

#include <cstddef>
#include <vector>

#include "src/export/print/blocks/social/social_post_items.hpp"

namespace sorvel::print {

// Items [start, end) that should stay on one page.
struct KeepGroup {
  std::size_t start = 0, end = 0;
  bool operator==(const KeepGroup&) const = default;
};

float items_height(const std::vector<SocialPostItem>& items, std::size_t start, std::size_t end);

// The smallest height the card's picture of height h may shrink to.
float smallest_picture_height(float h);

// The groups of the card, the first always the card's opening block; `space` is the room left
// on the page (cursor − bottom limit).
std::vector<KeepGroup> social_keep_groups(const SocialPostItems& card, float space);

// The picture's height for the space left on the page: lower so that the opening block (or the
// whole card) stays on this page or on a fresh one, never taller than it was.
float fitted_picture_height(const SocialPostItems& card, const KeepGroup& first, float space);

// The end of the segment that starts at `first` with `room` left for its items (cursor − bottom
// limit − 2 × pad). At least one item; a group that fits a segment is not cut; a segment that
// does not reach the card's end leaves its trailing gaps and rules to the next.
std::size_t segment_end(const SocialPostItems& card, const std::vector<KeepGroup>& groups, std::size_t first,
                        float room);

// What the segment starting at `first` must hold: its first item, or the group starting there
// when that group fits a segment.
float segment_minimum(const SocialPostItems& card, const std::vector<KeepGroup>& groups, std::size_t first);

}  // namespace sorvel::print
