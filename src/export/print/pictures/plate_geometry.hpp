// Where a plate's picture goes in its frame (one page, or the two pages of a spread), and how a
// picture across a spread divides at the gutter. Frame units are the caller's; x grows to the
// right from the frame's left edge, y downwards from its top edge.
#pragma once

namespace sorvel::print {

enum class PlateFit { contain, cover, custom };

struct PlateRequest {
  double frame_width = 0, frame_height = 0;      // a spread: both pages together
  double picture_width = 0, picture_height = 0;  // only their ratio matters
  PlateFit fit = PlateFit::contain;
  bool has_scale = false;
  double scale = 1;  // custom fit: times the contain size, 0.1 to 8
  bool has_offset_x = false, has_offset_y = false;
  double offset_x = 0, offset_y = 0;  // fractions of the frame
  int quarter_turns = 0;              // 0 to 3
};

struct PlateRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlateRect&) const = default;
};

// The picture's rectangle; all zero when the frame or picture has no size. A picture at least as
// large as the frame is kept covering it.
PlateRect fit_image_in_frame(const PlateRequest& request);

struct SpreadSide {
  bool visible = false;
  PlateRect crop;       // fractions 0..1 of the placed picture
  PlateRect rectangle;  // spread coordinates
};

struct SpreadSplit {
  SpreadSide left, right;
  double page_width = 0;  // the gutter's x
};

// `split` (a fraction of the picture's width, 0.15 to 0.85) sits on the gutter; the middle when
// none is given.
SpreadSplit split_spread_image(const PlateRequest& request, bool has_split, double split);

}  // namespace sorvel::print
