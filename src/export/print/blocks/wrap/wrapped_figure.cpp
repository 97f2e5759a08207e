/*
 * Turns a wrapped picture's settings into millimetres and fills the writer context's single wrap
 * region from them. Gap, depth and left edge are worked out without changing the context;
 * open_figure_wrap alone writes to it and replaces whatever region stood there.
 */
#include "src/export/print/blocks/wrap/wrapped_figure.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::print {

float wrap_gap_mm(const model::ImageNode& image, float size_pt) {
  float em = 1;
  // The finite test comes first because clamp would let a NaN through.
  if (image.wrap_gap_em && std::isfinite(*image.wrap_gap_em)) em = std::clamp(*image.wrap_gap_em, 0.0f, 4.0f);
  return size_pt * em * mm_per_pt;
}

float wrap_depth_mm(const model::ImageNode& image, float body_line_mm) {
  const auto& lines = image.wrap_depth_lines;
  if (!lines || !std::isfinite(*lines) || !(*lines > 0)) return 0;
  return body_line_mm * std::min(*lines, 255.0f);
}

float wrapped_figure_x(const PdfWriterContext& context, const model::ImageNode& image, WrapSide side,
                       float width) {
  const float left = context.margin_left_mm;
  const float text_width = context.content_width_mm();
  if (side == WrapSide::left) return left;
  if (side == WrapSide::right) return left + std::max(text_width - width, 0.0f);
  // The centre's share of the text width may come no nearer an edge than half the picture.
  const float half = text_width > 0 ? std::clamp(width / text_width * 50, 0.0f, 50.0f) : 50.0f;
  float centre = 50;
  if (image.wrap_x_percent && std::isfinite(*image.wrap_x_percent))
    centre = std::clamp(*image.wrap_x_percent, 0.0f, 100.0f);
  // A picture of 40 mm in a text width of 100 has half = 20, so a wanted centre of 10 is raised to
  // 20 and the left edge lands on the margin.
  centre = std::clamp(centre, half, 100 - half);
  return left + text_width * centre / 100 - width / 2;
}

void open_figure_wrap(PdfWriterContext& context, WrapSide side, float x, float width, float gap, float top,
                      float bottom, float body_line_mm) {
  auto& region = context.text_wrap_region;
  region.left = side == WrapSide::left ? x : x - gap;
  region.right = side == WrapSide::right ? x + width : x + width + gap;
  region.top = top;
  region.bottom = bottom;
  // Heights count upwards, so this lies below the picture: 3.6 mm under its bottom for a 5 mm
  // line, room for the letters that rise above the next baseline.
  region.clear_line = bottom - 0.72f * body_line_mm;
  region.side = side;
  region.page = context.page_count;
}

}  // namespace sorvel::print
