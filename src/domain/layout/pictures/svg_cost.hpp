// The drawing budget of an SVG picture, priced over our own parse of the text the renderer is
// given, before any pixel is drawn: every path that draws an SVG passes it.
#pragma once

#include <cstdint>

#include "json/result.hpp"

namespace pugi {
class xml_node;
}

namespace sorvel::domain {

// At most 100,000 nodes visited, 256,000,000 of pixel work and 256,000,000 bytes of canvas, layer
// and pattern memory (starting from `memory`), else "imageTooLarge"; layers are priced at their
// own bounding box and again at the canvas size, where the renderer makes them. A drawing without
// a viewBox is drawn at `scale` times its own units.
Result<void> check_render_cost(const pugi::xml_node& root, double canvas_width, double canvas_height,
                               std::uint64_t memory, double scale = 1.0);

}  // namespace sorvel::domain
