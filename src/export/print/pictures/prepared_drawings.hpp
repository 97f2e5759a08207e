// The SVG drawings of one print or print-risk run, each prepared once while there is room to keep
// it: its size, its placed size and its pixels are all read from the one preparation, since the
// renderer's parse of a large drawing costs seconds. Nothing is kept once the run closes. Runs open
// at the same time share what they prepared, which depends on nothing but the file's bytes, and
// what they keep together is bounded whatever the book, so that runs that overlap without end hold
// no more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "json/result.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"

namespace sorvel::print {

// What the drawings kept hold at most, as their text, the renderer's tree of it and the decoded
// pictures they embed: the least recently asked for are let go past it, so that a book of many
// drawings prints in memory that does not grow with them.
inline constexpr std::uint64_t kKeptDrawingMemory = std::uint64_t{160} << 20;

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

// A prepared drawing's size at 96 dpi, as the renderer reads it, and the scale it is drawn at.
struct DrawingSize {
  double width = 0;
  double height = 0;
  double scale = 1.0;
  // What preparing it holds, for a drawing too large to be kept and so prepared again wherever it
  // is drawn; nothing for one that is kept.
  std::uint64_t unkept_memory = 0;
  // What it holds, kept or prepared again.
  std::uint64_t memory = 0;
};

using PrepareDrawing = std::function<Result<domain::PreparedSvg>(std::string_view)>;

// The drawing of `bytes` as `prepare` makes it: made once while a run is open and has room for it
// (two threads asking at once wait for the one preparation), made afresh each time outside a run.
PreparedDrawing prepared_drawing(std::string_view bytes, const PrepareDrawing& prepare);
// The size of that drawing, kept for the run even once the drawing is let go.
Result<DrawingSize> prepared_drawing_size(std::string_view bytes, const PrepareDrawing& prepare);

}  // namespace sorvel::print
