#include "src/export/print/blocks/map_plates.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/style/artwork.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/pictures/plate_geometry.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

constexpr double kMmPerPixel = 25.4 / 300.0;

// A box on the page: left and top edges, y measured downwards from the top inside it.
struct Box {
  double left = 0, top = 0, width = 0, height = 0;
};

pw::RgbaImage turned_clockwise(const pw::RgbaImage& in, int quarter_turns) {
  quarter_turns = ((quarter_turns % 4) + 4) % 4;
  if (quarter_turns == 0) return in;
  pw::RgbaImage out;
  const bool sideways = quarter_turns % 2 == 1;
  out.width = sideways ? in.height : in.width;
  out.height = sideways ? in.width : in.height;
  out.rgba.resize(in.rgba.size());
  for (std::uint32_t y = 0; y < in.height; ++y) {
    for (std::uint32_t x = 0; x < in.width; ++x) {
      std::uint32_t tx = x, ty = y;
      if (quarter_turns == 1) tx = in.height - 1 - y, ty = x;
      if (quarter_turns == 2) tx = in.width - 1 - x, ty = in.height - 1 - y;
      if (quarter_turns == 3) tx = y, ty = in.width - 1 - x;
      std::copy_n(&in.rgba[(std::size_t{y} * in.width + x) * 4], 4, &out.rgba[(std::size_t{ty} * out.width + tx) * 4]);
    }
  }
  return out;
}

// The cropped part of the picture, laid on the paper colour, placed at `rect` (box coordinates).
void draw_image_crop(PdfWriterContext& context, const pw::RgbaImage& picture, const PlateRect& rect,
                     const PlateRect& crop, const Box& box, PaperColour paper) {
  if (picture.width == 0 || picture.height == 0) return;
  auto edge = [](double fraction, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::clamp(std::round(fraction * size), 0.0, static_cast<double>(size)));
  };
  const std::uint32_t left = edge(crop.x, picture.width), top = edge(crop.y, picture.height);
  const std::uint32_t right = edge(crop.x + crop.width, picture.width);
  const std::uint32_t bottom = edge(crop.y + crop.height, picture.height);
  if (right <= left || bottom <= top) return;
  pw::RgbaImage part;
  part.width = right - left;
  part.height = bottom - top;
  part.rgba.resize(std::size_t{part.width} * part.height * 4);
  for (std::uint32_t y = 0; y < part.height; ++y) {
    std::copy_n(&picture.rgba[(std::size_t{top + y} * picture.width + left) * 4], std::size_t{part.width} * 4,
                &part.rgba[std::size_t{y} * part.width * 4]);
  }
  const double width_mm = part.width * kMmPerPixel, height_mm = part.height * kMmPerPixel;
  auto image = pw::image_xobject_from_image(flatten_image_onto_color(part, paper));
  if (!image || !(width_mm > 0) || !(height_mm > 0)) return;
  pw::ImagePlacement placement;
  placement.x_pt = (box.left + rect.x) * pt_per_mm;
  placement.y_pt = (box.top - rect.y - rect.height) * pt_per_mm;
  placement.scale_x = rect.width / width_mm;
  placement.scale_y = rect.height / height_mm;
  placement.dpi = 300;
  (void)pw::add_image_to_layer(*context.document, context.layer_ref(), *image, placement);
}

// The plate's background colour text, when it names a colour, over the box.
void fill_box(PdfWriterContext& context, const std::optional<std::string>& colour_text, const Box& box) {
  if (!colour_text || model::utf::is_blank(*colour_text)) return;
  fill_rect_hex_color(context, *colour_text, static_cast<float>(box.left), static_cast<float>(box.top - box.height),
                      static_cast<float>(box.width), static_cast<float>(box.height));
}

// The part of `rect` inside the box's frame (0..width, 0..height), as a rectangle and a crop.
bool clip_to_frame(const PlateRect& rect, const Box& box, PlateRect& visible, PlateRect& crop) {
  const double x0 = std::max(rect.x, 0.0), y0 = std::max(rect.y, 0.0);
  const double x1 = std::min(rect.x + rect.width, box.width), y1 = std::min(rect.y + rect.height, box.height);
  if (!(x0 < x1 && y0 < y1)) return false;
  visible = {x0, y0, x1 - x0, y1 - y0};
  crop = {(x0 - rect.x) / rect.width, (y0 - rect.y) / rect.height, (x1 - x0) / rect.width, (y1 - y0) / rect.height};
  return true;
}

}  // namespace

