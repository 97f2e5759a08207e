// Where a print artwork picture lies: fitted in its box, the part of it each page of a spread
// shows, and the bands of a border. Positions grow downwards from the page's top edge, in the
// unit of the box.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "model/style/export_settings.hpp"

namespace sorvel::domain {

struct ArtworkRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ArtworkRect&) const = default;
};

enum class ArtworkFit { cover = 0, contain = 1, stretch = 2, custom = 3 };

// The layer's `fit` word: "contain", "stretch", "custom"; anything else covers.
ArtworkFit artwork_fit_from_text(const std::optional<std::string_view>& fit);

// The fit a layer is drawn with: a picture contained into the bleed box of a page with bleed
// covers it instead (containing would leave paper slivers at the trim); contained into the trim,
// margin or custom box, or on a page without bleed, it stays contained.
ArtworkFit artwork_layer_fit(const model::PrintArtworkLayer& layer, bool page_has_bleed);

struct ArtworkPlacement {
  ArtworkRect box;
  double picture_width = 0, picture_height = 0;
  ArtworkFit fit = ArtworkFit::cover;
  bool quarter_turn = false;  // turned by 90 or 270 degrees
  std::optional<double> scale, position_x, position_y;
};

ArtworkRect fit_artwork_rect(const ArtworkPlacement& placement);

struct ArtworkPart {
  bool visible = false;
  double source_x = 0, source_y = 0, source_width = 0, source_height = 0;  // fractions of the picture
  ArtworkRect target;
};
struct VisibleArtwork {
  ArtworkPart this_page;
  ArtworkPart facing_page;  // x past this page's width, as the spread lays them side by side
  double page_width = 0, page_height = 0;
  ArtworkRect fitted;
};
VisibleArtwork visible_artwork_parts(double page_width, double page_height, const ArtworkPlacement& placement);

enum class BorderPreset {
  all_sides = 0,
  top = 1,
  bottom = 2,
  outer_edge = 3,
  inner_edge = 4,
  top_and_bottom = 5,
  corners = 6,
  mirrored_facing = 7,
  separate_left_right = 8,
};
// The layer's `borderPreset` word; an absent or unknown word draws all four sides.
BorderPreset artwork_layout_type(const std::optional<std::string_view>& preset);

std::vector<ArtworkRect> border_band_rects(BorderPreset preset, const ArtworkRect& box,
                                           std::optional<double> border_size, bool right_hand_page);

}  // namespace sorvel::domain
