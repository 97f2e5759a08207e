/*
 * Turns the author's heading layout JSON into six placements, one per row of kElements and in that
 * order, whatever the JSON holds. Each value is read on its own: a usable one is clamped, an
 * unusable one gives way to the row's default. Positions are settled before sizes, because the
 * room left for a size depends on them.
 */
#include "model/style/heading_element_layout.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sorvel::model {

namespace {

struct Defaults {
  const char* name;
  float x, y, width, height_em, font_size_pt;  // font size 0: the element carries no text
};

constexpr Defaults kElements[] = {
    {"image", 25, 0, 50, 4, 0},        {"number", 0, 5, 100, 1.5f, 10.2f},  {"pov", 0, 6.5f, 100, 2, 16},
    {"title", 0, 8.5f, 100, 2.5f, 22}, {"subtitle", 0, 11, 100, 2, 16},     {"ornament", 35, 13.5f, 30, 2, 0},
};

// A finite JSON number of any kind; anything else counts as absent.
std::optional<float> number(const json::Value* element, std::string_view key) {
  const json::Value* v = element ? element->find(key) : nullptr;
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const double d = v->as_double();
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<float>(d);
}

}  // namespace

std::vector<HeadingElementPlacement> read_heading_element_layouts(const json::Value& layout, float height_em) {
  const float H = height_em;
  const json::Value* elements = layout.is_object() ? layout.find("elements") : nullptr;
  if (elements && !elements->is_object()) elements = nullptr;
  std::vector<HeadingElementPlacement> out;
  for (std::size_t i = 0; i < std::size(kElements); ++i) {
    const Defaults& d = kElements[i];
    const json::Value* e = elements ? elements->find(d.name) : nullptr;
    if (e && !e->is_object()) e = nullptr;
    HeadingElementPlacement l;
    l.name = d.name;
    l.x = number(e, "x") ? std::clamp(*number(e, "x"), 0.0f, 99.0f) : d.x;
    // Keeps a quarter em free below the top edge, the smallest height accepted further down. In a
    // box 6 em high the title's default y of 8.5 becomes 5.75, and its default height then shrinks
    // from 2.5 to 0.25.
    l.y = number(e, "y") ? std::clamp(*number(e, "y"), 0.0f, H - 0.25f) : std::min(d.y, H - 0.25f);
    if (const json::Value* align = e ? e->find("align") : nullptr;
        align && align->is_string() && (align->as_string() == "left" || align->as_string() == "right"))
      l.align = align->as_string();
    // x is at most 99, so the upper bound is at least 1 and the clamp's range stays valid. With x
    // at 80, the image's default width of 50 becomes 20.
    l.width = number(e, "width") ? std::clamp(*number(e, "width"), 1.0f, 100.0f - l.x) : std::min(d.width, 100.0f - l.x);
    l.height_em = number(e, "heightEm") ? std::clamp(*number(e, "heightEm"), 0.25f, H - l.y)
                                        : std::min(d.height_em, H - l.y);
    // The image and the ornament have 0 here, so a `fontSizePt` given for them is ignored.
    l.has_font_size = d.font_size_pt > 0;
    if (l.has_font_size)
      l.font_size_pt = number(e, "fontSizePt") ? std::clamp(*number(e, "fontSizePt"), 6.0f, 144.0f) : d.font_size_pt;
    const json::Value* hidden = e ? e->find("hidden") : nullptr;
    l.hidden = hidden && hidden->is_bool() && hidden->as_bool();
    // Without a layer of its own an element takes its row index: the image 0, the ornament 5.
    l.layer = number(e, "layer") ? std::clamp(*number(e, "layer"), 0.0f, 20.0f) : static_cast<float>(i);
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace sorvel::model
