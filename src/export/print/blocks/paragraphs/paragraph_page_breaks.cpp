/*
 * Counts how many lines of a given height fit between the cursor and the bottom limit, and turns
 * that count into page turns. One path plans a paragraph line by line and returns break indexes
 * for the drawing code to follow; the other answers yes or no for the whole paragraph. Both weigh
 * a split with lines_kept_here, while the simple rule does its own sum. Heights run upward in mm,
 * so room is the cursor less the limit.
 */
#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"

#include <cmath>

#include "src/domain/layout/spans/styled_span.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"

namespace sorvel::print {

namespace {

float bottom_limit(const PdfWriterContext& context) {
  return context.margin_bottom_mm + context.note_reserve_mm;
}

// The largest k ≤ rest with k lines within the room (a line that ends on the limit fits).
std::size_t lines_within(float room, float line_height, std::size_t rest) {
  // Written as a negated test so that a NaN room also gives 0 and never reaches the casts below.
  if (!(room + 0.001f >= line_height)) return 0;
  const double fit = std::floor((static_cast<double>(room) + 0.001) / line_height);
  // Capped before the cast, since a tiny line height could give a quotient too large for size_t.
  std::size_t k = fit >= static_cast<double>(rest) ? rest : static_cast<std::size_t>(fit);
  // The float product decides, as the page does.
  while (k > 0 && static_cast<float>(k) * line_height > room + 0.001f) --k;
  while (k < rest && static_cast<float>(k + 1) * line_height <= room + 0.001f) ++k;
  return k;
}

}  // namespace

std::size_t lines_kept_here(std::size_t rest, std::size_t fitting) {
  if (fitting >= rest) return rest;
  if (fitting == 0) return 0;
  // With 5 lines left and 4 fitting, 3 stay and 2 go over. With 3 left and 2 fitting, only 1 would
  // stay, so the result is 0.
  const std::size_t kept = fitting - (rest - fitting == 1 ? 1 : 0);
  return kept >= 2 ? kept : 0;
}

std::vector<std::size_t> paragraph_page_breaks(const PdfWriterContext& context, float line_height,
                                               std::size_t line_count, float keep_after, bool relax) {
  std::vector<std::size_t> breaks;
  if (!(line_height > 0) || line_count == 0) return breaks;
  const float h = line_height;
  const float full = context.page_height_mm - context.margin_top_mm - bottom_limit(context);
  float room = context.cursor_y_mm - bottom_limit(context);
  std::size_t i = 0;
  while (i < line_count) {
    const std::size_t rest = line_count - i;
    const std::size_t fitting = lines_within(room, h, rest);
    // True after every planned turn, because room is then set to full. The loop relies on it: an
    // empty page takes at least one line, so i advances and no index is pushed twice.
    const bool empty_page = full <= room + 0.001f;
    std::size_t here;
    if (fitting == rest) {
      here = rest;
    } else if (static_cast<float>(rest) * h > full + 0.001f) {
      // Taller than a page: as many as fit, keeping a second line for the last page.
      if (fitting == 0)
        here = empty_page ? 1 : 0;
      else
        here = fitting - (rest - fitting == 1 && fitting != 1 ? 1 : 0);
    } else {
      here = lines_kept_here(rest, fitting);
    }
    if (here == 0) {
      if (empty_page) {
        here = 1;  // an empty page always takes a line
      } else {
        breaks.push_back(i);
        room = full;
        continue;
      }
    }
    // What follows needs room below the last line: the last line goes over with it.
    if (keep_after > 0 && here > 2 && i + here == line_count &&
        room - static_cast<float>(here) * h + 0.001f < keep_after)
      --here;
    // If the last line was held back above, i stops one short of line_count and the break below
    // sends that line over.
    i += here;
    room -= static_cast<float>(here) * h;
    if (i < line_count) {
      breaks.push_back(i);
      room = full;
    }
  }
  // A first break of 0 means the paragraph moves whole. With three lines and room for two, {0}
  // becomes {2}, and the last line may then stand alone overleaf.
  if (relax && !breaks.empty() && breaks.front() == 0) {
    const double here =
        std::floor((static_cast<double>(context.cursor_y_mm) - bottom_limit(context) + 0.001) / h);
    if (here > 1 && here < static_cast<double>(line_count)) breaks = {static_cast<std::size_t>(here)};
  }
  return breaks;
}

std::vector<std::size_t> plan_paragraph_page_breaks(PdfWriterContext& context, float line_height,
                                                    std::size_t line_count, float keep_after, bool relax) {
  auto breaks = paragraph_page_breaks(context, line_height, line_count, keep_after, relax);
  // Recorded against the current page, so call this before the paragraph turns one.
  if (context.risk_recorder) {
    const std::vector<std::uint32_t> at(breaks.begin(), breaks.end());
    domain::record_paragraph_lines(*context.risk_recorder, context.page_count,
                                   static_cast<std::uint32_t>(line_count), at);
  }
  return breaks;
}

std::size_t lines_fitting_here(const PdfWriterContext& context, float advance, std::size_t line_count) {
  if (!(advance > 0)) return line_count;
  const float available = context.cursor_y_mm - bottom_limit(context) + 0.001f;
  std::size_t n = 0;
  float used = 0;
  while (n < line_count && used + advance <= available) {
    used += advance;
    ++n;
  }
  return n;
}

bool paragraph_moves_to_next_page(const PdfWriterContext& context, std::size_t line_count, float advance) {
  if (line_count == 0 || !(advance > 0) || at_page_top(context)) return false;
  const float capacity = (context.page_height_mm - context.margin_top_mm) - bottom_limit(context);
  const float available = context.cursor_y_mm - bottom_limit(context) + 0.001f;
  const std::size_t n = lines_fitting_here(context, advance, line_count);
  if (n == line_count) return false;
  // Moving cannot make such a paragraph whole, so it starts here if even one line fits.
  if (advance * static_cast<float>(line_count) > capacity + 0.001f) return n == 0 && available < capacity;
  return !stays_with_room(line_count, n);
}

bool moves_whole_by_simple_rule(const PdfWriterContext& context, std::size_t line_count, float advance) {
  if (line_count == 0 || !(advance > 0) || at_page_top(context)) return false;
  const double f = std::floor((static_cast<double>(context.cursor_y_mm) - bottom_limit(context)) / advance);
  const double n = static_cast<double>(line_count);
  // Stricter than lines_kept_here: with n = 5 and f = 4 the whole paragraph moves instead of
  // splitting 3 and 2. No rounding slack is added.
  return f < 2 || (f < n && n - f < 2);
}

bool stays_with_room(std::size_t line_count, std::size_t room) {
  return line_count == 0 || lines_kept_here(line_count, room) > 0;
}

void keep_paragraph_lines_together(PdfWriterContext& context, std::size_t line_count, float advance,
                                   bool rule_off) {
  if (line_count == 0 || rule_off) return;
  if (!face_for_slot(context, domain::TextSlot{}, domain::face_regular)) return;
  if (paragraph_moves_to_next_page(context, line_count, advance)) start_new_page(context);
}

}  // namespace sorvel::print
