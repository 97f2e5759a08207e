/*
 * Estimates a block's height and compares such a height with the frames listed for the current
 * page. A frame in the block's way either sends the cursor below itself or opens the context's
 * wrap region for text to run beside. Frames are taken in list order, and each test reads the
 * cursor as the frames before it left it.
 */
#include "src/export/print/blocks/wrap/page_design_wrap.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/wrap/wrap_region.hpp"
#include "src/export/print/furniture/page_objects.hpp"

namespace sorvel::print {

namespace {

// The frame's clearance on each side of its box.
constexpr float kFrameGapMm = 1.0f;

}  // namespace

// Rounds up: 130 characters at 60 a line make three lines. An empty paragraph, or a node of
// another kind, counts as one.
float estimated_block_height(const PdfWriterContext& context, const model::ContentNode& node, float size_pt) {
  const float line = context.line_height(size_pt);
  const auto* paragraph = std::get_if<model::Paragraph>(&node);
  if (!paragraph) return line;
  const std::size_t per_line = characters_per_line(context.content_width_mm(), size_pt);
  std::size_t characters = 0;
  for (const auto& run : paragraph->runs) characters += model::utf::character_count(run.text);
  const std::size_t lines = std::max<std::size_t>(1, (characters + per_line - 1) / per_line);
  return line * static_cast<float>(lines);
}

void keep_clear_of_page_design_items(PdfWriterContext& context, float estimated_height_mm, float line_mm) {
  if (!context.page_objects) return;
  const auto page = context.page_objects->page_text_frames.find(context.page_count);
  if (page == context.page_objects->page_text_frames.end()) return;
  const float width = context.page_width_mm, height = context.page_height_mm;
  const float block_left = context.margin_left_mm, block_right = width - context.margin_right_mm;
  for (const auto& frame : page->second) {
    const bool above_below = frame.layer == "aboveBelow";
    if (!above_below && frame.layer != "square") continue;
    // Frame values are fractions of the page counted from its top, while heights run up from the
    // bottom: on a 200 mm page, y 0.25 and height 0.1 give 150 and 130.
    const float top = height * (1 - frame.y), bottom = height * (1 - frame.y - frame.height);
    const float cursor = context.cursor_y_mm;
    // With 5 mm lines and a 10 mm block, cursors from 125 to 160 meet a frame standing between 130
    // and 150.
    if (!(cursor - estimated_height_mm <= top && cursor + line_mm >= bottom)) continue;
    const auto start_below = [&] { context.cursor_y_mm = std::min(context.cursor_y_mm, bottom - line_mm); };
    if (above_below) {
      start_below();
      continue;
    }
    // The context holds one region, so an open one is kept and further square frames are passed
    // over.
    if (wrap_region_open(context)) continue;
    const float left = width * frame.x - kFrameGapMm, right = width * (frame.x + frame.width) + kFrameGapMm;
    if (right <= block_left || left >= block_right) continue;
    const float room_left = left - block_left, room_right = block_right - right;
    if (std::max(room_left, room_right) < 3 * line_mm) {
      start_below();
      continue;
    }
    // The side names where the frame stands: 20 mm of room left of it and 50 mm right gives left.
    auto& region = context.text_wrap_region;
    region.left = left;
    region.right = right;
    region.top = top;
    region.bottom = bottom;
    region.clear_line = bottom - line_mm;
    // The text takes the wider side.
    region.side = room_left <= room_right ? WrapSide::left : WrapSide::right;
    region.page = context.page_count;
  }
}

}  // namespace sorvel::print
