// One page of a typeset PDF drawn as a PNG picture, with the page's text, for the live page
// preview of the writing room.
#pragma once

#include <cstdint>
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

// Draws page `page` (from 1; 0 counts as 1, past the end as the last page) at
// min(2, 1600 / longer side in points) pixels a point, on white.
// "The typeset pages could not be opened." for bytes that are no PDF, "The manuscript has no
// printable pages." for a PDF without pages, "Check the print trim size in Book settings." for a
// page of no size.
Result<PagePicture> draw_pdf_page(std::string_view pdf, std::uint32_t page);

}  // namespace sorvel::print
