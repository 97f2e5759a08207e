/*
 * Flattens the pictures of chapter openings and scene breaks onto the page's paper colour and
 * places them on the page, in millimetres measured up from its bottom edge. A draw function picks
 * the picture, takes it from the store shared by the process or has it decoded and blended, works
 * out one scale for both directions and adds it to the current layer. The PdfWriterContext carries
 * the state between calls: pictures in the text column start at the cursor, lower it and may start
 * a new page, while the opener background is placed from the page's measures alone. A picture that
 * cannot be had is skipped without an error.
 */
#include "src/export/print/pictures/opener_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/hash/sha256.hpp"
#include "pdfwriter/parallel_jobs.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/export/print/pictures/picture_decoding.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/domain/style/page_design.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/pictures/picture_source.hpp"
#include "src/export/print/pictures/reworked_picture.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

// Every size below is worked out with this factor, and add_picture places at the same 300 dpi;
// change one without the other and pictures no longer fill the room reserved for them. 600 pixels
// are 50.8 mm.
constexpr float kMmPer300DpiPixel = 25.4f / 300.0f;

// Clamped before the cast, since converting a double outside the byte's range is undefined.
std::uint8_t clamp_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

// The commas keep the components apart: without them 1, 11, 1 and 11, 1, 1 would give the same
// key.
std::string paper_key(PaperColour paper) {
  return std::to_string(paper[0]) + "," + std::to_string(paper[1]) + "," + std::to_string(paper[2]);
}

// A reworked picture kept for the process under the key, else made and kept.
template <typename Make>
std::optional<PlacedPicture> kept_or_made(const std::string& key, Make make) {
  if (auto kept = shared_reworked_pictures().find(key))
    return PlacedPicture{kept->image, kept->width, kept->height};
  std::optional<pw::RgbImage> flat = make();
  // A failure is not kept, so the next call for the same key tries again.
  if (!flat) return std::nullopt;
  auto placed = placed_pixels(std::move(*flat));
  // The third argument is the picture's size in bytes, three to a pixel: 4000 by 3000 pixels count
  // as 36,000,000. Starting from a size_t keeps the product from wrapping at 32 bits.
  if (placed)
    shared_reworked_pictures().keep(key, {placed->image, placed->width, placed->height},
                                    std::size_t{3} * placed->width * placed->height);
  return placed;
}

// The book's picture laid on the paper at the opacity, so that its transparent parts show the
// page's colour rather than a white box. The file is read for every placement and the reworked
// picture is found by the digest of those very bytes and every input of the flattening, so a
// picture changed under the same name is made again, and otherwise the kept one is what decoding
// afresh would give. `decode` makes the pixels when none are kept.
template <typename Decode>
std::optional<PlacedPicture> flattened_picture(const model::ImageAsset* asset, const std::filesystem::path& project,
                                               PaperColour paper, double opacity, Decode decode) {
  if (!asset) return std::nullopt;
  auto bytes = read_project_asset_picture_bytes(project, asset->filename);
  if (!bytes) return std::nullopt;
  // "%a" writes the double exactly, in hexadecimal, so two opacities that differ only in their
  // last bits get keys of their own. The longest such text for a double fits well within 40
  // characters.
  char exact_opacity[40];
  std::snprintf(exact_opacity, sizeof exact_opacity, "%a", opacity);
  // The digest stands for the content, not the name, so two assets with identical bytes share one
  // kept picture. The prefix keeps these keys apart from those of the built-in ornaments.
  const std::string key = "asset:" + model::sha256_hex(*bytes) + ":" + exact_opacity + ":" + paper_key(paper);
  return kept_or_made(key, [&]() -> std::optional<pw::RgbImage> {
    std::optional<pw::RgbaImage> pixels = decode(*bytes);
    if (!pixels) return std::nullopt;
    return flatten_image_onto_color(*pixels, paper, opacity);
  });
}

std::optional<PlacedPicture> flattened_asset(const std::vector<model::ImageAsset>& assets,
                                             const std::filesystem::path& project,
                                             const std::string& asset_id, PaperColour paper,
                                             double opacity = 1) {
  return flattened_picture(model::find_asset_by_id(assets, asset_id), project, paper, opacity,
                           [](const std::string& bytes) -> std::optional<pw::RgbaImage> {
                             // The decoder's reason for refusing a picture is dropped here;
                             // callers learn only that there is none.
                             auto pixels = decode_picture(bytes);
                             if (!pixels) return std::nullopt;
                             return std::move(pixels.value());
                           });
}

