#include "src/export/print/blocks/figures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/story/utf.hpp"
#include "src/domain/layout/pictures/round_portrait.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/export/print/blocks/cards/card_shapes.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/section_blocks.hpp"
#include "src/export/print/blocks/wrap/wrap_region.hpp"
#include "src/export/print/blocks/wrap/wrapped_figure.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/pictures/blank_reasons.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/pictures/reworked_picture.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

constexpr float kMmPer300DpiPixel = 25.4f / 300.0f;
constexpr float kPortraitWidthMm = 58.208336f;  // 165 pt
constexpr float kRoomBelowPicture = 2;
constexpr float kPhotographMatMm = 1.0583334f;  // 3 pt
constexpr float kThinBorderOffsetMm = 0.375f / pt_per_mm;
constexpr float kRoundedCornerMm = 3.175f;  // 9 pt

// The caption broken at the width as the body face sets it; blank text has no lines.
std::vector<std::string> caption_lines(const PdfWriterContext& context, const std::string& caption,
                                       float size_pt, bool italic, float width_mm) {
  // No width to break at: the whole caption on one line.
  if (!(width_mm > 0)) return {caption};
  return wrap_body_text(context, caption, characters_per_line(width_mm, size_pt), width_mm,
                        italic ? d::face_italic : d::face_regular, size_pt);
}

PaperColour paper_of(const PdfWriterContext& context) {
  return context.page_color ? paper_bytes(*context.page_color) : kWhitePaper;
}

// The name a figure's picture is reworked under, by the paper it is laid on.
std::string figure_key(const std::string& asset_id, bool portrait, PaperColour paper) {
  return std::string(portrait ? "portrait:" : "figure:") + asset_id + ":" + std::to_string(paper[0]) + "," +
         std::to_string(paper[1]) + "," + std::to_string(paper[2]);
}

// The picture as it prints: cut round for a portrait, laid on the page's paper (print pictures
// carry no transparency). Nothing for a picture the book may not print (a name leaving the
// assets folder, a picture past the pixel limit): its place is left blank, as for one that
// cannot be read.
Result<std::optional<PlacedPicture>> figure_picture(Composition& composition, const std::string& asset_id,
                                                    bool portrait, PaperColour paper) {
  const std::string key = figure_key(asset_id, portrait, paper);
  return reworked_placed(composition, key, asset_id, [&]() -> Result<std::optional<PlacedPicture>> {
    // Laid on white while the picture was decoded, ahead of the composition.
    if (!portrait && paper == kWhitePaper) {
      if (auto made = composition.pictures.take_made_ahead(asset_id)) return made;
    }
    auto pixels = composition.pictures.pixels(asset_id);
    if (!pixels || !pixels.value()) return std::optional<PlacedPicture>{};
    if (portrait) {
      // Cut round on its own white ground, whatever the paper: the ring and the corners are white.
      const pw::RgbaImage& source = **pixels;
      d::RgbPicture round = d::round_portrait_image(d::RgbaPicture{source.width, source.height, source.rgba});
      return placed_pixels(pw::RgbImage{round.width, round.height, std::move(round.pixels)});
    }
    return placed_pixels(flatten_image_onto_color(**pixels, paper));
  });
}

// The picture read from a project folder other than the pass's, made as figure_picture makes it
// but kept by no cache (the pass's pictures are its own folder's).
Result<std::optional<PlacedPicture>> folder_picture(const std::filesystem::path& folder,
                                                    const model::ImageAsset& asset, bool portrait,
                                                    PaperColour paper) {
  // A picture that cannot be read, or is refused, is left off the page.
  auto pixels = load_project_asset_picture(folder, asset.filename);
  if (!pixels) return std::optional<PlacedPicture>{};
  if (portrait) {
    const pw::RgbaImage& source = *pixels;
    d::RgbPicture round = d::round_portrait_image(d::RgbaPicture{source.width, source.height, source.rgba});
    return placed_pixels(pw::RgbImage{round.width, round.height, std::move(round.pixels)});
  }
  return placed_pixels(flatten_image_onto_color(*pixels, paper));
}

