/*
 * Paints a page's artwork layers over the paper colour into one opaque RGB picture. The renderer
 * chooses layers by scope, has each placed in millimetres, joins the visible rectangles into one
 * box, picks a resolution for that box and then paints layer by layer, each layer's pictures
 * before its own wash. Pictures go through the cache handed to the constructor, finished rasters
 * through one the renderer owns. Both also keep null results, so an empty page or an unreadable
 * picture is not worked out again while its entry lasts.
 */
#include "src/export/print/artwork/artwork_raster.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/export/print/pictures/picture_source.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMostPixels = 40'000'000;

// Clamped before the cast, because converting a double outside the byte's range is undefined in
// C++.
std::uint8_t to_byte(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

// How much of the wash a point takes, 0..1, for a fade kind: u and v its place across the
// reference area (0..1 from the left and top), `inner` the text-area term (the point's nearness
// to the inner area less 0.5, or 0.5 without one), f the feather.
double overlay_fade_amount(std::uint8_t kind, double f, double u, double v, double inner) {
  // The larger of the two distances from the centre, 0 to 0.5, so the fades that use it spread in
  // rectangles shaped like the reference area, not in circles.
  const double d = std::max(std::abs(u - 0.5), std::abs(v - 0.5));
  double amount = 1;
  // Each ramp passes 0.5 at its midpoint and is f wide. Kind 1 with f = 0.5 gives 1 down to v =
  // 0.25, 0.5 at v = 0.5 and 0 from v = 0.75. Kind 2 mirrors it from the bottom, 3 is fullest at
  // the edges, 4 at the centre, and an unlisted kind washes evenly at 1. The caller keeps f above
  // zero, since it divides.
  switch (kind) {
    case 1: amount = ((1 - v) - 0.5) / f + 0.5; break;
    case 2: amount = (v - 0.5) / f + 0.5; break;
    case 3: amount = (2 * d - 0.5) / f + 0.5; break;
    case 4: amount = ((1 - 2 * d) - 0.5) / f + 0.5; break;
    case 5: amount = inner / f + 0.5; break;
    default: break;
  }
  return std::clamp(amount, 0.0, 1.0);
}

// Expects quarter_turns already reduced to 0..3; load_artwork_image masks it. An odd turn swaps
// the output's width and height.
pw::RgbaImage turned(const pw::RgbaImage& in, int quarter_turns, bool flip_h, bool flip_v) {
  const std::uint32_t w = in.width, h = in.height;
  const bool swap = quarter_turns % 2 == 1;
  pw::RgbaImage out{swap ? h : w, swap ? w : h, {}};
  out.rgba.resize(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Where (x, y) lands after turning clockwise, then the flips.
      std::uint32_t tx = x, ty = y;
      // For a picture 3 wide and 2 high, one turn sends the top left pixel (0, 0) to (1, 0), the
      // top right of an output 2 wide and 3 high.
      if (quarter_turns == 1) tx = h - 1 - y, ty = x;
      if (quarter_turns == 2) tx = w - 1 - x, ty = h - 1 - y;
      if (quarter_turns == 3) tx = y, ty = w - 1 - x;
      // The flips mirror the turned picture, so they measure against the output's size, not the
      // input's.
      if (flip_h) tx = out.width - 1 - tx;
      if (flip_v) ty = out.height - 1 - ty;
      std::copy_n(&in.rgba[(std::size_t{y} * w + x) * 4], 4, &out.rgba[(std::size_t{ty} * out.width + tx) * 4]);
    }
  }
  return out;
}

using Resampler = d::RgbaPicture (*)(const d::RgbaPicture&, std::uint32_t, std::uint32_t);