// An ornament picture of the book's own: kept as the book's other pictures are, and decoded by
// `load_cover_asset` when it is not kept yet.
std::optional<PlacedPicture> flattened_cover_asset(const model::Book& book, const std::filesystem::path& project,
                                                   const std::string& asset_id, PaperColour paper) {
  return flattened_picture(model::find_asset_by_id(book.assets, asset_id), project, paper, 1,
                           [&](const std::string&) { return load_cover_asset(book, project, asset_id); });
}

// A built-in ornament in its ink, laid on the paper.
std::optional<PlacedPicture> flattened_ornament(const std::string& id, const std::optional<std::string>& ink,
                                                PaperColour paper) {
  return kept_or_made(
      "ornament:" + id + ":" + ink.value_or("") + ":" + paper_key(paper),
      [&]() -> std::optional<pw::RgbImage> {
        auto tinted = d::tinted_ornament_image(id, ink);
        // Four bytes are needed for each pixel; an ornament with fewer is treated as one that
        // cannot be had.
        if (!tinted || tinted->pixels.size() < std::size_t{tinted->width} * tinted->height * 4)
          return std::nullopt;
        pw::RgbaImage rgba{tinted->width, tinted->height, std::move(tinted->pixels)};
        return flatten_image_onto_color(rgba, paper);
      });
}

// The style in force, as the writer holds it.
const model::StyleProfile& style_of(const PdfWriterContext& context) {
  // Static, so that the reference handed out stays valid after the call when the context has no
  // style.
  static const model::StyleProfile plain;
  return context.style ? *context.style : plain;
}

// The point given is the picture's lower left corner, so callers subtract the drawn height from
// the cursor first. A scale of 1 draws it at its size at 300 dpi.
void add_picture(PdfWriterContext& context, const PlacedPicture& picture, float x_mm, float y_mm, float scale) {
  pw::ImagePlacement placement;
  placement.x_pt = x_mm * pt_per_mm;
  placement.y_pt = y_mm * pt_per_mm;
  placement.scale_x = scale;
  placement.scale_y = scale;
  placement.dpi = 300;
  (void)pw::add_image_to_layer(*context.document, context.layer_ref(), picture.image, placement);
}

// The height of the regular face above the baseline at the given size: an ascender of 800 in 1000
// units at 10 pt gives 8 pt, about 2.82 mm. Without a face or with unusable metrics, 0.8 of the
// size stands in.
float body_ascender_mm(const PdfWriterContext& context, float size_pt) {
  const fonts::LoadedFace* face = face_for_font_slot(context, fonts::FontSlot{}, d::face_regular);
  if (face) {
    const auto& metrics = fonts::resolve_face_metrics(*face);
    if (metrics.ascender > metrics.descender && face->units_per_em() > 0)
      return size_pt * mm_per_pt / static_cast<float>(face->units_per_em()) * static_cast<float>(metrics.ascender);
  }
  return 0.8f * size_pt * mm_per_pt;
}

// The lowest height the text column may reach on this page. The notes' reserve counts as taken, so
// a picture does not run into it.
float lower_limit(const PdfWriterContext& context) { return context.margin_bottom_mm + context.note_reserve_mm; }

}  // namespace

std::optional<pw::RgbaImage> load_cover_asset(const model::Book& book, const std::filesystem::path& project,
                                              const std::string& asset_id) {
  const model::ImageAsset* asset = model::find_asset_by_id(book.assets, asset_id);
  if (!asset) return std::nullopt;
  return load_project_asset_picture(project, asset->filename);
}

PaperColour paper_bytes(const pw::RgbColor& paper) {
  const auto byte = [](float c) {
    // Rounded and clamped as a long, before the narrowing: 0.5 gives 127.5 and so 128, and a
    // component above 1 gives 255 rather than wrapping round.
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
  };
  return {byte(paper.red), byte(paper.green), byte(paper.blue)};
}

PaperColour page_paper(const PdfWriterContext& context) {
  return context.page_color ? paper_bytes(*context.page_color) : kWhitePaper;
}

