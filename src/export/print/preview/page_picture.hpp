// One page of a typeset PDF drawn as a PNG picture, with the page's text, for the live page
// preview of the writing room.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::print {

struct PagePicture {
  std::uint32_t page_count = 0;
  std::uint32_t page = 0;  // the page drawn, from 1
  double width_pt = 0;
  double height_pt = 0;
  std::uint32_t width_px = 0;
  std::uint32_t height_px = 0;
  std::string png;
  std::string text;
};

// A page's size in points as the renderer sees it (its visible box, turned by its rotation).
struct PageSize {
  double width_pt = 0;
  double height_pt = 0;
};

// The size of every page, in order; "The typeset pages could not be opened." for bytes that are
// no PDF.
Result<std::vector<PageSize>> pdf_page_sizes(std::string_view pdf);

// The PDF as a screen shows it: an sRGB output intent blanked out in place (every offset holds),
// which the renderer would otherwise make a display profile of again for every page it reads.
// Bytes without one are returned as they are.
std::string without_srgb_output_intent(std::string_view pdf);

// Draws page `page` (from 1; 0 counts as 1, past the end as the last page) at
// min(2, 1600 / longer side in points) pixels a point, on white.
// "The typeset pages could not be opened." for bytes that are no PDF, "The manuscript has no
// printable pages." for a PDF without pages, "Check the print trim size in Book settings." for a
// page of no size.
Result<PagePicture> draw_pdf_page(std::string_view pdf, std::uint32_t page);

// The inked part of one page drawn on a transparent ground: pixels left..right, top..bottom of
// the page drawn at `scale` pixels a point, as a PNG of straight-alpha RGBA.
struct PageCrop {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  double scale = 1;
  std::string png;
};

// The first `limit` pages each drawn at min(1800 / longer side, 2.5) pixels a point and cut to
// their ink; none for a page of no size or without ink. "Cannot display printed passage" for
// bytes the renderer cannot read; "Print update superseded" when `cancel` is set before a page.
Result<std::vector<std::optional<PageCrop>>> crop_pdf_pages(std::string_view pdf, std::size_t limit,
                                                            const std::atomic<bool>* cancel);

}  // namespace sorvel::print
