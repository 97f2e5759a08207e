/*
 * Scales and places a picture in its frame, then for a spread cuts the placed rectangle at the
 * gutter into a crop and a target for each page. The split takes its size and vertical place from
 * the single-frame fit but sets x itself, so offset_x does not move it.
 */
#include "src/export/print/pictures/plate_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorvel::print {

namespace {

SpreadSide visible_part(double x, double y, double width, double height, double x0, double y0, double x1,
                        double y1) {
  SpreadSide side;
  // Strict comparisons leave a picture that merely touches the gutter invisible on the far side;
  // the caller has already ruled out a zero width or height, which the crop divides by.
  if (!(x0 < x1 && y0 < y1)) return side;
  side.visible = true;
  side.crop = {(x0 - x) / width, (y0 - y) / height, (x1 - x0) / width, (y1 - y0) / height};
  side.rectangle = {x0, y0, x1 - x0, y1 - y0};
  return side;
}

}  // namespace

PlateRect fit_image_in_frame(const PlateRequest& r) {
  // The negated tests turn away NaN as well as zero and negative sizes.
  if (!(r.frame_width > 0) || !(r.frame_height > 0) || !(r.picture_width > 0) || !(r.picture_height > 0))
    return {};
  double pw = r.picture_width, ph = r.picture_height;
  if (r.quarter_turns % 2 == 1) std::swap(pw, ph);
  const double sx = r.frame_width / pw, sy = r.frame_height / ph;
  double factor = std::min(sx, sy);
  if (r.fit == PlateFit::cover) factor = std::max(sx, sy);
  if (r.fit == PlateFit::custom && r.has_scale && std::isfinite(r.scale)) factor *= std::clamp(r.scale, 0.1, 8.0);
  const double width = pw * factor, height = ph * factor;
  const double ox = r.has_offset_x && std::isfinite(r.offset_x) ? r.offset_x : 0;
  const double oy = r.has_offset_y && std::isfinite(r.offset_y) ? r.offset_y : 0;
  double x = (r.frame_width - width) * 0.5 + r.frame_width * ox;
  double y = (r.frame_height - height) * 0.5 + r.frame_height * oy;
  if (width > 0 && height > 0) {
    // std::clamp needs its low bound no higher than its high one, which this test ensures; a
    // narrower picture keeps its full offset.
    if (width >= r.frame_width) x = std::clamp(x, r.frame_width - width, 0.0);
    if (height >= r.frame_height) y = std::clamp(y, r.frame_height - height, 0.0);
  }
  return {x, y, width, height};
}

SpreadSplit split_spread_image(const PlateRequest& request, bool has_split, double split) {
  const double W = request.frame_width, H = request.frame_height, P = W / 2;
  SpreadSplit out;
  out.page_width = P;
  const PlateRect fitted = fit_image_in_frame(request);
  if (!(fitted.width > 0) || !(fitted.height > 0)) return out;
  const double s = has_split && std::isfinite(split) ? std::clamp(split, 0.15, 0.85) : 0.5;
  double x = P - s * fitted.width;
  // Covering the spread wins over the split: with W 400, width 500 and s 0.3, x is 200 - 150 = 50,
  // clamped to 0, so the gutter falls at 0.4 of the picture.
  if (fitted.width >= W) x = std::clamp(x, W - fitted.width, 0.0);
  double y = fitted.y;
  if (fitted.height >= H) y = std::clamp(y, H - fitted.height, 0.0);
  if (P > 0 && H > 0) {
    out.left = visible_part(x, y, fitted.width, fitted.height, std::max(x, 0.0), std::max(y, 0.0),
                            std::min(P, x + fitted.width), std::min(H, y + fitted.height));
  }
  if (W - P > 0 && H > 0) {
    out.right = visible_part(x, y, fitted.width, fitted.height, std::max(P, x), std::max(0.0, y),
                             std::min(W, x + fitted.width), std::min(H, y + fitted.height));
  }
  return out;
}

}  // namespace sorvel::print
