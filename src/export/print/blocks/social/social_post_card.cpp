/*
 * Draws a social post as a rounded card centred in the text column, split over several pages when
 * it does not fit on one. The post is first turned into a flat list of items with heights in mm,
 * and keep groups decide where that list may be cut. Each slice then gets its own box, drawn
 * before the items on it so that it lies behind them. The drawing steps share the context's
 * cursor, which runs down the page as y falls, and each item must leave it exactly its own height
 * lower, because the box was sized from those heights.
 */
#include "src/export/print/blocks/social/social_post_card.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/export/print/blocks/cards/card_shapes.hpp"
#include "src/export/print/blocks/cards/styled_block_drawing.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/blocks/social/social_post_pages.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/pictures/reworked_picture.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

// The lowest y in mm that the card may reach, with the room reserved for notes kept clear above
// the bottom margin.
float bottom_limit(const PdfWriterContext& context) {
  return context.margin_bottom_mm + context.note_reserve_mm;
}

// The mode decides what is painted: the card's box is filled and stroked, the avatar ring is
// stroked only.
void fill_polygon(PdfWriterContext& context, const std::vector<pw::PdfPoint>& outline, pw::PaintMode mode) {
  pw::layer_add_polygon(context.current_layer(), {outline}, mode, pw::WindingRule::non_zero);
}

// The state of one card while its slices are drawn. It refers to the context and the item list
// without owning them, so both must outlive it, and the picture heights must be final before the
// first slice is drawn.
struct CardDrawing {
  PdfWriterContext& context;
  const SocialPostItems& card;
  float size = 0;
  float box_x = 0;
  pw::RgbColor fill{}, text{}, accent{}, outline{}, avatar{};
  Composition* composition = nullptr;
  // Empty when the post names no picture asset; the picture is then made directly instead of
  // through `reworked`.
  std::string asset_id{};
  std::optional<PlacedPicture> picture{};  // made once, placed where the picture item falls

  // Paints the box downwards from the cursor without moving it. The padding is added above and
  // below the items, so items of 50 mm with a pad of 4 give a box of 58 mm with corners of 2 mm.
  void draw_box(float items_height) {
    const float height = items_height + 2 * card.pad;
    const float corner = 0.5f * card.pad;
    auto& layer = context.current_layer();
    pw::layer_add_operation(layer, "w", {pw::PdfObject(0.5)});
    pw::layer_set_color(layer, pw::PaintTarget::fill, fill);
    pw::layer_set_color(layer, pw::PaintTarget::outline, outline);
    fill_polygon(context,
                 rounded_rect_outline(box_x, context.cursor_y_mm - height, card.width, height,
                                      {corner, corner, corner, corner}),
                 pw::PaintMode::fill_and_stroke);
  }

  // Sets the avatar ring with its initials, the name above the handle, and the right-hand lines
  // flush with the inner right edge. With a pad of 4 the ring is 8 mm across and the names start
  // 10 mm from x0, which leaves 2 mm between them.
  void draw_header_row(const SocialPostItem& row, float x0) {
    const float top = context.cursor_y_mm;
    const float pad = card.pad;
    auto& layer = context.current_layer();
    pw::layer_add_operation(layer, "w", {pw::PdfObject(0.6)});
    pw::layer_set_color(layer, pw::PaintTarget::outline, avatar);
    // A square of side 2 * pad with corners of radius pad is a circle.
    fill_polygon(context, rounded_rect_outline(x0, top - 2 * pad, 2 * pad, 2 * pad, {pad, pad, pad, pad}),
                 pw::PaintMode::stroke);
    // Each text on its own baseline: the cursor is put on it, and the row's height ends the row.
    const auto text_at = [&](const std::string& text, float size_pt, std::uint8_t face, float x, float baseline) {
      context.cursor_y_mm = baseline;
      draw_text_at(context, text, size_pt, face, x);
    };
    const std::string initials = social_initials(row.display_name);
    const float initials_width = measure_text_width(context, {}, initials, d::face_bold, 0.65f * size);
    text_at(initials, 0.65f * size, d::face_bold, x0 + pad - initials_width / 2, top - 0.62f * 2 * pad);
    const float name_line = context.line_height(0.8f * size);
    const float name_x = x0 + 2.5f * pad;
    text_at(row.display_name, 0.8f * size, d::face_bold, name_x, top - 0.72f * name_line);
    text_at(row.handle, 0.65f * size, d::face_regular, name_x, top - 0.72f * name_line - name_line);
    const float stamp_line = context.line_height(0.6f * size);
    float baseline = top - 0.72f * stamp_line;
    for (const auto& line : row.right_lines) {
      const float width = measure_text_width(context, {}, line, d::face_regular, 0.6f * size);
      text_at(line, 0.6f * size, d::face_regular, x0 + card.inner_width - width, baseline);
      baseline -= stamp_line;
    }
    // Counted from the saved top, since each text above left the cursor on its own baseline.
    context.cursor_y_mm = top - row.height;
  }

