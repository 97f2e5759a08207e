#include "src/domain/style/artwork.hpp"

#include <algorithm>
#include <cmath>

#include "json/utf8/digit_values.hpp"
#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace {

double bound(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

bool contains(const std::optional<std::vector<std::string>>& list, const std::optional<std::string>& id) {
  return list && id && std::find(list->begin(), list->end(), *id) != list->end();
}

bool any_listed(const model::PrintArtworkScope& s) {
  return (s.chapter_ids && !s.chapter_ids->empty()) || (s.section_ids && !s.section_ids->empty());
}

}  // namespace

bool page_object_target_lists_match(const model::PrintArtworkScope& s, const ArtworkPageRole& p) {
  return contains(s.chapter_ids, p.chapter_id) || contains(s.chapter_ids, p.section_id) ||
         contains(s.section_ids, p.chapter_id) || contains(s.section_ids, p.section_id);
}

std::string double_each_char(std::string_view text) {
  std::string out;
  out.reserve(2 * text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    model::utf::next(text, i);
    out += text.substr(start, i - start);
    out += text.substr(start, i - start);
  }
  return out;
}

Rgb colour_bytes(Colour colour) {
  const auto byte = [](float c) { return static_cast<std::uint8_t>(std::lround(bound(c * 255.0f, 0, 255))); };
  return Rgb{byte(colour.r), byte(colour.g), byte(colour.b)};
}

std::optional<Colour> read_colour_text(std::string_view text) {
  text = model::utf::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::string digits;
  if (text.size() == 3) {
    digits = double_each_char(text);
  } else if (text.size() == 6) {
    digits = std::string(text);
  } else {
    return std::nullopt;
  }
  float channels[3];
  for (int i = 0; i < 3; ++i) {
    int hi = json::hex_digit(digits[2 * i]);
    int lo = json::hex_digit(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Colour{channels[0], channels[1], channels[2]};
}

bool page_object_scope_applies(const model::PrintArtworkLayer& layer, const ArtworkPageRole& page) {
  if (page.blank_page && !layer.apply_to_blank_pages.value_or(false)) return false;
  const model::PrintArtworkScope& s = layer.scope;
  if (s.excluded_page_roles && page.role && contains(s.excluded_page_roles, page.role)) return false;
  if (s.excluded_section_ids && !s.excluded_section_ids->empty() &&
      (contains(s.excluded_section_ids, page.chapter_id) ||
       contains(s.excluded_section_ids, page.section_id))) {
    return false;
  }
  const std::string& m = s.mode;
  if (m == "entire-print-edition") return true;
  if (m == "front-matter") return page.in_front_matter;
  if (m == "back-matter") return page.in_back_matter;
  if (m == "body-pages") return page.in_body;
  if (m == "right-pages") return page.right_page;
  if (m == "left-pages") return !page.right_page;
  if (m == "chapter-opening") {
    if (!page.current_page || !page.chapter_id) return false;
    return !any_listed(s) || page_object_target_lists_match(s, page);
  }
  if (m == "current-page" || m == "current-spread")
    return page.current_page && page_object_target_lists_match(s, page);
  if (m == "selected-chapters" || m == "chapter") return page_object_target_lists_match(s, page);
  return false;
}

double artwork_opacity(const std::optional<double>& v) { return finite(v) ? bound(*v, 0, 1) : 1; }

int artwork_quarter_turns(const std::optional<std::int64_t>& rotation) {
  return rotation ? static_cast<int>(static_cast<std::uint64_t>(*rotation) & 3u) : 0;
}

Rect artwork_box(const model::PrintArtworkLayer& layer, const PageFrame& frame, bool across_spread) {
  const std::string anchor = layer.anchor.value_or("");
  if (anchor == "trim-box") return frame.trim;
  if (anchor == "margin-box") return frame.margin;
  if (anchor == "custom-box" && !across_spread && layer.custom_frame) {
    const model::PrintArtworkRect& c = *layer.custom_frame;
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.width) && std::isfinite(c.height) &&
        c.width > 0 && c.height > 0) {
      const Rect& p = frame.page;
      return Rect{p.x + c.x * p.width, p.y + c.y * p.height, c.width * p.width, c.height * p.height};
    }
  }
  return frame.page;
}

bool artwork_mirrored(const model::PrintArtworkLayer& layer, bool right_hand) {
  const bool facing =
      !right_hand && (layer.mirror_on_facing_pages.value_or(false) ||
                      (layer.layer_type == "border" && layer.border_preset == "mirrored-facing"));
  return layer.flip_horizontal.value_or(false) != facing;
}

int print_artwork_fade_type_code(const std::optional<std::string>& fade_type) {
  if (!fade_type) return 0;
  const std::string& fade = *fade_type;
  if (fade == "top") return 1;
  if (fade == "bottom") return 2;
  if (fade == "edges") return 3;
  if (fade == "center" || fade == "centre") return 4;
  if (fade == "text-area") return 5;
  return 0;
}

double overlay_strength(const model::PrintArtworkOverlay& overlay, double u, double v, const Rect& box,
                        const Rect& text_area) {
  return overlay_strength(print_artwork_fade_type_code(overlay.fade_type), overlay.feather.value_or(0), u, v, box,
                          text_area);
}

double overlay_strength(int fade, double feather, double u, double v, const Rect& box, const Rect& text_area) {
  const double m = std::max(std::abs(u - 0.5), std::abs(v - 0.5));
  double t;
  if (fade == 1) {
    t = 1 - v;
  } else if (fade == 2) {
    t = v;
  } else if (fade == 3) {
    t = 2 * m;
  } else if (fade == 4) {
    t = 1 - 2 * m;
  } else if (fade == 5) {
    if (!(text_area.width > 0 && text_area.height > 0)) return 1;
    const double px = box.x + u * box.width;
    const double py = box.y + v * box.height;
    const double dx = std::max({text_area.x - px, px - (text_area.x + text_area.width), 0.0});
    const double dy = std::max({text_area.y - py, py - (text_area.y + text_area.height), 0.0});
    const double half = std::max(std::max(box.width, box.height) / 2, 0.000001);
    t = bound(1 - std::max(dx, dy) / half, 0, 1);
  } else {
    return 1;
  }
  const double f = bound(feather, 0.000001, 1);
  return bound((t - 0.5) / f + 0.5, 0, 1);
}

std::optional<double> overlay_alpha(const model::PrintArtworkOverlay& overlay, double strength,
                                    double layer_opacity) {
  if (!overlay.colour || !read_colour_text(*overlay.colour)) return std::nullopt;
  const double opacity = finite(overlay.opacity) ? bound(*overlay.opacity, 0, 1) : 1;
  return strength * opacity * layer_opacity;
}

Rgb blend_overlay(Rgb point, Rgb colour, double alpha) {
  auto mix = [alpha](std::uint8_t p, std::uint8_t c) {
    return static_cast<std::uint8_t>(bound(std::round(p * (1 - alpha) + c * alpha), 0, 255));
  };
  return Rgb{mix(point.r, colour.r), mix(point.g, colour.g), mix(point.b, colour.b)};
}

}  // namespace sorvel::domain