// A picture already at the asked size is returned untouched, with no filtering. A zero width or
// height is raised to one pixel.
pw::RgbaImage resized(const pw::RgbaImage& in, std::uint32_t width, std::uint32_t height,
                      Resampler resample = d::resize_lanczos3) {
  if (in.width == width && in.height == height) return in;
  d::RgbaPicture picture{in.width, in.height, in.rgba};
  d::RgbaPicture out = resample(picture, std::max(1u, width), std::max(1u, height));
  return {out.width, out.height, std::move(out.pixels)};
}

// The end columns and rows are exclusive. The caller must give x0 < x1 and y0 < y1 within the
// picture, as the sizes are unsigned subtractions and nothing is checked here.
pw::RgbaImage cropped(const pw::RgbaImage& in, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  pw::RgbaImage out{x1 - x0, y1 - y0, {}};
  out.rgba.reserve(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = y0; y < y1; ++y) {
    const auto* row = &in.rgba[(std::size_t{y} * in.width + x0) * 4];
    out.rgba.insert(out.rgba.end(), row, row + std::size_t{out.width} * 4);
  }
  return out;
}

// Blurs across and then down, which gives the two-dimensional Gaussian at a cost that grows with
// the radius and not its square. Sigma must be above zero.
void gaussian(pw::RgbaImage& picture, double sigma) {
  // The kernel is cut at three standard deviations: sigma 2 gives radius 6 and 13 weights.
  const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<std::size_t>(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
  // The weights are scaled to sum to 1, so that cutting the tails does not darken the picture and
  // a flat area keeps its value.
  for (double& k : kernel) k /= sum;
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  // Each pass reads one buffer and writes the other, so no pixel is computed from neighbours
  // already blurred in the same pass.
  std::vector<std::uint8_t> pass(picture.rgba.size());
  auto run = [&](const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to, bool across) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          double v = 0;
          for (int i = -radius; i <= radius; ++i) {
            // Past the border the edge pixel is repeated, which keeps the weights' sum at 1 there
            // too.
            const int sx = across ? std::clamp(x + i, 0, w - 1) : x;
            const int sy = across ? y : std::clamp(y + i, 0, h - 1);
            v += kernel[static_cast<std::size_t>(i + radius)] * from[(static_cast<std::size_t>(sy) * w + sx) * 4 + c];
          }
          to[(static_cast<std::size_t>(y) * w + x) * 4 + c] = to_byte(v);
        }
  };
  run(picture.rgba, pass, true);
  run(pass, picture.rgba, false);
}

}  // namespace

// Example: a piece showing all 2000 pixels of a picture's width across 254 mm (10 inches) asks for
// 200. The pixel limit is applied last and may go below 96. The box must have a positive area.
double artwork_raster_dpi(const std::vector<ArtworkPlacement>& placements, const ArtworkRect& box) {
  double dpi = 96;
  for (const auto& placement : placements) {
    if (!placement.image) continue;
    for (const auto& piece : placement.pieces) {
      if (piece.target.width > 0 && piece.source.width > 0)
        dpi = std::max(dpi, piece.source.width * placement.image->width / (piece.target.width / kMmPerInch));
      if (piece.target.height > 0 && piece.source.height > 0)
        dpi = std::max(dpi, piece.source.height * placement.image->height / (piece.target.height / kMmPerInch));
    }
  }
  dpi = std::min(dpi, 300.0);
  const double area = (box.width / kMmPerInch) * (box.height / kMmPerInch);
  if (area * dpi * dpi > kMostPixels) dpi = std::sqrt(kMostPixels / area);
  return dpi;
}

