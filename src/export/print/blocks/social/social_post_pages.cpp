/*
 * Plans page breaks from item heights, without drawing or changing the card. social_keep_groups
 * marks the runs that belong together, and its first group then tells fitted_picture_height what
 * must stay with the picture. segment_minimum and segment_end use the same groups to say what a
 * segment needs and where it stops. Groups may overlap and are wishes: one taller than
 * segment_room is ignored when a segment is cut.
 */
#include "src/export/print/blocks/social/social_post_pages.hpp"

#include <algorithm>

namespace sorvel::print {

namespace {

std::optional<std::size_t> picture_index(const SocialPostItems& card) {
  for (std::size_t i = 0; i < card.items.size(); ++i)
    if (card.items[i].kind == SocialItemKind::picture) return i;
  return std::nullopt;
}

bool is_spacing(const SocialPostItem& item) {
  return item.kind == SocialItemKind::gap || item.kind == SocialItemKind::rule;
}

}  // namespace

float items_height(const std::vector<SocialPostItem>& items, std::size_t start, std::size_t end) {
  float total = 0;
  for (std::size_t i = start; i < end && i < items.size(); ++i) total += items[i].height;
  return total;
}

// 35% of the height, held between 20 and 32 mm, but never above h: 80 gives 28, 40 gives 20, 100
// gives 32 and 15 stays 15.
float smallest_picture_height(float h) { return std::min(h, std::clamp(0.35f * h, 20.0f, 32.0f)); }

std::vector<KeepGroup> social_keep_groups(const SocialPostItems& card, float space) {
  const auto& items = card.items;
  const float w = card.segment_room;
  const bool comments = card.comments_shown > 0;
  std::vector<KeepGroup> groups;

  // The header, a quote's rule and the first two text lines, so that the header does not stand
  // without text.
  KeepGroup first{0, std::min(card.header_end + (card.quote_rule ? 1 : 0) + 2, card.text_end)};
  const std::size_t text_begin = card.header_end + (card.quote_rule ? 1 : 0);
  // A text of up to five items joins the opening whole, together with the counts below it, if all
  // that fits the space with the picture at its smallest.
  if (comments && card.text_end - text_begin <= 5) {
    float before = items_height(items, 0, card.comments_start);
    if (auto picture = picture_index(card)) {
      const float h = items[*picture].height;
      before += smallest_picture_height(h) - h;
    }
    if (before + 2 * card.pad <= space) first.end = card.comments_start;
  }
  groups.push_back(first);

  if (card.text_end < card.comments_start) {
    // Ties the last text line to the counts and engagement below it, so they do not open a page
    // alone.
    KeepGroup tail{card.text_end > text_begin ? card.text_end - 1 : card.text_end, card.comments_start};
    if (items_height(items, tail.start, tail.end) > w)
      tail.end = std::min(card.text_end + 4, card.comments_start);
    groups.push_back(tail);
  }

  for (const auto& c : card.comments) {
    const float whole = items_height(items, c.start, c.end);
    const std::size_t opening_end = std::min(c.header_end + 2, c.end);
    const bool has_header = c.header_end > c.gap + 1;
    if (whole <= w) {
      groups.push_back({c.start, c.end});
    } else if (items_height(items, c.start, opening_end) <= w) {
      groups.push_back({c.start, opening_end});
    } else if (has_header) {
      // Even the opening is too tall for a segment, so two smaller groups are tried: the range's
      // first six items, and the last header line with the text that follows.
      groups.push_back({c.start, std::min(c.start + 6, c.end)});
      groups.push_back({c.header_end - 1, opening_end});
    }
    // Never a lone last line of a comment at the top of a page.
    if (c.end >= c.header_end + 2) groups.push_back({c.end - 2, c.end});
  }
  return groups;
}

float fitted_picture_height(const SocialPostItems& card, const KeepGroup& first, float space) {
  const auto picture = picture_index(card);
  if (!picture) return 0;
  const float h = card.items[*picture].height;
  const float u = smallest_picture_height(h);
  const float r = card.text_area;
  const float rest_all = items_height(card.items, 0, card.items.size()) - h + 2 * card.pad;
  float rest_first = items_height(card.items, first.start, first.end) + 2 * card.pad;
  if (*picture >= first.start && *picture < first.end) rest_first -= h;
  // With r 200, space 120, h 80 (u 28), rest_first 60 and rest_all 150, a card with comments
  // shrinks for its opening on this page: t is 60 and the result 59.75. Without comments it aims
  // at a fresh page: t is 50, the result 49.75.
  float t = 0;
  if (card.comments_shown > 0 && space >= u + rest_first && space < u + rest_all)
    t = std::min(r, space) - rest_first;
  else if (space >= u + rest_all)
    t = std::min(r, space) - rest_all;
  else
    t = r - rest_all;
  if (t >= u) return std::min(h, std::max(u, t - 0.25f));
  if (r - rest_first >= u) return std::min(h, std::max(u, r - rest_first - 0.25f));
  return h;
}

float segment_minimum(const SocialPostItems& card, const std::vector<KeepGroup>& groups, std::size_t first) {
  float need = first < card.items.size() ? card.items[first].height : 0;
  for (const auto& g : groups) {
    if (g.start != first) continue;
    const float height = items_height(card.items, g.start, g.end);
    if (height <= card.segment_room) need = std::max(need, height);
  }
  return need;
}

std::size_t segment_end(const SocialPostItems& card, const std::vector<KeepGroup>& groups, std::size_t first,
                        float room) {
  const auto& items = card.items;
  // The small tolerance keeps rounding in the summed heights from pushing out an item that just
  // fits.
  const float limit = std::max(0.0f, room) + 0.001f;
  std::size_t end = first;
  float total = 0;
  while (end < items.size() && total + items[end].height <= limit) total += items[end++].height;
  std::size_t cut = end;
  // A group straddling the end moves whole to the next segment. One starting at `first` is passed
  // over, since moving it would leave this segment empty.
  for (const auto& g : groups) {
    if (g.start > first && g.start < end && g.end > end &&
        items_height(items, g.start, g.end) <= card.segment_room)
      cut = std::min(cut, g.start);
  }
  end = cut;
  if (end < items.size())
    while (end > first + 1 && is_spacing(items[end - 1])) --end;
  // Takes one item even when it is taller than the room, so that a caller stepping through the
  // segments always advances.
  return std::max(end, std::min(first + 1, items.size()));
}

}  // namespace sorvel::print