void record_hairline(PdfWriterContext& context, const char* subject, double width_pt) {
  if (records_risks(context))
    d::record_hairline(*context.risk_recorder, subject, width_pt, context.page_count);
}

std::vector<pw::PdfPoint> box(float x, float y, float width, float height, float radius = 0) {
  return rounded_rect_outline(x, y, width, height, {radius, radius, radius, radius});
}

// The white mat a photograph is mounted on, with its hairline edge.
void draw_photograph_mat(PdfWriterContext& context, float x, float y, float width, float height) {
  auto& layer = context.current_layer();
  pw::layer_add_operation(layer, "q");
  pw::layer_add_operation(layer, "w", {pw::PdfObject(0.4)});
  pw::layer_set_color(layer, pw::PaintTarget::fill, pw::RgbColor{1, 1, 1});
  pw::layer_set_color(layer, pw::PaintTarget::outline, pw::GreyColor{0.8f});
  pw::layer_add_polygon(layer,
                        {box(x - kPhotographMatMm, y - kPhotographMatMm, width + 2 * kPhotographMatMm,
                             height + 2 * kPhotographMatMm)},
                        pw::PaintMode::fill_and_stroke, pw::WindingRule::non_zero);
  pw::layer_add_operation(layer, "Q");
  set_fill_color(context, context.default_color);
  record_hairline(context, d::kPhotographEdge, 0.4);
}

}  // namespace

std::optional<PlacedPicture> figure_on_white_paper(const pw::RgbaImage& pixels) {
  return placed_pixels(flatten_image_onto_color(pixels, kWhitePaper));
}

bool figure_on_white_kept(PictureSource& pictures, const std::string& asset_id) {
  // A process that has kept nothing yet (an export on its own) is not worth the picture's hash.
  if (shared_reworked_pictures().kept_count() == 0) return false;
  const auto content = pictures.content_hash(asset_id);
  if (!content) return false;
  const std::string key = figure_key(asset_id, false, kWhitePaper) + "@" + *content;
  return shared_reworked_pictures().find(key).has_value();
}

std::optional<Alignment> image_align(const model::ImageNode& image) {
  const auto name = d::image_align_name(image);
  if (name == "left") return Alignment::left;
  if (name == "center") return Alignment::centre;
  if (name == "right") return Alignment::right;
  return std::nullopt;
}

float figure_scale(float natural_width, float natural_height, float available_width, float max_height,
                   std::optional<float> width_pct) {
  const float by_height = max_height / natural_height;
  if (!width_pct || !std::isfinite(*width_pct) || *width_pct >= 100) {
    return std::min(std::fmin(available_width / natural_width, by_height), 1.0f);
  }
  const float percent = std::round(std::max(*width_pct, 10.0f));
  return std::fmin(percent / 100 * available_width / natural_width, by_height);
}

std::optional<ImageBorderStyle> image_border_style(const model::OptionalText& border_style) {
  if (border_style == std::optional<std::string>("thin")) return ImageBorderStyle::thin;
  if (border_style == std::optional<std::string>("shadow")) return ImageBorderStyle::shadow;
  if (border_style == std::optional<std::string>("rounded")) return ImageBorderStyle::rounded;
  return std::nullopt;
}