void draw_map_plate(PdfWriterContext& context, const model::Book& book, const model::MapNode& map,
                    float size_pt, PictureSource& pictures) {
  // A page holding only what its opening drew (its colour, the author's objects behind the text)
  // is still fresh: the plate takes it.
  if (!at_page_top(context) || context.current_layer().operation_count() > context.opening_operations)
    start_new_page(context);
  // Both hold for every page of the plate, its back included, until the next block or section,
  // and for a page left empty to bring the plate to its side.
  context.show_folio = false;
  context.plate_page = true;
  const bool spread = map.layout == std::optional<std::string>("spread");
  if (spread && context.page_count % 2 == 1) {
    start_new_page(context);
  } else if (!spread && map.begin_on == std::optional<std::string>("recto") && context.page_count % 2 == 0) {
    start_new_page(context);
  } else if (!spread && map.begin_on == std::optional<std::string>("verso") && context.page_count % 2 == 1) {
    start_new_page(context);
  }

  const bool whole_page = map.layout == std::optional<std::string>("full_page") || map.full_bleed.value_or(false);
  Box box;
  if (whole_page) {
    box = {0, context.page_height_mm, context.page_width_mm * (spread ? 2.0 : 1.0), context.page_height_mm};
  } else if (spread) {
    box = {context.margin_outer_mm, context.page_height_mm - context.margin_top_mm,
           2.0 * (context.page_width_mm - context.margin_outer_mm),
           context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm};
  } else {
    box = {context.margin_left_mm, context.page_height_mm - context.margin_top_mm,
           context.page_width_mm - context.margin_left_mm - context.margin_right_mm,
           context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm};
  }

  std::optional<pw::RgbaImage> picture;
  const bool named = std::any_of(book.assets.begin(), book.assets.end(),
                                 [&](const model::ImageAsset& asset) { return asset.id == map.asset_id; });
  if (!map.asset_id.empty() && named) {
    // A plate cannot fail: a picture the guarded source refuses leaves the plate without it.
    auto pixels = pictures.pixels(map.asset_id);
    if (pixels && pixels.value()) picture = turned_clockwise(**pixels, static_cast<int>(map.rotation.value_or(0) % 4));
  }
  PlateRequest request;
  request.frame_width = box.width;
  request.frame_height = box.height;
  if (picture) {
    request.picture_width = picture->width;
    request.picture_height = picture->height;
  }
  request.fit = map.fit == std::optional<std::string>("fill")     ? PlateFit::cover
                : map.fit == std::optional<std::string>("custom") ? PlateFit::custom
                : whole_page && context.bleed_mm > 0              ? PlateFit::cover
                                                                   : PlateFit::contain;
  request.has_scale = map.scale.has_value();
  request.scale = map.scale.value_or(1);
  // The block keeps its offsets and split in percent.
  request.has_offset_x = map.offset_x_pct.has_value();
  request.offset_x = map.offset_x_pct.value_or(0) / 100.0;
  request.has_offset_y = map.offset_y_pct.has_value();
  request.offset_y = map.offset_y_pct.value_or(0) / 100.0;

  // Read as the box's fill reads it, so that a colour the box is filled with is the colour its
  // picture's transparent parts show, blanks around its text or not.
  const auto colour = map.background_color ? domain::read_colour_text(*map.background_color) : std::nullopt;
  // A picture's transparent parts show the plate's background, else the page's own colour.
  const PaperColour paper = colour ? paper_bytes({colour->r, colour->g, colour->b}) : page_paper(context);

  if (whole_page) record_page_in_bleed(context);
  if (!spread) {
    fill_box(context, map.background_color, box);
    const PlateRect placed = fit_image_in_frame(request);
    PlateRect visible, crop;
    if (picture && placed.width > 0 && placed.height > 0 && clip_to_frame(placed, box, visible, crop)) {
      draw_image_crop(context, *picture, visible, crop, box, paper);
      record_picture(context, map.asset_id, static_cast<float>(placed.width), static_cast<float>(placed.height),
                     picture->width, picture->height);
    }
  } else {
    const SpreadSplit split = split_spread_image(request, map.split_pct.has_value(), map.split_pct.value_or(50) / 100.0);
    Box left = box;
    left.width = split.page_width;
    fill_box(context, map.background_color, left);
    if (picture && split.left.visible) draw_image_crop(context, *picture, split.left.rectangle, split.left.crop, box, paper);
    start_new_page(context);
    if (whole_page) record_page_in_bleed(context);
    Box right = box;
    right.left = 0;
    right.width = box.width - split.page_width;
    fill_box(context, map.background_color, right);
    if (picture && split.right.visible) {
      PlateRect shifted = split.right.rectangle;
      shifted.x -= split.page_width;
      draw_image_crop(context, *picture, shifted, split.right.crop, right, paper);
    }
  }

  if (!whole_page && map.caption && !model::utf::is_blank(*map.caption)) {
    const float size = size_pt * 0.85f;
    const std::uint8_t face = map.caption_style == std::optional<std::string>("normal") ? d::face_regular : d::face_italic;
    const float width = context.content_width_mm();
    auto lines = layout_wrapped_block(context, *map.caption, size, face, width);
    if (lines.empty()) lines.push_back(*map.caption);
    context.cursor_y_mm = context.line_height(size) * static_cast<float>(lines.size()) + context.margin_bottom_mm + 0.01f;
    for (const auto& line : lines) draw_aligned_line_in(context, line, size, face, fonts::FontSlot{}, Alignment::centre);
  }
  if (map.blank_reverse.value_or(false)) {
    start_new_page(context);
    context.current_page().blank = true;
  }
  context.cursor_y_mm = context.margin_bottom_mm;
}

}  // namespace sorvel::print
