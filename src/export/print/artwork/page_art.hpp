// The artwork images a page is drawn over: a pair prepared for a section's pages (one for
// right-hand, odd pages, one for left-hand, even pages), and a pair for one page alone that
// the next page drawn takes in its place.
#pragma once

#include <memory>
#include <optional>

#include "src/export/print/artwork/artwork_raster.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// A raster made into a PDF image object once, which every page that draws it shares.
struct PreparedArtwork {
  pdfwriter::PdfImage image;
  double dpi = 0;
  double own_width_mm = 0;   // the picture at its own resolution
  double own_height_mm = 0;
  ArtworkRect place;  // where it is placed on the page, y from the page's bottom edge
};

// Its own size follows the raster's pixels and resolution; none for no raster, or one without
// pixels.
std::optional<PreparedArtwork> prepare_artwork(std::shared_ptr<const ArtworkRaster> raster);

struct PageArtPair {
  std::optional<PreparedArtwork> odd;
  std::optional<PreparedArtwork> even;
};


// Draws the current page's artwork under everything already on the page: the one-page pair
// when there is one (and it is used up), else the section's pair; the image for the page's
// parity; nothing on a map plate's pages (the one-page pair is still used up). A page whose
// artwork reaches its edge is told to the print-risk check as a bleed page.
void draw_page_artwork(PdfWriterContext& context);

// Puts the operations added to the page's layer since `from` before all the others, so that
// they are drawn first, under the page's content.
void move_operations_to_back(PdfWriterContext& context, std::size_t from);

}  // namespace sorvel::print