void draw_image_border(PdfWriterContext& context, ImageBorderStyle style, float x, float y, float width,
                       float height) {
  auto& layer = context.current_layer();
  switch (style) {
    case ImageBorderStyle::thin:
      record_hairline(context, d::kThinBorder, 0.75);
      pw::layer_add_operation(layer, "q");
      pw::layer_set_color(layer, pw::PaintTarget::outline, pw::RgbColor{0.4f, 0.4f, 0.4f});
      pw::layer_add_operation(layer, "w", {pw::PdfObject(0.75)});
      pw::layer_add_polygon(layer,
                            {box(x - kThinBorderOffsetMm, y - kThinBorderOffsetMm,
                                 width + 2 * kThinBorderOffsetMm, height + 2 * kThinBorderOffsetMm)},
                            pw::PaintMode::stroke, pw::WindingRule::non_zero);
      pw::layer_add_operation(layer, "Q");
      break;
    case ImageBorderStyle::shadow:
      record_hairline(context, d::kShadowHairline, 0.4);
      pw::layer_add_operation(layer, "q");
      pw::layer_set_color(layer, pw::PaintTarget::outline, pw::RgbColor{0.8f, 0.8f, 0.8f});
      pw::layer_add_operation(layer, "w", {pw::PdfObject(0.4)});
      pw::layer_add_polygon(layer, {box(x, y, width, height)}, pw::PaintMode::stroke,
                            pw::WindingRule::non_zero);
      pw::layer_add_operation(layer, "Q");
      break;
    case ImageBorderStyle::rounded: {
      // The corners outside the rounded outline take the paper's colour, as the paper's bytes.
      const PaperColour paper = page_paper(context);
      set_fill_color(context, pw::RgbColor{paper[0] / 255.0f, paper[1] / 255.0f, paper[2] / 255.0f});
      pw::layer_add_polygon(layer, {box(x, y, width, height), box(x, y, width, height, kRoundedCornerMm)},
                            pw::PaintMode::fill, pw::WindingRule::even_odd);
      break;
    }
  }
  set_fill_color(context, context.default_color);
}

Result<void> place_picture(PdfWriterContext& context, const std::string& asset_id,
                           const PlacedPicture& picture, float x, float bottom, float width, float height,
                           bool recorded) {
  pw::ImagePlacement placement;
  placement.x_pt = x * pt_per_mm;
  placement.y_pt = bottom * pt_per_mm;
  placement.dpi = 72;
  placement.scale_x = width * pt_per_mm / static_cast<float>(picture.width);
  placement.scale_y = height * pt_per_mm / static_cast<float>(picture.height);
  if (auto added = pw::add_image_to_layer(*context.document, context.layer_ref(), picture.image, placement);
      !added)
    return make_error("The picture could not be placed: " + added.error().display_text());
  if (recorded) record_picture(context, asset_id, width, height, picture.width, picture.height);
  return {};
}

