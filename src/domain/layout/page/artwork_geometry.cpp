#include "src/domain/layout/page/artwork_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::domain {
namespace {

double finite_or(const std::optional<double>& value, double otherwise) {
  return value && std::isfinite(*value) ? *value : otherwise;
}

// One axis of a page: the span of [origin, origin + size) inside [low, high).
struct AxisPart {
  double start = 0, end = 0;
  bool empty() const { return !(end > start); }
};
AxisPart clip(double origin, double size, double low, double high) {
  return {std::max(origin, low), std::min(origin + size, high)};
}

ArtworkPart part_of(const ArtworkRect& r, AxisPart x, AxisPart y) {
  ArtworkPart part;
  part.visible = !x.empty() && !y.empty();
  if (!part.visible) return part;
  part.target = {x.start, y.start, x.end - x.start, y.end - y.start};
  part.source_x = (x.start - r.x) / r.width;
  part.source_y = (y.start - r.y) / r.height;
  part.source_width = (x.end - x.start) / r.width;
  part.source_height = (y.end - y.start) / r.height;
  return part;
}

}  // namespace

ArtworkFit artwork_fit_from_text(const std::optional<std::string_view>& fit) {
  if (fit == "contain") return ArtworkFit::contain;
  if (fit == "stretch") return ArtworkFit::stretch;
  if (fit == "custom") return ArtworkFit::custom;
  return ArtworkFit::cover;
}

ArtworkFit artwork_layer_fit(const model::PrintArtworkLayer& layer, bool page_has_bleed) {
  const ArtworkFit fit = artwork_fit_from_text(layer.fit);
  if (fit != ArtworkFit::contain || !page_has_bleed) return fit;
  const std::string anchor = layer.anchor.value_or("");
  const bool boxed = anchor == "trim-box" || anchor == "margin-box" || anchor == "custom-box";
  return boxed ? ArtworkFit::contain : ArtworkFit::cover;
}

ArtworkRect fit_artwork_rect(const ArtworkPlacement& p) {
  const ArtworkRect& box = p.box;
  double pw = p.picture_width, ph = p.picture_height;
  if (!(box.width > 0) || !(box.height > 0) || !(pw > 0) || !(ph > 0)) return {};
  if (p.fit == ArtworkFit::stretch) return box;
  if (p.quarter_turn) std::swap(pw, ph);
  const double sx = box.width / pw, sy = box.height / ph;
  double s = std::min(sx, sy);
  if (p.fit == ArtworkFit::cover) s = std::max(sx, sy);
  if (p.fit == ArtworkFit::custom && p.scale && std::isfinite(*p.scale)) s *= std::clamp(*p.scale, 0.05, 8.0);
  const double width = pw * s, height = ph * s;
  double ox = std::clamp(finite_or(p.position_x, 0.5), 0.0, 1.0) * (box.width - width);
  double oy = std::clamp(finite_or(p.position_y, 0.5), 0.0, 1.0) * (box.height - height);
  if (width >= box.width) ox = std::clamp(ox, box.width - width, 0.0);
  if (height >= box.height) oy = std::clamp(oy, box.height - height, 0.0);
  return {box.x + ox, box.y + oy, width, height};
}

VisibleArtwork visible_artwork_parts(double page_width, double page_height, const ArtworkPlacement& placement) {
  VisibleArtwork out;
  out.page_width = page_width;
  out.page_height = page_height;
  const ArtworkRect r = fit_artwork_rect(placement);
  out.fitted = r;
  if (!(r.width > 0) || !(r.height > 0) || !(page_width > 0) || !(page_height > 0)) return out;
  const AxisPart y = clip(r.y, r.height, 0, page_height);
  out.this_page = part_of(r, clip(r.x, r.width, 0, page_width), y);
  out.facing_page = part_of(r, clip(r.x, r.width, page_width, 2 * page_width), y);
  return out;
}

BorderPreset artwork_layout_type(const std::optional<std::string_view>& preset) {
  static constexpr std::pair<std::string_view, BorderPreset> words[] = {
      {"top", BorderPreset::top},
      {"bottom", BorderPreset::bottom},
      {"outer-edge", BorderPreset::outer_edge},
      {"inner-edge", BorderPreset::inner_edge},
      {"top-and-bottom", BorderPreset::top_and_bottom},
      {"corners", BorderPreset::corners},
      {"mirrored-facing", BorderPreset::mirrored_facing},
      {"separate-left-right", BorderPreset::separate_left_right},
  };
  if (preset)
    for (const auto& [word, value] : words)
      if (*preset == word) return value;
  return BorderPreset::all_sides;
}

std::vector<ArtworkRect> border_band_rects(BorderPreset preset, const ArtworkRect& box,
                                           std::optional<double> border_size, bool right_hand_page) {
  double ratio = 0.08;
  if (border_size) ratio = std::isfinite(*border_size) ? std::clamp(*border_size, 0.0, 0.5) : 0.0;
  const double X = box.x, Y = box.y, W = box.width, H = box.height;
  const double t = std::min(W, H) * ratio;
  if (!(W > 0) || !(H > 0) || !(t > 0)) return {};
  const ArtworkRect top{X, Y, W, t}, bottom{X, Y + H - t, W, t}, left{X, Y, t, H}, right{X + W - t, Y, t, H};
  switch (preset) {
    case BorderPreset::top: return {top};
    case BorderPreset::bottom: return {bottom};
    case BorderPreset::outer_edge: return {right_hand_page ? right : left};
    case BorderPreset::inner_edge: return {right_hand_page ? left : right};
    case BorderPreset::top_and_bottom: return {top, bottom};
    case BorderPreset::separate_left_right: return {left, right};
    case BorderPreset::corners: {
      const double c = std::min({t, W / 2, H / 2});
      return {{X, Y, c, c}, {X + W - c, Y, c, c}, {X, Y + H - c, c, c}, {X + W - c, Y + H - c, c, c}};
    }
    case BorderPreset::all_sides:
    case BorderPreset::mirrored_facing: break;
  }
  return {top, bottom, left, right};
}

}  // namespace sorvel::domain
