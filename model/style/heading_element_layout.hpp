// Where each part of a chapter heading sits in the author's heading grid (the style's
// `chapterHeadingLayout`): picture, number, point of view, title, subtitle and ornament, each
// with defaults for what is missing and held inside the heading box. x and width are percent of
// the text width, y and heights em of the box, font sizes points. The style's stored heading
// layout is made of these (read_heading_element_height_em).
#pragma once

#include <string>
#include <vector>

#include "json/value.hpp"

namespace sorvel::model {

struct HeadingElementPlacement {
  std::string name;
  std::string align = "center";  // "left", "right" or "center"
  bool has_font_size = false;
  float font_size_pt = 0;
  float x = 0;
  float y = 0;
  float width = 0;
  float height_em = 0;
  float layer = 0;
  bool hidden = false;
  bool operator==(const HeadingElementPlacement&) const = default;
};

// One entry per element, in the order image, number, pov, title, subtitle, ornament; the
// elements are read from the layout's "elements" object. `height_em` is the heading box's height.
std::vector<HeadingElementPlacement> read_heading_element_layouts(const json::Value& layout, float height_em);

}  // namespace sorvel::model
