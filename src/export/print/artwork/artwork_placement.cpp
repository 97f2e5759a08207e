/*
 * Works out where one artwork layer falls on one page: the parts of its picture to draw, the areas
 * its colour overlay covers, and the strength of both. The layer's box comes from a page frame or
 * a spread frame, the domain code fits the picture into it, and the result is cut to the page.
 * Spread positions are worked out across both pages and then shifted into the page's own
 * coordinates. A layer that would show neither picture nor overlay gives no placement.
 */
#include "src/export/print/artwork/artwork_placement.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/style/artwork.hpp"
#include "src/export/print/artwork/artwork_raster.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// NaN and infinities count as missing and give the fallback, not the nearest limit; 1.7 in the
// range -1 to 1 gives 1.
double clamped(const std::optional<double>& value, double low, double high, double otherwise) {
  return value && std::isfinite(*value) ? std::clamp(*value, low, high) : otherwise;
}

ArtworkRect intersection(const ArtworkRect& a, const ArtworkRect& b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Written as negated comparisons so that NaN also ends here. Rectangles that only touch have no
  // common area.
  if (!(x1 > x0) || !(y1 > y0)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool empty(const ArtworkRect& r) { return !(r.width > 0) || !(r.height > 0); }

// The part of the fitted picture inside `clip`, as a piece.
std::optional<ArtworkPiece> piece_in(const ArtworkRect& fitted, const ArtworkRect& clip) {
  // The first rectangle is in fractions of the fitted picture, the second in page coordinates. A
  // picture fitted at x -50 with width 200, clipped to 0 to 100, gives a source x of 0.25 and a
  // source width of 0.5.
  const ArtworkRect shown = intersection(fitted, clip);
  if (empty(shown) || empty(fitted)) return std::nullopt;
  return ArtworkPiece{{(shown.x - fitted.x) / fitted.width, (shown.y - fitted.y) / fitted.height,
                       shown.width / fitted.width, shown.height / fitted.height},
                      shown};
}

ArtworkRect as_artwork(const d::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The page's own frame (recto: inside margin on the left), or the spread's, left page at 0.
d::PageFrame page_frame(const ArtworkPageGeometry& g, bool recto) {
  // The page width includes one bleed, on the outer side; there is none at the spine. With width
  // 103 and bleed 3 the trimmed page is 100 wide, starting at 0 on a recto and at 3 on a left
  // page.
  return {{0, 0, g.width, g.height},
          {recto ? 0 : g.bleed, g.bleed, g.width - g.bleed, g.height - 2 * g.bleed},
          {recto ? g.inside : g.outside, g.top, g.width - g.inside - g.outside, g.height - g.top - g.bottom}};
}
d::PageFrame spread_frame(const ArtworkPageGeometry& g) {
  // Bleed and outside margin are taken off at the two outer edges, and nothing at the spine. Width
  // 103 and bleed 3 give a trimmed spread from 3 to 203.
  return {{0, 0, 2 * g.width, g.height},
          {g.bleed, g.bleed, 2 * (g.width - g.bleed), g.height - 2 * g.bleed},
          {g.outside, g.top, 2 * (g.width - g.outside), g.height - g.top - g.bottom}};
}

ArtworkRect text_safe_area(const model::PrintArtworkLayer& layer, const ArtworkPageGeometry& g, bool recto) {
  // The frame is in fractions of the trimmed page: with a trimmed width of 100 and bleed 3, an x
  // of 0.1 lands at 10 on a recto and at 13 on a left page.
  if (layer.text_safe_frame) {
    const auto& f = *layer.text_safe_frame;
    const double trim_w = g.width - g.bleed, trim_h = g.height - 2 * g.bleed;
    const double x0 = recto ? 0 : g.bleed;
    return {x0 + f.x * trim_w, g.bleed + f.y * trim_h, f.width * trim_w, f.height * trim_h};
  }
  return as_artwork(page_frame(g, recto).margin);
}

}  // namespace

std::optional<ArtworkPlacement> place_artwork_layer(ArtworkRenderer& composer, bool recto, SpreadSide side,
                                                    const model::PrintArtworkLayer& layer) {
  return place_artwork_layer_on(composer.page_geometry(), recto, side, layer,
                                [&composer](const std::string& id, int turns, bool flip_h, bool flip_v) {
                                  return composer.load_artwork_image(id, turns, flip_h, flip_v);
                                });
}

std::optional<ArtworkPlacement> place_artwork_layer_on(const ArtworkPageGeometry& page, bool recto,
                                                       SpreadSide side, const model::PrintArtworkLayer& layer,
                                                       const ArtworkImageLoader& load) {
  const bool border = layer.layer_type == "border";
  // A facing-spread layer has no place on a single page; borders are exempt from this test.
  if (!border && layer.layout_type == "facing-spread" && side == SpreadSide::single) return std::nullopt;

  ArtworkPlacement placed;
  // Without a picture the work goes on, since the overlay alone can keep the layer.
  if (layer.image_asset_id && !model::utf::is_blank(*layer.image_asset_id) && load) {
    const bool flip = d::artwork_mirrored(layer, recto);
    placed.image = load(*layer.image_asset_id, d::artwork_quarter_turns(layer.rotation), flip,
                        layer.flip_vertical.value_or(false));
  }
  // This is the domain's type, the input to the fitting; the result above is the print type of the
  // same name.
  d::ArtworkPlacement fit;
  fit.fit = d::artwork_layer_fit(layer, page.bleed > 0);
  fit.scale = layer.scale;
  fit.position_x = layer.position_x;
  fit.position_y = layer.position_y;
  if (placed.image) {
    fit.picture_width = placed.image->width;
    fit.picture_height = placed.image->height;
  }
  const ArtworkRect whole_page{0, 0, page.width, page.height};
  ArtworkRect box;
  if (side == SpreadSide::single) {
    box = as_artwork(d::artwork_box(layer, page_frame(page, recto), false));
    fit.box = box;
    const d::VisibleArtwork parts = d::visible_artwork_parts(page.width, page.height, fit);
    std::vector<ArtworkRect> clips =
        border
            ? d::border_band_rects(d::artwork_layout_type(layer.border_preset), box, layer.border_size, recto)
            : std::vector<ArtworkRect>{box};
    // All bands of a border are cut from the same fitted picture, so it runs on from one band to
    // the next.
    for (const auto& clip : clips) {
      const ArtworkRect on_page = intersection(clip, whole_page);
      if (empty(on_page)) continue;
      // Added before the visibility test, so the overlay also covers parts of the box that the
      // picture does not reach.
      placed.overlay_rects.push_back(on_page);
      if (!parts.this_page.visible) continue;
      if (auto piece = piece_in(parts.fitted, intersection(parts.this_page.target, on_page)))
        placed.pieces.push_back(*piece);
    }
  } else {
    // The spread lays the left page at 0 and the right page at W; this page shows its half.
    const double shift = side == SpreadSide::right ? page.width : 0;
    fit.box = as_artwork(d::artwork_box(layer, spread_frame(page), true));
    const d::VisibleArtwork parts = d::visible_artwork_parts(page.width, page.height, fit);
    const d::ArtworkPart& part = side == SpreadSide::right ? parts.facing_page : parts.this_page;
    ArtworkRect fitted = parts.fitted;
    fitted.x -= shift;
    // Not cut to the page: with pages 100 wide, a box across the whole spread becomes x -100,
    // width 200 on the right page. The overlay thus keeps the full box as its reference.
    box = {fit.box.x - shift, fit.box.y, fit.box.width, fit.box.height};
    const ArtworkRect clip = intersection(box, whole_page);
    if (!empty(clip)) {
      placed.overlay_rects.push_back(clip);
      ArtworkRect shown = part.target;
      shown.x -= shift;
      if (part.visible)
        if (auto piece = piece_in(fitted, intersection(shown, clip))) placed.pieces.push_back(*piece);
    }
  }
  placed.opacity = d::artwork_opacity(layer.opacity);
  if (layer.adjustments) {
    const auto& a = *layer.adjustments;
    placed.brightness = clamped(a.brightness, -1, 1, 0);
    placed.contrast = clamped(a.contrast, -1, 1, 0);
    placed.saturation = clamped(a.saturation, -1, 1, 0);
    placed.blur = clamped(a.blur, 0, 1, 0);
    // Blur has its own field and does not set this flag.
    placed.has_adjustments = placed.brightness != 0 || placed.contrast != 0 || placed.saturation != 0;
  }

  const auto colour =
      layer.overlay && layer.overlay->colour ? d::read_colour_text(*layer.overlay->colour) : std::nullopt;
  // With no overlay colour, or one that cannot be read, the layer is worth keeping only if some of
  // its picture shows.
  if (!colour) {
    if (placed.pieces.empty()) return std::nullopt;
    return placed;
  }
  placed.overlay_kind = static_cast<std::uint8_t>(d::print_artwork_fade_type_code(layer.overlay->fade_type));
  const d::Rgb bytes = d::colour_bytes(*colour);
  placed.overlay_colour[0] = bytes.r;
  placed.overlay_colour[1] = bytes.g;
  placed.overlay_colour[2] = bytes.b;
  // The layer's opacity weakens the overlay too: 0.5 on a layer of 0.8 gives 0.4. A missing
  // overlay opacity counts as 1.
  placed.overlay_alpha = clamped(layer.overlay->opacity, 0, 1, 1) * placed.opacity;
  placed.overlay_feather = clamped(layer.overlay->feather, 0, 1, 0);
  placed.overlay_reference = box;
  placed.inner_area = text_safe_area(layer, page, recto);
  return placed;
}

}  // namespace sorvel::print
