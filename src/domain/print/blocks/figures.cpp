/*
 * Sets a picture and its caption in the text column, measuring in millimetres and turning to
 * points only for the PDF writer. draw_figure settles the size, turns the page if needed, and only
 * then lowers the cursor past picture, gaps and caption. place_picture leaves the cursor alone, so
 * its caller must have made the room.
 */
#include "src/domain/print/blocks/figures.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/print/blocks/section_blocks.hpp"
#include "src/domain/print/checks/check_recording.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

Result<void> place_picture(PdfWriterContext& context, const std::string& asset_id, const PlacedPicture& picture,
                           float x, float bottom, float width, float height) {
  pw::ImagePlacement placement;
  placement.x_pt = x * pt_per_mm;
  placement.y_pt = bottom * pt_per_mm;
  // At 72 dpi a pixel counts as one point, so each scale is the wanted points over the pixels: 72
  // pt from 288 pixels gives 0.25.
  placement.dpi = 72;
  placement.scale_x = width * pt_per_mm / static_cast<float>(picture.width);
  placement.scale_y = height * pt_per_mm / static_cast<float>(picture.height);
  if (auto added = pw::add_image_to_layer(*context.document, context.layer, picture.image, placement); !added)
    return make_error("The picture could not be placed: " + added.error().display_text());
  record_picture(context, asset_id, width, height, picture.width, picture.height);
  return {};
}

Result<void> draw_figure(Composition& composition, const std::string& asset_id,
                         const std::optional<std::string>& caption, std::optional<float> width_pct) {
  auto found = composition.pictures.picture(asset_id);
  if (!found) return make_error(found.error());
  // Returning here drops the caption too and leaves the cursor unmoved.
  if (!found.value()) return {};
  const PlacedPicture& picture = **found;
  auto& context = *composition.context;
  float caption_size = context.base_size_pt() * 0.85f;
  bool has_caption = caption && !model::utf::is_blank(*caption);
  // Two lines are set aside whatever the caption's length.
  float caption_room = has_caption ? 2 * context.line_height(caption_size) : 0;
  float gap = em_mm(composition, 0.6f);

  // A missing, zero, negative or non-finite share means full width.
  float pct =
      width_pct && *width_pct > 0 && std::isfinite(*width_pct) ? std::min(*width_pct, 100.0f) : 100.0f;
  float width = context.content_width_mm() * pct / 100.0f;
  float height = width * static_cast<float>(picture.height) / static_cast<float>(picture.width);
  const float page_room =
      context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm - caption_room - 2 * gap;
  if (height > page_room) {
    // Width shrinks before height is overwritten, since the factor needs the old height: 100 by
    // 200 in a room of 150 becomes 75 by 150.
    width *= page_room / height;
    height = page_room;
  }
  if (!line_fits(context, height + caption_room + 2 * gap)) start_new_page(context);
  if (!at_page_top(context)) context.cursor_y_mm -= gap;
  float x = context.margin_left_mm + (context.content_width_mm() - width) * 0.5f;
  float bottom = context.cursor_y_mm - height;
  if (auto placed = place_picture(context, asset_id, picture, x, bottom, width, height); !placed) return placed;
  // Half the gap parts picture and caption; the other half follows below.
  context.cursor_y_mm = bottom - gap * 0.5f;
  if (has_caption) {
    draw_wrapped_aligned_text(context, *caption, caption_size, d::face_italic, {}, Alignment::centre);
  }
  context.cursor_y_mm -= gap * 0.5f;
  return {};
}

}  // namespace sorvel::print
