#include "src/export/print/blocks/wrap/wrap_region.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/style/block_rules.hpp"

namespace sorvel::print {

std::optional<WrapSide> image_wrap_side(const model::ImageNode& image) {
  const auto side = domain::image_wrap_side(image, false);
  if (side == "left") return WrapSide::left;
  if (side == "center") return WrapSide::centre;
  if (side == "right") return WrapSide::right;
  return std::nullopt;
}

bool wrap_region_open(const PdfWriterContext& context) {
  const auto& region = context.text_wrap_region;
  return region.side != WrapSide::none && region.page == context.page_count;
}

void close_wrap_region(PdfWriterContext& context) {
  // The clear line measures the page the region was opened on; the cursor of a later page
  // stays where that page put it.
  if (wrap_region_open(context))
    context.cursor_y_mm = std::min(context.cursor_y_mm, context.text_wrap_region.clear_line);
  context.text_wrap_region.side = WrapSide::none;
}

float wrap_width_beside_region(const PdfWriterContext& context, const TextWrapRegion& region) {
  const float column = context.content_width_mm();
  if (region.side == WrapSide::centre) {
    const float left_room = region.left - context.margin_left_mm;
    const float right_room = context.margin_left_mm + column - region.right;
    return std::max({left_room, right_room, 0.0f});
  }
  // The room on the text's side, up to the column's edge: a page-design frame need not stand
  // against the margin as a wrapped picture does.
  if (region.side == WrapSide::left) return context.margin_left_mm + column - region.right;
  return region.left - context.margin_left_mm;
}

LinesBesideRegion lines_beside_region(const TextWrapRegion& region, float cursor, float line_advance) {
  LinesBesideRegion lines;
  if (!(line_advance > 0)) return lines;
  if (cursor > region.top + 0.001f)
    lines.above = static_cast<std::size_t>(std::floor((cursor - region.top) / line_advance + 0.001f)) + 1;
  const float rest =
      cursor - static_cast<float>(lines.above) * line_advance - region.bottom + 0.72f * line_advance;
  if (rest > 0) lines.beside = static_cast<std::size_t>(std::ceil(rest / line_advance));
  return lines;
}

}  // namespace sorvel::print
