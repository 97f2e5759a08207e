#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"

#include <cmath>

namespace sorvel::print {

std::vector<std::size_t> plan_paragraph_page_breaks(const PdfWriterContext& context, float line_height,
                                                    std::size_t line_count, float keep_after, bool relax) {
  std::vector<std::size_t> breaks;
  if (!(line_height > 0) || line_count == 0) return breaks;
  const float bottom = context.margin_bottom_mm + context.note_reserve_mm;
  const float full = context.page_height_mm - context.margin_top_mm - bottom;
  float room = context.cursor_y_mm - bottom;
  const std::size_t n = line_count;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t rest = n - i;
    const bool page_empty = full <= room + 0.001f;
    std::size_t fit = 0;
    if (room + 0.001f >= 0) {
      const double whole = std::floor((static_cast<double>(room) + 0.001) / line_height);
      fit = whole >= static_cast<double>(rest) ? rest : static_cast<std::size_t>(whole);
      // Rounding in the division must not admit a line the product refuses.
      while (fit > 0 && static_cast<float>(fit) * line_height > room + 0.001f) --fit;
    }
    std::size_t take = 0;
    if (fit == rest) {
      take = rest;
    } else if (static_cast<float>(rest) * line_height > full + 0.001f) {
      // Taller than a page: fill this one, but leave no single line over unless one is all it holds.
      if (fit == 0) {
        take = page_empty ? 1 : 0;
      } else {
        take = fit;
        if (rest - fit == 1 && fit != 1) --take;
      }
    } else {
      // The rest fits on a page of its own: split only with two lines on each side.
      take = fit;
      if (rest - fit == 1) --take;
      if (take < 2) take = 0;
    }
    if (take == 0) {
      if (page_empty) {
        take = 1;
      } else {
        breaks.push_back(i);
        room = full;
        continue;
      }
    }
    if (keep_after > 0 && take > 2 && i + take == n &&
        room - static_cast<float>(take) * line_height + 0.001f < keep_after) {
      --take;
    }
    i += take;
    room -= static_cast<float>(take) * line_height;
    if (i < n) {
      breaks.push_back(i);
      room = full;
    }
  }
  if (relax && !breaks.empty() && breaks.front() == 0) {
    const double here = std::floor((static_cast<double>(context.cursor_y_mm) - bottom + 0.001) / line_height);
    if (here > 1 && here < static_cast<double>(n)) breaks.assign(1, static_cast<std::size_t>(here));
  }
  return breaks;
}

}  // namespace sorvel::print