Result<bool> draw_image_node(Composition& composition, ImageDrawRequest& request) {
  auto& context = *composition.context;
  const model::ImageNode& image = request.image;
  const d::ImageDisplayKind style = request.display_style;
  const bool portrait = style == d::ImageDisplayKind::portrait;
  // A picture the book's assets do not name draws nothing. Its file is read through the pass's
  // picture source, the guarded and cached reader of the project folder's assets.
  const model::ImageAsset* asset = model::find_asset_by_id(request.book.assets, image.asset_id);
  if (!asset) {
    record_unreadable_picture(context, image.asset_id, unknown_picture_words());
    return false;
  }
  // The file lies in the request's project folder: the pass's own (or none named) is read
  // through the pass's picture source.
  const bool pass_folder =
      request.project_folder.empty() || request.project_folder == composition.pictures.project();
  const auto fetch = [&](PaperColour on) {
    return pass_folder ? figure_picture(composition, image.asset_id, portrait, on)
                       : folder_picture(request.project_folder, *asset, portrait, on);
  };
  PaperColour paper = paper_of(context);
  auto found = fetch(paper);
  if (!found) return make_error(found.error());
  if (!found.value()) {
    // Its place stays blank, and the print-risk report says so.
    record_unreadable_picture(context, image.asset_id,
                              pass_folder ? composition.pictures.blank_reason(image.asset_id)
                                          : asset_file_blank_reason(request.project_folder, asset->filename));
    return false;
  }
  PlacedPicture picture = **found;
  const std::optional<WrapSide> wrap_side = request.wrap_side;

  const float size = request.size_pt;
  const float caption_size = size * 0.85f;
  const float caption_line = context.line_height(caption_size);
  const bool italic = d::caption_style_not_normal(image);
  const float text_width = context.content_width_mm();
  float caption_reserve = 0;
  if (!wrap_side && image.caption && !image.caption->empty()) {
    const auto lines = caption_lines(context, *image.caption, caption_size, italic, text_width);
    caption_reserve = caption_line * static_cast<float>(lines.size() + 1);
  }

  // A drawing drawn at fewer pixels than 300 dpi asks keeps its own size, at a lower resolution.
  const std::optional<PictureSize> placed =
      pass_folder ? composition.pictures.placed_size(image.asset_id)
                  : project_asset_placed_size(request.project_folder, asset->filename);
  const float natural_width = static_cast<float>(placed ? placed->width : picture.width) * kMmPer300DpiPixel;
  const float natural_height =
      static_cast<float>(placed ? placed->height : picture.height) * kMmPer300DpiPixel;
  const float available = portrait ? std::min(text_width, kPortraitWidthMm) : text_width;
  const float bottom_limit = context.margin_bottom_mm + context.note_reserve_mm;
  const float max_height =
      std::max(context.page_height_mm - context.margin_top_mm - bottom_limit - 5 - caption_reserve, 1.0f);
  const float scale = figure_scale(natural_width, natural_height, available, max_height, image.width_pct);
  const float width = natural_width * scale, height = natural_height * scale;

  // A new page may have paper of another colour to lay the picture on.
  auto turn_page = [&]() -> Result<void> {
    start_new_page(context);
    if (paper_of(context) == paper) return {};
    paper = paper_of(context);
    auto again = fetch(paper);
    if (!again) return make_error(again.error());
    if (again.value()) picture = **again;
    return {};
  };

  if (wrap_side) {
    const float body_line = context.line_height(size);
    const float gap = wrap_gap_mm(image, size);
    const float depth = wrap_depth_mm(image, body_line);
    std::vector<std::string> lines;
    if (image.caption && !image.caption->empty()) {
      lines = caption_lines(context, *image.caption, caption_size, italic, width);
    }
    const float caption_block = caption_line * static_cast<float>(lines.size());
    const float below = size * 0.5f * mm_per_pt;
    if (context.cursor_y_mm - (height + depth + caption_block + below) <
            context.margin_bottom_mm + context.note_reserve_mm &&
        !at_page_top(context)) {
      if (auto turned = turn_page(); !turned) return make_error(turned.error());
    }
    const float x = wrapped_figure_x(context, image, *wrap_side, width);
    const float top = context.cursor_y_mm - depth;
    const float bottom = top - height;
    // A wrapped picture is not among the placements the resolution check reads.
    if (auto placed = place_picture(context, image.asset_id, picture, x, bottom, width, height, false);
        !placed)
      return make_error(placed.error());
    if (const auto border = image_border_style(image.border_style))
      draw_image_border(context, *border, x, bottom, width, height);
    const std::uint8_t face =
        italic && face_for_slot(context, d::TextSlot{}, d::face_italic) ? d::face_italic : d::face_regular;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      draw_text_at_position(context, lines[i], caption_size, face, {}, x,
                            bottom - caption_line * static_cast<float>(i + 1));
    }
    open_figure_wrap(context, *wrap_side, x, width, gap, top, bottom - caption_block - below, body_line);
    context.cursor_y_mm -= body_line;
    request.wrap_opened = true;
    return true;
  }

  if (context.cursor_y_mm - (caption_reserve + height + kRoomBelowPicture) < bottom_limit) {
    if (auto turned = turn_page(); !turned) return make_error(turned.error());
  }
  const float centred_x = context.margin_left_mm + std::max((text_width - width) / 2, 0.0f);
  float x = centred_x;
  if (!portrait) {
    const auto align = image_align(image);
    if (align == Alignment::left) x = context.margin_left_mm;
    if (align == Alignment::right) x = context.margin_left_mm + std::max(text_width - width, 0.0f);
  }
  const float bottom = context.cursor_y_mm - height;
  if (style == d::ImageDisplayKind::photograph) draw_photograph_mat(context, x, bottom, width, height);
  if (auto placed = place_picture(context, image.asset_id, picture, x, bottom, width, height); !placed)
    return make_error(placed.error());
  if (const auto border = image_border_style(image.border_style))
    draw_image_border(context, *border, x, bottom, width, height);
  context.cursor_y_mm -= height + kRoomBelowPicture;
  return true;
}

}  // namespace sorvel::print