void adjust_artwork_pixels(std::vector<std::uint8_t>& rgba, double brightness, double contrast, double saturation) {
  // Settings are offsets from neutral: 0 gives factor 1, 0.2 gives 1.2, and -1 or less gives 0. A
  // value that is not finite counts as neutral.
  auto factor = [](double v) { return std::isfinite(v) ? std::max(0.0, v + 1) : 1.0; };
  const double b = factor(brightness), c = factor(contrast), s = factor(saturation);
  if (b == 1 && c == 1 && s == 1) return;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    double ch[3];
    // Contrast stretches about mid grey after brightness has been applied. With contrast 0.5 and
    // the rest 0, a grey byte of 51 is 0.2, becomes (0.2 - 0.5) × 1.5 + 0.5 = 0.05 and is stored
    // as 13.
    for (int k = 0; k < 3; ++k) ch[k] = (rgba[i + k] / 255.0 * b - 0.5) * c + 0.5;
    // The weights add up to 1, so a grey pixel equals its own luminance and saturation leaves it
    // alone. Channels are clamped only after the saturation step, so it works on the unclipped
    // values.
    const double l = 0.213 * ch[0] + 0.715 * ch[1] + 0.072 * ch[2];
    for (int k = 0; k < 3; ++k) rgba[i + k] = to_byte(std::clamp((ch[k] - l) * s + l, 0.0, 1.0) * 255);
  }
}

void blur_artwork_pixels(pw::RgbaImage& picture, double sigma) {
  // Written as a negated comparison so that a NaN sigma also leaves the picture as it is.
  if (!(sigma > 0.5) || picture.width == 0 || picture.height == 0) return;
  if (sigma <= 8) {
    gaussian(picture, sigma);
    return;
  }
  // Sigma 20 gives m = 3: a picture 900 pixels wide is blurred at 300 with sigma 6.67. The sigma
  // in use therefore stays at most 8 and the kernel radius at most 24.
  const double m = std::ceil(sigma / 8);
  const std::uint32_t w = picture.width, h = picture.height;
  // A wide blur runs on a copy shrunk and enlarged again with the soft triangle filter.
  pw::RgbaImage small = resized(picture, std::max(1u, static_cast<std::uint32_t>(std::lround(w / m))),
                                std::max(1u, static_cast<std::uint32_t>(std::lround(h / m))), d::resize_triangle);
  gaussian(small, sigma / m);
  picture = resized(small, w, h, d::resize_triangle);
}

// A hit moves the key to the front of the age list. Splicing keeps list iterators valid, so the
// one stored in the entry still points at its key. The returned pointer holds only until that
// entry is evicted by a later put.
template <typename Value>
const Value* RecentCache<Value>::find(const std::string& key) {
  auto found = entries.find(key);
  if (found == entries.end()) return nullptr;
  ages.splice(ages.begin(), ages, found->second.second);
  return &found->second.first;
}

// A key already present keeps its old value and its age. Otherwise the least recently used entries
// go until there is room for one more. The map and the list must hold the same keys, and the map
// entry is erased first because its key is read from the list's last element.
template <typename Value>
void RecentCache<Value>::put(const std::string& key, Value value, std::size_t most) {
  if (entries.count(key)) return;
  while (entries.size() >= most && !ages.empty()) {
    entries.erase(ages.back());
    ages.pop_back();
  }
  ages.push_front(key);
  entries.emplace(key, std::make_pair(std::move(value), ages.begin()));
}

// The picture source and the cache are borrowed, not owned, so both must outlive the renderer.
ArtworkRenderer::ArtworkRenderer(std::vector<model::PrintArtworkLayer> layers, PictureSource& pictures,
                                 ArtworkPageGeometry page, ArtworkCache& cache)
    : layers_(std::move(layers)), pictures_(pictures), page_(page), cache_(&cache) {}

std::shared_ptr<const pw::RgbaImage> ArtworkRenderer::load_artwork_image(const std::string& asset_id,
                                                                         int quarter_turns, bool flip_horizontal,
                                                                         bool flip_vertical) {
  const std::string key = asset_id + "|" + std::to_string(quarter_turns) + (flip_horizontal ? "h" : "") +
                          (flip_vertical ? "v" : "");
  // The cached value may itself be null, for a picture that could not be read earlier; it is
  // returned without another read.
  if (const auto* found = cache_->images.find(key)) return *found;
  std::shared_ptr<const pw::RgbaImage> image;
  // A picture that cannot be read, or that the book may not print (a name leaving the assets
  // folder, a picture past the pixel limit), shows nothing; the layer's wash is still laid.
  if (auto pixels = pictures_.pixels(asset_id); pixels && *pixels && (*pixels)->width && (*pixels)->height) {
    // The mask folds the turn into 0..3, as turned needs: 5 becomes 1.
    image = std::make_shared<const pw::RgbaImage>(
        (quarter_turns & 3) || flip_horizontal || flip_vertical
            ? turned(**pixels, quarter_turns & 3, flip_horizontal, flip_vertical)
            : std::move(**pixels));
  }
  cache_->images.put(key, image, kImagesKept);
  return image;
}