pw::RgbImage flatten_image_onto_color(const pw::RgbaImage& picture, PaperColour paper, double opacity) {
  pw::RgbImage out;
  out.width = picture.width;
  out.height = picture.height;
  // The smaller of the pixels the dimensions promise and those the buffer holds, so that a short
  // buffer is not read past its end. Output pixels without a source keep the zeros of the resize.
  const std::size_t pixels =
      std::min(std::size_t{picture.width} * picture.height, picture.rgba.size() / 4);
  out.rgb.resize(std::size_t{picture.width} * picture.height * 3);
  // A clamp alone would let NaN through, so an opacity that is not finite counts as full.
  opacity = std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0);
  // Each call writes only the output pixels of its own range, which lets the bands run at the same
  // time without a lock.
  auto lay = [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
      const std::uint8_t* from = &picture.rgba[i * 4];
      std::uint8_t* to = &out.rgb[i * 3];
      // An opaque or a clear pixel at full opacity is its own colour or the paper's, as the
      // blend below gives them.
      if (opacity == 1.0 && (from[3] == 255 || from[3] == 0)) {
        const std::uint8_t* colour = from[3] == 255 ? from : paper.data();
        to[0] = colour[0], to[1] = colour[1], to[2] = colour[2];
        continue;
      }
      const double alpha = from[3] / 255.0;
      for (std::size_t c = 0; c < 3; ++c) {
        // Two steps, each rounded to a byte. Black at alpha 128 on white paper gives 127 here; at
        // opacity 0.5 the next line makes that 63.5 + 127.5 = 191.
        const double laid = clamp_byte(paper[c] * (1 - alpha) + from[c] * alpha);
        to[c] = clamp_byte(laid * opacity + paper[c] * (1 - opacity));
      }
    }
  };
  // A large picture is laid in bands side by side: each pixel stands alone.
  constexpr std::size_t band = 1 << 18;
  // Rounded up, so that a last partial band is counted: 600,000 pixels make three bands of at most
  // 262,144, the last holding 75,712. No pixels make no bands, and the plain call below then does
  // nothing.
  const std::size_t bands = (pixels + band - 1) / band;
  if (bands < 2) {
    lay(0, pixels);
    return out;
  }
  pw::run_jobs_in_parallel(bands, 4, [&](std::size_t k) { lay(k * band, std::min(pixels, (k + 1) * band)); });
  return out;
}

bool place_centered_image(PdfWriterContext& context, const PlacedPicture& picture, float factor,
                           float size_pt) {
  // Both sides are divided by below, so an empty picture is turned away first, with the cursor
  // unmoved.
  if (picture.width == 0 || picture.height == 0) return false;
  const float column = context.content_width_mm();
  const float w0 = static_cast<float>(picture.width) * kMmPer300DpiPixel;
  const float h0 = static_cast<float>(picture.height) * kMmPer300DpiPixel;
  // Height decides first: factor 1.2 at 10 pt asks for 12 pt, about 4.23 mm, so a picture 300
  // pixels high (25.4 mm) gets a scale of about 0.167. The next line falls back to the column's
  // width when that is too wide or not finite.
  float scale = factor * size_pt * mm_per_pt / h0;
  if (!std::isfinite(scale) || scale * w0 > column) scale = column / w0;
  float bottom = context.cursor_y_mm - h0 * scale;
  if (lower_limit(context) > bottom) {
    start_new_page(context);
    // The new page has moved the cursor, so the lower edge must be worked out again from it.
    bottom = context.cursor_y_mm - h0 * scale;
  }
  const float x = context.margin_left_mm + std::max(0.0f, (column - w0 * scale) * 0.5f);
  add_picture(context, picture, x, bottom, scale);
  // Leaves room for the ascenders of a line whose baseline is set at the cursor. The max keeps a
  // negative ascender from raising the cursor back into the picture.
  context.cursor_y_mm = bottom - std::max(0.0f, body_ascender_mm(context, size_pt));
  return true;
}

namespace {

// The header picture's share of the column and the gap below it, as the style sets them (in ems
// of the style's base size, a Large Print edition too).
float header_share(const model::Chapter& chapter) {
  // A percentage of 60 gives 0.6, while 5 is raised to 0.1 and 150 cut to 1. Unset or not finite
  // means the whole column.
  if (chapter.header_image_width_pct && std::isfinite(*chapter.header_image_width_pct))
    return std::clamp(*chapter.header_image_width_pct / 100.0f, 0.1f, 1.0f);
  return 1;
}

// A gap outside 0 to 2 ems is not clamped but replaced by 4 mm, as is an unset one. One em at 12
// pt is about 4.23 mm.
float header_gap_mm(const PdfWriterContext& context, std::optional<float> size_pt = std::nullopt) {
  const auto& gap_em = style_of(context).header_image_gap_em;
  return gap_em && std::isfinite(*gap_em) && *gap_em >= 0 && *gap_em <= 2
             ? *gap_em * size_pt.value_or(context.profile_base_size_pt()) * mm_per_pt
             : 4.0f;
}

}  // namespace

