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
// The style sheets' cascade the renderer runs while it loads the drawing: at most 10,000,000
// selector and element pairs and 1,000,000 bytes of sheets, else "imageTooLarge".
Result<void> check_style_load_cost(const pugi::xml_node& root);

// Whether a pattern the drawing paints with takes its tile through a chain of more than 64
// patterns, each naming the next: such a drawing is refused for its depth, whatever its tiles cost.
bool has_pattern_chain_past_limit(const pugi::xml_node& root);

Result<void> check_render_cost(const pugi::xml_node& root, double canvas_width, double canvas_height,
                               std::uint64_t memory, double scale = 1.0);

}  // namespace sorvel::domain
