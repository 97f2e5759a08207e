/*
 * Draws the pictures and text frames that belong to one of a page's two passes, pictures first, so
 * frames of the same pass lie over them. The back pass sets a flag in the page record before
 * drawing, which turns a repeated call into a no-op; the front pass has no such guard.
 */
#include "src/domain/layout/drawing/page_decoration.hpp"

#include "src/domain/layout/drawing/plan_drawing.hpp"

namespace sorvel::domain {

namespace pw = pdfwriter;

void draw_page_decoration_layer(LayoutCanvas& canvas, const TextMeasurer& measurer, PageDecoration& page,
                                float page_width, float page_height, std::uint32_t page_number, bool behind,
                                FrameOverflows& overflows) {
  if (behind) {
    if (page.behind_drawn) return;
    page.behind_drawn = true;
  }
  for (const PlacedPicture& picture : page.pictures) {
    if (picture.behind != behind || !picture.image.data) continue;
    const double box_w = pw::mm_to_pt(picture.width * page_width);
    const double box_h = pw::mm_to_pt(picture.height * page_height);
    // Pixels become points at 300 per inch: 600 pixels are 144 pt, so a 72 pt box gives a scale of
    // 0.5.
    const double natural_w = picture.image.width() / 300.0 * 72.0;
    const double natural_h = picture.image.height() / 300.0 * 72.0;
    if (!(box_w > 0) || !(box_h > 0) || !(natural_w > 0) || !(natural_h > 0)) continue;
    const double x = pw::mm_to_pt(picture.x * page_width);
    // The box's top is measured downwards, PDF's y upwards: on a 200 mm page, y 0.25 and height
    // 0.25 put the bottom edge at 100 mm.
    const double y = pw::mm_to_pt(page_height - picture.y * page_height - picture.height * page_height);
    (void)pw::add_image_to_layer(canvas.fonts.document(), canvas.layer, picture.image,
                                 {x, y, box_w / natural_w, box_h / natural_h, 300});
  }
  for (const PageTextFrame& frame : page.frames) {
    if ((frame.layer == "behind") != behind) continue;
    draw_page_text_frame(canvas, measurer, frame, page_width, page_height, page_number, overflows);
  }
  if (behind && page.has_decorative_entries) {
    if (const pw::PdfLayer* layer = canvas.layer_record())
      page.decorative_position = layer->operation_count();
  }
}

}  // namespace sorvel::domain
