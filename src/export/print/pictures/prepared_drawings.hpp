// The SVG drawings of one print or print-risk run, each prepared once: its size, its placed size
// and its pixels are all read from the one preparation, since the renderer's parse of a large
// drawing costs seconds. Nothing is kept once the run closes. Runs open at the same time share
// what they prepared, which depends on nothing but the file's bytes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "json/result.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"

namespace sorvel::print {

// Keeps the drawings prepared while it lives; runs nest, and the last to close lets them go.
class DrawingPreparationRun {
 public:
  DrawingPreparationRun();
  ~DrawingPreparationRun();
  DrawingPreparationRun(const DrawingPreparationRun&) = delete;
  DrawingPreparationRun& operator=(const DrawingPreparationRun&) = delete;
};

struct PreparedDrawing {
  Result<domain::PreparedSvg> prepared;
  // Held while the drawing is drawn: the renderer's handle is not to be drawn from two threads
  // at once.
  std::shared_ptr<std::mutex> drawing;
};

using PrepareDrawing = std::function<Result<domain::PreparedSvg>(std::string_view)>;

// The drawing of `bytes` as `prepare` makes it: made once while a run is open (two threads asking
// at once wait for the one preparation), made afresh each time outside a run.
PreparedDrawing prepared_drawing(std::string_view bytes, const PrepareDrawing& prepare);

}  // namespace sorvel::print
