// The writer's one wrap region: opened by a wrapped picture, kept by the paragraphs that flow
// beside it, closed by any other block, by a page turn and at the end of a section.
#pragma once

#include <cstddef>
#include <optional>

#include "model/story/story.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The side a picture wraps on: only for "left", "center" or "right" with a width share below
// 100 % that comes to at most 50 % once raised to 10 % and rounded; else the picture is a block.
std::optional<WrapSide> image_wrap_side(const model::ImageNode& image);

// Open, and on the current page (a region left on an earlier page holds nothing back).
bool wrap_region_open(const PdfWriterContext& context);
// Lowers the cursor to the clear line when it stands above it, and closes the region.
void close_wrap_region(PdfWriterContext& context);

// The measure of a line beside the region: the room between the region and the column's edge
// on the text's side for a side region, the wider room beside a centred one.
float wrap_width_beside_region(const PdfWriterContext& context, const TextWrapRegion& region);

struct LinesBesideRegion {
  std::size_t above = 0;   // lines from the cursor that start above the region's top
  std::size_t beside = 0;  // the lines after those that stand beside it
};
LinesBesideRegion lines_beside_region(const TextWrapRegion& region, float cursor, float line_advance);

}  // namespace sorvel::print
