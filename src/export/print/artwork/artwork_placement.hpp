// Where one artwork layer lands on a printed page: the parts of its picture shown through its box
// (or its border strips, or this page's half of a two-page spread), its colour adjustments and its
// tinted fade. Millimetres, x from the page's left edge and y downwards from its top edge, on the
// page as drawn (the trim plus the bleed on its outer side, top and bottom).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/style/export_settings.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/domain/layout/page/artwork_geometry.hpp"

namespace sorvel::print {

using domain::ArtworkRect;

struct ArtworkPageGeometry {
  double width = 0, height = 0, bleed = 0;
  double inside = 0, outside = 0, top = 0, bottom = 0;  // margins from the drawn page's edges
};

// 0: a single page; 1 and 2: the left and right page of a spread.
enum class SpreadSide : std::uint8_t { single = 0, left = 1, right = 2 };

struct ArtworkPiece {
  ArtworkRect source;  // fractions of the picture
  ArtworkRect target;  // on the page
};

struct ArtworkPlacement {
  std::vector<ArtworkPiece> pieces;
  // The rectangles the layer draws into on the page (its box, or its border strips), each
  // within the page: the rectangles its colour wash covers.
  std::vector<ArtworkRect> overlay_rects;
  std::shared_ptr<const pdfwriter::RgbaImage> image;
  double opacity = 1;
  bool has_adjustments = false;
  double brightness = 0, contrast = 0, saturation = 0, blur = 0;
  // The colour wash: its fade kind (none without a wash), the area its fade is measured over
  // (the layer's box, used when its width and height are positive), its colour, overlay opacity
  // × layer opacity, its feather 0..1, and the inner area the "text-area" fade keeps full (used
  // when its width and height are positive).
  std::optional<std::uint8_t> overlay_kind;
  ArtworkRect overlay_reference;
  std::uint8_t overlay_colour[3] = {0, 0, 0};
  double overlay_alpha = 0;
  double overlay_feather = 0;
  ArtworkRect inner_area;
};

// The picture of an asset turned by quarter turns clockwise and then flipped; none when it
// cannot be read.
using ArtworkImageLoader = std::function<std::shared_ptr<const pdfwriter::RgbaImage>(
    const std::string& asset_id, int quarter_turns, bool flip_horizontal, bool flip_vertical)>;

class ArtworkRenderer;

// Where the layer lands on the composer's page (its geometry, its pictures read through its image
// cache): nothing when the layer has nothing to show on the page (a facing-spread layer on a
// single page, no picture part and no overlay).
std::optional<ArtworkPlacement> place_artwork_layer(ArtworkRenderer& composer, bool recto, SpreadSide side,
                                                    const model::PrintArtworkLayer& layer);

// The same for a page of the given geometry, the pictures read by `load`.
std::optional<ArtworkPlacement> place_artwork_layer_on(const ArtworkPageGeometry& page, bool recto,
                                                       SpreadSide side, const model::PrintArtworkLayer& layer,
                                                       const ArtworkImageLoader& load);

}  // namespace sorvel::print
