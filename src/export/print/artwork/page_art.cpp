/*
 * Turns a finished raster into a PDF image object and puts it beneath a page's existing content.
 * The image is appended to the layer like any other drawing and its operations are then rotated to
 * the front of the list, so drawing can happen after the content is written.
 */
#include "src/export/print/artwork/page_art.hpp"

#include <algorithm>
#include <cmath>

#include "src/export/print/checks/check_recording.hpp"

namespace sorvel::print {

namespace pw = sorvel::pdfwriter;

std::optional<PreparedArtwork> prepare_artwork(std::shared_ptr<const ArtworkRaster> raster) {
  if (!raster) return std::nullopt;
  auto object = pw::image_xobject_from_image(raster->pixels);
  if (!object) return std::nullopt;
  PreparedArtwork art;
  art.image = std::move(*object);
  art.dpi = raster->dpi;
  art.place = raster->place;
  // Without a resolution the own size stays zero, and draw_page_artwork then draws nothing.
  if (raster->dpi > 0) {
    art.own_width_mm = raster->pixels.width / raster->dpi * 25.4;
    art.own_height_mm = raster->pixels.height / raster->dpi * 25.4;
  }
  return art;
}

void draw_page_artwork(PdfWriterContext& context) {
  // Taken before the plate test below, so that a plate page uses it up too.
  std::shared_ptr<const PageArtPair> pair = std::move(context.next_page_art);
  context.next_page_art.reset();
  if (!pair) pair = context.page_art;
  // A map plate's pages, its empty back included, are the plate's alone.
  if (!pair || context.plate_page) return;
  const std::optional<PreparedArtwork>& chosen = context.page_count % 2 == 1 ? pair->odd : pair->even;
  if (!chosen || !chosen->image.data) return;
  const PreparedArtwork& image = *chosen;
  // Only a picture with a size of its own, placed at a size, is drawn.
  if (!(image.own_width_mm > 0) || !(image.own_height_mm > 0)) return;
  pw::ImagePlacement placement;
  placement.x_pt = image.place.x * pt_per_mm;
  placement.y_pt = image.place.y * pt_per_mm;
  placement.dpi = image.dpi;
  // Stretches away the rounding to whole pixels: 1181 pixels at 300 are 99.99 mm, scaled slightly
  // up to fill a 100 mm place.
  placement.scale_x = image.place.width / image.own_width_mm;
  placement.scale_y = image.place.height / image.own_height_mm;
  if (!(placement.scale_x > 0) || !(placement.scale_y > 0) || !std::isfinite(placement.scale_x) ||
      !std::isfinite(placement.scale_y))
    return;
  context.page_has_art = true;
  const std::size_t before = context.current_layer().operation_count();
  if (!pw::add_image_to_layer(*context.document, context.layer_ref(), image.image, placement)) return;
  move_operations_to_back(context, before);
  // Artwork that reaches the page's edge is printed into the bleed.
  const auto& r = image.place;
  const bool to_edge = r.x <= 0 || r.y <= 0 || r.x + r.width >= context.page_width_mm ||
                       r.y + r.height >= context.page_height_mm;
  if (to_edge) record_page_in_bleed(context);
}

// Both groups keep their inner order: with from = 3, a b c d e becomes d e a b c. If nothing was
// added, the list is left alone.
void move_operations_to_back(PdfWriterContext& context, std::size_t from) {
  auto& operations = context.current_layer().operations;
  if (from >= operations.size()) return;
  std::rotate(operations.begin(), operations.begin() + static_cast<std::ptrdiff_t>(from), operations.end());
}

}  // namespace sorvel::print