// Measures without drawing, and leaves the flattened picture in the store for the draw that
// follows. The room left on the page plays no part here, whereas draw_chapter_header_image may
// shrink the picture to it, so a change to the shared limits belongs in both.
float chapter_header_image_height(const PdfWriterContext& context,
                                  const std::vector<model::ImageAsset>& assets,
                                  const std::filesystem::path& project, const model::Chapter& chapter,
                                  std::optional<float> gap_size_pt) {
  if (!chapter.header_image_asset_id) return 0;
  auto found = flattened_asset(assets, project, *chapter.header_image_asset_id, page_paper(context));
  if (!found) return 0;
  const float w0 = static_cast<float>(found->width) * kMmPer300DpiPixel;
  const float h0 = static_cast<float>(found->height) * kMmPer300DpiPixel;
  if (!(w0 > 0) || !(h0 > 0)) return 0;
  // For 1800 by 900 pixels (152.4 by 76.2 mm) in a 110 mm column at full share, the width allows
  // 0.722 and the height 0.656; the smaller wins and the picture stands 50 mm high.
  const float scale = std::min(context.content_width_mm() * header_share(chapter) / w0, 50.0f / h0);
  return h0 * std::min(scale, 1.0f) + header_gap_mm(context, gap_size_pt);
}

void draw_chapter_header_image(PdfWriterContext& context, const std::vector<model::ImageAsset>& assets,
                               const std::filesystem::path& project, const model::Chapter& chapter) {
  if (!chapter.header_image_asset_id) return;
  auto found = flattened_asset(assets, project, *chapter.header_image_asset_id, page_paper(context));
  if (!found) return;
  const PlacedPicture& picture = *found;
  const float column = context.content_width_mm();
  const float share = header_share(chapter);
  const float w0 = static_cast<float>(picture.width) * kMmPer300DpiPixel;
  const float h0 = static_cast<float>(picture.height) * kMmPer300DpiPixel;
  const float gap = header_gap_mm(context);
  // With 5 mm or less left on the page the picture goes to the next one rather than to nothing.
  if (context.cursor_y_mm - lower_limit(context) - 5 <= 0) start_new_page(context);
  // Read after the possible page break, since both cursor and lower limit belong to the current
  // page.
  const float height_limit = std::min(context.cursor_y_mm - lower_limit(context) - 5, 50.0f);
  float scale = std::min({height_limit / h0, share * column / w0, 1.0f});
  if (!(scale > 0)) return;
  // The 5 mm held back covers the default gap of 4 mm but not a wider one: 2 ems at 12 pt take
  // about 8.5 mm, and a picture that filled the room then moves to the next page.
  if (lower_limit(context) > context.cursor_y_mm - (h0 * scale + gap)) start_new_page(context);
  const float x = context.margin_left_mm + (column - w0 * scale) * 0.5f;
  add_picture(context, picture, x, context.cursor_y_mm - h0 * scale, scale);
  context.cursor_y_mm -= h0 * scale + gap;
}