  // The baseline lies 0.72 of the line's height below its top. Without a measurer in the context,
  // widths come from the character count estimate.
  void draw_text_line(const SocialPostItem& line, float x0) {
    const float top = context.cursor_y_mm;
    context.cursor_y_mm -= 0.72f * line.height;
    d::CharacterCountMeasurer estimate;
    const d::TextMeasurer& measurer = context.measurer ? *context.measurer : estimate;
    set_span_line(context, measurer, line.spans, {0, 1, card.inner_width, x0, line.size_pt, false, false}, {},
                  context.cursor_y_mm, nullptr, false);
    context.cursor_y_mm = top - line.height;
  }

  // Fits the picture into the item's height at the variant's ratio of height to width. With a
  // ratio of 1.25 and an inner width of 80, a height of 50 gives a picture 40 wide and 50 high,
  // centred across the card.
  void draw_picture(const SocialPostItem& item, float x0) {
    const float ratio = card.variant.picture_ratio;
    const float h = item.height;
    const float width = std::min(card.inner_width, h / ratio);
    const float height = ratio * width;
    if (!picture && card.picture) {
      // Pixels at 300 dpi, at least one: 25.4 mm gives 300. The placement below uses the same 300,
      // so the picture prints at the size worked out here.
      const auto pixels = [](float mm) {
        return static_cast<std::uint32_t>(std::max(1.0f, std::round(mm * 300.0f / 25.4f)));
      };
      const std::uint32_t across = pixels(width), down = pixels(height);
      const auto make = [&]() -> Result<std::optional<pw::RgbImage>> {
        d::RgbaPicture source{card.picture->width, card.picture->height, card.picture->rgba};
        d::RgbaPicture framed = d::fill_frame(source, across, down);
        pw::RgbaImage rgba{framed.width, framed.height, std::move(framed.pixels)};
        // An RGB image carries no transparency, so see-through parts take the card's fill and
        // blend into the box.
        return std::optional<pw::RgbImage>(flatten_image_onto_color(rgba, card.variant.fill));
      };
      if (composition && !asset_id.empty()) {
        const auto& fill_bytes = card.variant.fill;
        // The pixel size and the fill colour are part of the key because both are baked into the
        // finished pixels; the same asset in another size or on another fill needs its own
        // picture.
        const std::string key = "social:" + asset_id + ":" + std::to_string(across) + "x" +
                                std::to_string(down) + ":" + std::to_string(fill_bytes[0]) + "," +
                                std::to_string(fill_bytes[1]) + "," + std::to_string(fill_bytes[2]);
        if (auto made = reworked(*composition, key, asset_id, make); made && *made) picture = **made;
      } else if (auto flat = make(); flat && *flat) {
        const auto made_width = (*flat)->width, made_height = (*flat)->height;
        if (auto image = pw::image_xobject_from_image(std::move(**flat)))
          picture = PlacedPicture{*image, made_width, made_height};
      }
    }
    if (picture) {
      pw::ImagePlacement placement;
      placement.x_pt = (x0 + (card.inner_width - width) / 2) * pt_per_mm;
      // PDF places an image by its lower left corner, hence the picture's full height is taken off
      // after half the spare height.
      placement.y_pt = (context.cursor_y_mm - (h - height) / 2 - height) * pt_per_mm;
      placement.dpi = 300;
      (void)pw::add_image_to_layer(*context.document, context.layer_ref(), picture->image, placement);
    }
    // The height is used up even when no picture could be made, so the items below stay in step
    // with the box.
    context.cursor_y_mm -= h;
  }

  // A plain rule spans the inner width. The story bars share it with two gaps of 1.5 mm: an inner
  // width of 63 gives three bars of 20.
  void draw_rule(const SocialPostItem& item, float x0, bool story_bars) {
    const float bar_top = context.cursor_y_mm - 0.4f;
    if (story_bars) {
      const float bar = (card.inner_width - 2 * 1.5f) / 3;
      for (int k = 0; k < 3; ++k)
        draw_filled_rect(context, x0 + static_cast<float>(k) * (bar + 1.5f), bar_top - 0.4f, bar, 0.4f, accent);
    } else {
      draw_filled_rect(context, x0, bar_top - 0.4f, card.inner_width, 0.4f, accent);
    }
    context.cursor_y_mm -= item.height;
  }