std::shared_ptr<const ArtworkRaster> ArtworkRenderer::render_artwork_raster(const d::ArtworkPageRole& page,
                                                                            SpreadSide spread_mode,
                                                                            std::array<std::uint8_t, 3> paper) {
  std::vector<const model::PrintArtworkLayer*> chosen;
  std::string key;
  for (const auto& layer : layers_) {
    if (!d::page_object_scope_applies(layer, page)) continue;
    chosen.push_back(&layer);
    // Only the ids stand for the layers in the key, which suffices because the layer list is not
    // changed after construction. Two layers on a right page with mode 1 and white paper give
    // "a,b|r|1|255.255.255.".
    key += (key.empty() ? "" : ",") + layer.id;
  }
  if (chosen.empty()) return nullptr;
  key += page.right_page ? "|r|" : "|l|";
  key += std::to_string(static_cast<int>(spread_mode)) + "|";
  for (auto c : paper) key += std::to_string(c) + ".";
  if (const auto* found = rasters_.find(key)) return *found;

  // Overlays over the pictures, borders over both.
  auto rank = [](const model::PrintArtworkLayer* l) {
    return l->layer_type == "border" ? 2 : l->layer_type == "overlay" ? 1 : 0;
  };
  // The sort is stable, so layers of the same rank keep their order in the list and later ones
  // paint over earlier ones.
  std::stable_sort(chosen.begin(), chosen.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });

  std::vector<ArtworkPlacement> placements;
  for (const auto* layer : chosen) {
    // A border is placed on the page alone, even when its layout is a facing spread.
    const bool spread = layer->layout_type == "facing-spread" && layer->layer_type != "border";
    if (auto placed = place_artwork_layer(*this, page.right_page, spread ? spread_mode : SpreadSide::single, *layer))
      placements.push_back(std::move(*placed));
  }

  // The bounds of everything visible, within the page.
  double x0 = page_.width, y0 = page_.height, x1 = 0, y1 = 0;
  // Each rectangle is clipped to the page first: x = -3 with width 20 counts as 0 to 17. One
  // wholly outside is ignored. The bounds start inside out, so if nothing is united the size test
  // below fails and the result stays null.
  auto unite = [&](const ArtworkRect& r) {
    const double a = std::max(r.x, 0.0), b = std::max(r.y, 0.0);
    const double c = std::min(r.x + r.width, page_.width), e = std::min(r.y + r.height, page_.height);
    if (!(c > a) || !(e > b)) return;
    x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, e);
  };
  for (const auto& p : placements) {
    for (const auto& piece : p.pieces) unite(piece.target);
    if (p.overlay_kind)
      for (const auto& r : p.overlay_rects) unite(r);
  }
  std::shared_ptr<const ArtworkRaster> result;
  if (x1 > x0 && y1 > y0) {
    const ArtworkRect box{x0, y0, x1 - x0, y1 - y0};
    auto raster = std::make_shared<ArtworkRaster>();
    raster->dpi = artwork_raster_dpi(placements, box);
    // At least one pixel, so a very thin box still makes a raster. At 300 dots per inch, 100 mm
    // gives 1181.
    const auto pixels_of = [&](double mm) {
      return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(mm / kMmPerInch * raster->dpi)));
    };
    auto& out = raster->pixels;
    out.width = pixels_of(box.width);
    out.height = pixels_of(box.height);
    out.rgb.resize(std::size_t{out.width} * out.height * 3);
    for (std::size_t i = 0; i < out.rgb.size(); i += 3) std::copy(paper.begin(), paper.end(), out.rgb.begin() + i);
    // Edges are rounded, not widths, so two pieces that share an edge in millimetres meet at the
    // same pixel, without a gap or an overlap.
    const auto px = [&](double mm, double origin, double size, std::uint32_t count) {
      return static_cast<long>(std::lround((mm - origin) / size * count));
    };
    for (const auto& p : placements) {
      for (const auto& piece : p.pieces) {
        // Without a picture only the pieces are left out; the layer's wash below is still painted.
        if (!p.image) break;
        const long tx0 = std::max(0L, px(piece.target.x, box.x, box.width, out.width));
        const long ty0 = std::max(0L, px(piece.target.y, box.y, box.height, out.height));
        const long tx1 = std::min<long>(out.width, px(piece.target.x + piece.target.width, box.x, box.width, out.width));
        const long ty1 = std::min<long>(out.height, px(piece.target.y + piece.target.height, box.y, box.height, out.height));
        if (tx1 <= tx0 || ty1 <= ty0) continue;
        const auto src = [](double fraction, std::uint32_t size) {
          return static_cast<std::uint32_t>(std::clamp<long>(std::lround(fraction * size), 0, size));
        };
        const std::uint32_t sx0 = src(piece.source.x, p.image->width), sy0 = src(piece.source.y, p.image->height);
        const std::uint32_t sx1 = src(piece.source.x + piece.source.width, p.image->width);
        const std::uint32_t sy1 = src(piece.source.y + piece.source.height, p.image->height);
        if (sx1 <= sx0 || sy1 <= sy0) continue;
        // Cropping comes before resampling, so the filter cannot draw in pixels from outside the
        // part shown.
        pw::RgbaImage part = resized(cropped(*p.image, sx0, sy0, sx1, sy1), static_cast<std::uint32_t>(tx1 - tx0),
                                     static_cast<std::uint32_t>(ty1 - ty0));
        if (p.has_adjustments) adjust_artwork_pixels(part.rgba, p.brightness, p.contrast, p.saturation);
        // The blur setting is a fraction of the part's shorter side: 0.01 on a part 800 by 1200
        // pixels is a sigma of 8. It runs after resampling, so sigma is in raster pixels.
        if (p.blur > 0) blur_artwork_pixels(part, p.blur * std::min(part.width, part.height));
        for (std::uint32_t y = 0; y < part.height; ++y)
          for (std::uint32_t x = 0; x < part.width; ++x) {
            const auto* s = &part.rgba[(std::size_t{y} * part.width + x) * 4];
            // The pixel's own alpha times the layer's opacity. A paper value of 100 under an
            // opaque 200 at opacity 0.25 becomes 100 × 0.75 + 200 × 0.25 = 125.
            const double a = s[3] / 255.0 * p.opacity;
            if (!(a > 0)) continue;
            auto* t = &out.rgb[((std::size_t(ty0) + y) * out.width + std::size_t(tx0) + x) * 3];
            for (int c = 0; c < 3; ++c) t[c] = to_byte(t[c] * (1 - a) + s[c] * a);
          }
      }
      if (!p.overlay_kind) continue;
      // The fade is measured over the layer's reference area (the raster's box when it has none)
      // and painted over each rectangle the layer covers.
      const bool own_reference = p.overlay_reference.width > 0 && p.overlay_reference.height > 0;
      const ArtworkRect& area = own_reference ? p.overlay_reference : box;
      // The tiny minimum size keeps the divisions for u and v below defined.
      const ArtworkRect reference{area.x, area.y, std::max(area.width, 1e-9), std::max(area.height, 1e-9)};
      const bool has_inner = p.inner_area.width > 0 && p.inner_area.height > 0;
      // Half the longer side is the distance from the inner area at which the text-area nearness
      // falls to zero.
      const double radius = std::max(0.5 * std::max(reference.width, reference.height), 1e-6);
      const double feather = std::clamp(p.overlay_feather, 1e-6, 1.0);
      const double sx = box.width / out.width, sy = box.height / out.height;
      for (const auto& covered : p.overlay_rects) {
        // Rounded outwards, unlike the picture pieces, so a pixel the rectangle only partly covers
        // is washed too.
        const long fx0 = std::max(0L, static_cast<long>(std::floor((covered.x - box.x) / sx)));
        const long fy0 = std::max(0L, static_cast<long>(std::floor((covered.y - box.y) / sy)));
        const long fx1 =
            std::min<long>(out.width, static_cast<long>(std::ceil((covered.x + covered.width - box.x) / sx)));
        const long fy1 =
            std::min<long>(out.height, static_cast<long>(std::ceil((covered.y + covered.height - box.y) / sy)));
        for (long y = fy0; y < fy1; ++y)
          for (long x = fx0; x < fx1; ++x) {
            // The fade is taken at the pixel's centre, hence the half.
            const double mx = box.x + (x + 0.5) * sx, my = box.y + (y + 0.5) * sy;
            const double u = std::clamp((mx - reference.x) / reference.width, 0.0, 1.0);
            const double v = std::clamp((my - reference.y) / reference.height, 0.0, 1.0);
            double inner = 0.5;
            if (has_inner) {
              const ArtworkRect& a = p.inner_area;
              const double dx = std::max({a.x - mx, mx - (a.x + a.width), 0.0});
              const double dy = std::max({a.y - my, my - (a.y + a.height), 0.0});
              // Inside the inner area this is 0.5, which gives the full wash at any feather. With
              // a radius of 100 mm, a point 30 mm away gives 0.7 - 0.5 = 0.2, and feather 0.5
              // turns that into 0.2 / 0.5 + 0.5 = 0.9.
              inner = std::clamp(1 - std::max(dx, dy) / radius, 0.0, 1.0) - 0.5;
            }
            const double w =
                overlay_fade_amount(*p.overlay_kind, feather, u, v, inner) * p.overlay_alpha;
            if (!(w > 0)) continue;
            auto* t = &out.rgb[(std::size_t(y) * out.width + std::size_t(x)) * 3];
            for (int c = 0; c < 3; ++c) t[c] = to_byte(t[c] * (1 - w) + p.overlay_colour[c] * w);
          }
      }
    }
    // Turns y to count from the page's bottom edge: on a page 297 mm high, a box at y 10 with
    // height 50 is placed at 237.
    raster->place = {box.x, page_.height - box.y - box.height, box.width, box.height};
    result = std::move(raster);
  }
  rasters_.put(key, result, kRastersKept);
  return result;
}

// The wash is tested before the picture, so a layer with a colour answers without any image being
// read. A picture that is read stays in the shared cache.
bool ArtworkRenderer::has_spread_art(const domain::ArtworkPageRole& page) {
  for (const auto& layer : layers_) {
    if (layer.layout_type != std::optional<std::string>("facing-spread") || layer.layer_type == "border") continue;
    if (!domain::page_object_scope_applies(layer, page)) continue;
    if (layer.overlay && layer.overlay->colour && !model::utf::is_blank(*layer.overlay->colour)) return true;
    if (layer.image_asset_id && !model::utf::is_blank(*layer.image_asset_id)) {
      // The remainder is brought into 0..3 for negative rotations as well: -1 becomes 3.
      const int turns = static_cast<int>(((layer.rotation.value_or(0) % 4) + 4) % 4);
      if (load_artwork_image(*layer.image_asset_id, turns, layer.flip_horizontal.value_or(false),
                             layer.flip_vertical.value_or(false)))
        return true;
    }
  }
  return false;
}

}  // namespace sorvel::print