void draw_opener_background(PdfWriterContext& context, const model::Chapter& chapter,
                            const std::vector<model::ImageAsset>& assets,
                            const std::filesystem::path& project) {
  const auto& decoration = style_of(context).page_decoration;
  auto background = d::opener_background(decoration, chapter.opener_background_disabled.value_or(false),
                                         chapter.opener_background_asset_id, chapter.opener_background_opacity);
  if (!background) return;
  auto found =
      flattened_asset(assets, project, background->asset_id, page_paper(context), background->opacity);
  if (!found) return;
  const PlacedPicture& picture = *found;
  const float bleed = context.bleed_mm;
  // The page's width holds one bleed and its height two: a page of 151 by 216 mm with 3 mm of
  // bleed has a trim of 148 by 210 mm.
  const float trim_w = context.page_width_mm - bleed, trim_h = context.page_height_mm - 2 * bleed;
  const float w0 = static_cast<float>(picture.width) * kMmPer300DpiPixel;
  const float h0 = static_cast<float>(picture.height) * kMmPer300DpiPixel;
  // The larger ratio covers the area and lets the other side run over; the smaller fits the whole
  // picture inside. With a bleed the picture covers even when it is set to be contained, as the
  // paper would otherwise show at the edge. Bleed is added on both sides of the width because the
  // picture is centred on the trim, not on the page.
  float scale = bleed > 0 || !background->contain
                    ? std::max((trim_w + 2 * bleed) / w0, (trim_h + 2 * bleed) / h0)
                    : std::min(trim_w / w0, trim_h / h0);
  // On odd page counts the trim starts at the left edge and the bleed lies to its right; on even
  // ones the bleed comes first.
  const float origin_x = context.page_count % 2 == 1 ? 0.0f : bleed;
  const float centre_x = origin_x + trim_w * 0.5f, centre_y = bleed + trim_h * 0.5f;
  float width = w0 * scale, height = h0 * scale;
  float offset_x = 0, offset_y = 0;
  if (const auto placement = d::opener_background_placement(chapter)) {
    width *= placement->scale_pct / 100.0f;
    height *= placement->scale_pct / 100.0f;
    // Offsets are shares of the trim, not of the picture: 10 percent down on a height of 210 mm
    // moves it 21 mm. The vertical one changes sign because heights here count upwards.
    offset_x = placement->offset_x_pct / 100.0f * trim_w;
    offset_y = -placement->offset_y_pct / 100.0f * trim_h;  // down the page
    // add_picture takes only the scale, so the placement's enlargement must go back into it;
    // otherwise the picture would be centred for one size and drawn at another.
    scale = width / w0;
  }
  add_picture(context, picture, centre_x - width * 0.5f + offset_x, centre_y - height * 0.5f + offset_y, scale);
  if (bleed > 0 || !background->contain) record_page_in_bleed(context);
}

std::optional<PlacedPicture> chapter_ornament_picture(const PdfWriterContext& context,
                                                      const model::Book& book,
                                                      const std::filesystem::path& project,
                                                      const model::Chapter& chapter) {
  // Tested first, so that no ornament is looked up or read when the print settings turn them off.
  if (book.export_settings.print.chapter_ornament_disabled.value_or(false)) return std::nullopt;
  auto ornament = d::resolve_chapter_ornament(chapter, style_of(context));
  if (!ornament) return std::nullopt;
  const PaperColour paper = page_paper(context);
  if (ornament->kind == d::ChapterOrnament::Kind::asset)
    return flattened_cover_asset(book, project, ornament->id, paper);
  return flattened_ornament(ornament->id, ornament->colour, paper);
}

bool draw_scene_break_ornament(PdfWriterContext& context, const model::Book& book,
                               const std::filesystem::path& project, const model::SceneBreak& scene_break,
                               float body_size_pt) {
  const auto& style = style_of(context);
  const PaperColour paper = page_paper(context);
  std::optional<PlacedPicture> picture;
  // A break whose own picture cannot be had still falls through to the profile's choice below.
  if (scene_break.ornament_asset_id)
    picture = flattened_cover_asset(book, project, *scene_break.ornament_asset_id, paper);
  // The profile's picture, once set, is the last word, even when it cannot be had.
  if (!picture && style.scene_break_ornament_asset_id) {
    picture = flattened_cover_asset(book, project, *style.scene_break_ornament_asset_id, paper);
  } else if (!picture && style.scene_break_ornament_id) {
    picture = flattened_ornament(*style.scene_break_ornament_id, style.scene_break_ornament_color, paper);
  }
  // Nothing has been drawn and the cursor has not moved, so the caller can still set something
  // else in its place.
  if (!picture) return false;
  const auto& scale = style.scene_break_ornament_scale;
  // The style's scale is held between 0.5 and 2, so the ornament asks for 0.6 to 2.4 text sizes.
  // Unset at 11 pt it asks for 13.2 pt, about 4.66 mm, unless the column's width cuts it down.
  const float factor = 1.2f * (scale && std::isfinite(*scale) ? std::clamp(*scale, 0.5f, 2.0f) : 1.0f);
  return place_centered_image(context, *picture, factor, body_size_pt);
}

}  // namespace sorvel::print
