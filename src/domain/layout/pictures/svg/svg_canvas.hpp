// The canvas an SVG is drawn on, and the drawing's price there: the size limits and the render
// budget that every path drawing an SVG passes (the World reader, print, opener and ornament art,
// an imported EPUB's cover).
#pragma once

#include "json/result.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"

namespace sorvel::domain {

// `scale` times the size the drawing gives itself; with `fit`, made smaller until it keeps within
// the pictures' side and pixel limits rather than refused.
struct SvgCanvas {
  double scale = 1.0;
  bool fit = false;
};

// The prepared drawing sized for its canvas, or "imageTooLarge" when the canvas is past the
// limits or the drawing past its budget there. A canvas that may be fitted is drawn smaller, down
// to the drawing's own size, before a drawing too costly for it is refused.
Result<void> fit_svg_canvas(PreparedSvg& prepared, SvgCanvas canvas = {});

// How a drawing that is carried as a drawing (a reading system draws it) stands against the
// budget, at its own size, or at 2048 pixels on its longer side if it is larger. One with a view
// box is priced at no less than the view box's own size, nor less than 512 pixels on its longer
// side, however small it says it is: a reading system shows it at a share of its page. One our
// renderer cannot load or size is `unjudged`: its cost is unknown, and another renderer may draw it.
// One refused for a pattern chain past the limit is `too_deep`.
enum class SvgDrawingCost { within, too_costly, too_deep, unjudged };
SvgDrawingCost svg_drawing_cost(std::string_view document);

}  // namespace sorvel::domain
