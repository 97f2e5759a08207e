// The page-design items of one page: pictures stretched to their boxes and text frames, drawn
// in two passes, beneath the body text when the page opens and in front of it when the page
// is finished.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pdfwriter/pdf_images.hpp"
#include "src/domain/layout/drawing/layout_canvas.hpp"
#include "src/domain/layout/frames/text_frame.hpp"

namespace sorvel::domain {

// A picture placed on the page; box in fractions of the page, y from the top.
struct PlacedPicture {
  pdfwriter::PdfImage image;
  float x = 0, y = 0, width = 0, height = 0;
  bool behind = false;
};

struct PageDecoration {
  std::vector<PlacedPicture> pictures;
  std::vector<PageTextFrame> frames;  // frames of layer "behind" go beneath the text
  bool has_decorative_entries = false;
  // Per page, reset by the composition stage when it opens the next one.
  bool behind_drawn = false;
  std::optional<std::size_t> decorative_position;  // operation count of the layer after the behind pass
};

// The behind pass runs at most once per page; it records where items of the back layer go.
void draw_page_decoration_layer(LayoutCanvas& canvas, const TextMeasurer& measurer, PageDecoration& page,
                                float page_width, float page_height, std::uint32_t page_number, bool behind,
                                FrameOverflows& overflows);

}  // namespace sorvel::domain