  // Items [first, end) in one box at the cursor; the cursor ends at the box's bottom.
  void draw_segment(std::size_t first, std::size_t end) {
    // Each page has its own left margin (inside margins alternate sides).
    box_x = context.margin_left_mm + (context.content_width_mm() - card.width) / 2;
    const float box_top = context.cursor_y_mm;
    // Worked out before anything moves the cursor; it includes the lower padding, which no item
    // accounts for.
    const float box_bottom = box_top - (items_height(card.items, first, end) + 2 * card.pad);
    draw_box(items_height(card.items, first, end));
    // Set for every slice, because turning the page puts the surrounding colour back.
    context.default_color = text;
    set_fill_color(context, text);
    context.cursor_y_mm -= card.pad;
    const float x0 = box_x + card.pad;
    for (std::size_t i = first; i < end; ++i) {
      const auto& item = card.items[i];
      switch (item.kind) {
        case SocialItemKind::header_row:
          draw_header_row(item, x0);
          break;
        case SocialItemKind::text_line:
          draw_text_line(item, x0);
          break;
        case SocialItemKind::picture:
          draw_picture(item, x0);
          break;
        case SocialItemKind::rule:
          // Only a rule that opens the whole card becomes story bars, not one that opens a later
          // slice.
          draw_rule(item, x0, card.variant.name == "story" && i == 0 && first == 0);
          break;
        case SocialItemKind::gap:
          context.cursor_y_mm -= item.height;
          break;
      }
    }
    context.cursor_y_mm = box_bottom;
  }
};

}  // namespace

void draw_social_post_card(PdfWriterContext& context, const model::SocialPostBlock& post,
                           const model::Book& book, PictureSource& pictures, float size_pt,
                           Composition* composition) {
  SocialPostItems card = build_social_post_items(context, post, book, pictures, size_pt);
  // Leaves before the cursor is lowered, so a card without items takes no space.
  if (card.items.empty()) return;
  const pw::RgbColor saved = context.default_color;
  // The style's own base size, also in large print, where the card's type is larger.
  const float lowering = 0.6f * context.profile_base_size_pt() * mm_per_pt;
  const float page_top = context.page_height_mm - context.margin_top_mm;
  // The same distance is taken again after the card. A base size of 10 pt gives 6 pt, about 2.1
  // mm.
  context.cursor_y_mm -= lowering;
  // A page holding nothing before the card: breaking it again would only leave it empty.
  const auto fresh_page = [&] { return context.cursor_y_mm >= page_top - lowering - 0.001f; };
  // The surrounding text colour returns before the page turns, so the card's own colour does not
  // carry over to the new page.
  const auto new_page = [&] {
    context.default_color = saved;
    set_fill_color(context, saved);
    start_new_page(context);
  };

  // Measured afresh on each call, as the cursor and the page change between calls.
  auto space = [&] { return context.cursor_y_mm - bottom_limit(context); };
  std::vector<KeepGroup> groups = social_keep_groups(card, space());
  for (auto& item : card.items)
    if (item.kind == SocialItemKind::picture)
      item.height = fitted_picture_height(card, groups.front(), space());
  // Summed only after the picture heights are fitted, since those change the total.
  const float total = items_height(card.items, 0, card.items.size());
  // A card without comments that would fit a whole text area moves to the next page rather than
  // being split. With 108 mm needed, 120 in the text area and 90 left, it moves; a card with
  // comments or one taller than the text area starts here and is cut by the loop below.
  if (card.comments_shown == 0 && total + 2 * card.pad <= card.text_area && total + 2 * card.pad > space() &&
      !fresh_page())
    new_page();

  CardDrawing drawing{context, card};
  drawing.size = size_pt;
  drawing.composition = composition;
  drawing.asset_id = post.image_asset_id.value_or("");
  drawing.fill = pdf_colour(card.variant.fill);
  drawing.text = pdf_colour(card.variant.text);
  drawing.accent = pdf_colour(card.variant.accent);
  // Without an outline the stroke takes the fill's colour and merges with the box.
  drawing.outline = card.variant.outlined ? drawing.accent : drawing.fill;
  drawing.avatar = card.variant.accent_avatar ? drawing.accent : drawing.text;

  std::size_t first = 0;
  while (first < card.items.size()) {
    // When even the smallest permitted slice does not fit, the page turns first, except on a fresh
    // page, where turning would gain nothing. The loop relies on `segment_end` returning an index
    // past `first`.
    if (segment_minimum(card, groups, first) > space() - 2 * card.pad && !fresh_page()) new_page();
    const std::size_t end = segment_end(card, groups, first, space() - 2 * card.pad);
    drawing.draw_segment(first, end);
    first = end;
    // Turned only while items remain, so no page is opened after the last slice.
    if (first < card.items.size()) new_page();
  }
  context.default_color = saved;
  set_fill_color(context, saved);
  // The box and the avatar ring changed the stroke colour, so it goes back to black for what
  // follows.
  pw::layer_set_color(context.current_layer(), pw::PaintTarget::outline, pw::GreyColor{0});
  context.cursor_y_mm -= lowering;
}

// Passing the composition along lets the finished picture go through `reworked` under its key.
void draw_social_post_block(Composition& composition, const model::SocialPostBlock& post, float size_pt) {
  draw_social_post_card(*composition.context, post, composition.book, composition.pictures, size_pt,
                        &composition);
}

}  // namespace sorvel::print
