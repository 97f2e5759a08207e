/*
 * Draws a book's cover wrap (back panel, spine and front panel on one sheet) as a single-page PDF
 * held in memory, and measures the spine lines for the checklist. A page count the paper rules
 * refuse, a font that will not load or a glyph no face can show ends the render with an error;
 * missing artwork only gives a marked placeholder and an entry in the result. Rectangles come from
 * the layout in inches and are turned into millimetres and then points at the moment of drawing.
 * All drawing goes through one shared sheet onto one layer, so call order is paint order, and the
 * fill colour set last applies to the text that follows. The measuring path loads its fonts and
 * lays out the spine with the same calls as the render, so both give the same lines.
 */
#include "src/app/version/sorvel_version.hpp"
#include "src/domain/print_checks/cover_wrap/cover_wrap_pdf.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "model/story/utf.hpp"
#include "pdfwriter/pdfwriter.hpp"
#include "src/domain/layout/cover/cover_wrap.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/domain/print_checks/pdf_reading/pdf_title_fixup.hpp"
#include "src/domain/print_checks/rates/print_rates.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::domain {
namespace j = sorvel::json;
namespace pw = sorvel::pdfwriter;

// The quoted names are the JSON keys and stand apart from the C++ names: renaming a member leaves
// the output alone, while editing a string changes what readers of the JSON see.
SORVEL_JSON_RECORD_TABLE(
    CoverWrapResult, "CoverWrapResult", j::RecordOptions{}, j::field<&CoverWrapResult::path>("path"),
    j::field<&CoverWrapResult::width_in>("widthIn"), j::field<&CoverWrapResult::height_in>("heightIn"),
    j::field<&CoverWrapResult::spine_in>("spineIn"), j::field<&CoverWrapResult::page_count>("pageCount"),
    j::field<&CoverWrapResult::paper>("paper"), j::field<&CoverWrapResult::channel>("channel"),
    j::field<&CoverWrapResult::binding>("binding"), j::field<&CoverWrapResult::placeholders>("placeholders"),
    j::field<&CoverWrapResult::spine_typeset>("spineTypeset"));

namespace {

constexpr double kMmPerIn = 25.4;
// One point is 25.4 / 72 mm; this turns type sizes into line distances on a page laid out in
// millimetres.
constexpr double kMmPerPt = 0.35277778;
constexpr pw::RgbColor kWhite{1, 1, 1};
constexpr pw::RgbColor kBlack{0, 0, 0};
constexpr pw::RgbColor kPlaceholderFill{0.957f, 0.937f, 0.902f};
constexpr pw::RgbColor kPlaceholderInk{0.651f, 0.227f, 0.169f};

// What the drawing helpers share. It borrows the document, the fonts and the table by reference,
// so all three must outlive it, and the layer handle must belong to that same document, because
// layer() looks it up there on each call.
struct Sheet {
  pw::PdfDocument& document;
  pw::PdfLayerRef layer_ref;
  fonts::DocumentFonts& fonts;
  const fonts::FontTable& table;
  pw::PdfLayer& layer() { return *pw::layer_record(document, layer_ref); }
};

// Corners in order round the rectangle, starting at its x, y corner, with y growing upwards as in
// PDF. The ring is left open: filling does not need the first point again, stroking does. An inch
// becomes 25.4 mm and then 72 pt.
std::vector<pw::PdfPoint> corners_pt(const Rect& r) {
  auto pt = [](double in) { return pw::mm_to_pt(in * kMmPerIn); };
  return {{pt(r.x), pt(r.y)},
          {pt(r.x + r.width), pt(r.y)},
          {pt(r.x + r.width), pt(r.y + r.height)},
          {pt(r.x), pt(r.y + r.height)}};
}

}  // namespace

// Leaves the layer's fill colour set to `colour`. Text is painted with the fill colour too, so a
// caller that writes on the rectangle must set its ink after this call, or the words vanish into
// the background.
void fill_cover_rect(pw::PdfLayer& layer, const Rect& r, pw::RgbColor colour) {
  pw::layer_set_color(layer, pw::PaintTarget::fill, colour);
  pw::layer_add_polygon(layer, {corners_pt(r)}, pw::PaintMode::fill, pw::WindingRule::non_zero);
}

// Changes only the outline colour and the line width, so a fill colour chosen earlier still holds
// afterwards.
void stroke_placeholder_rect(pw::PdfLayer& layer, const Rect& r) {
  pw::layer_set_color(layer, pw::PaintTarget::outline, kPlaceholderInk);
  pw::layer_add_operation(layer, "w", {1.0});
  auto points = corners_pt(r);
  // Repeats the first corner so that the fourth side is drawn as well.
  points.push_back(points.front());
  pw::layer_add_line(layer, points, true);
}

namespace {

// One line of text centred on a rectangle's width (inches), baseline in millimetres.
void draw_centred_line(Sheet& sheet, const fonts::FontSlot& slot, bool bold, std::string_view text,
                       float size_pt, double x_in, double width_in, double baseline_mm) {
  // Sets no colour: the text takes the layer's current fill. The width is measured with the same
  // slot and style that are drawn, otherwise the line would sit off centre.
  auto style = bold ? fonts::FaceStyle::Bold : fonts::FaceStyle::Regular;
  double width_mm = fonts::measure_text_width_in_table(sheet.table, slot, style, text, size_pt);
  double x_mm = (x_in + width_in / 2) * kMmPerIn - width_mm / 2;
  auto font = fonts::font_ref_for_face(sheet.fonts, &sheet.table, slot, style);
  if (!font) return;
  auto& layer = sheet.layer();
  pw::layer_add_operation(layer, "BT");
  pw::layer_add_operation(layer, "Tf", {pw::pdf_name(font->resource_name), static_cast<double>(size_pt)});
  // The first four numbers are the identity matrix (no scaling or turning), so the size comes from
  // Tf alone and the last two place the baseline's start in points.
  pw::layer_add_operation(layer, "Tm", {1.0, 0.0, 0.0, 1.0, pw::mm_to_pt(x_mm), pw::mm_to_pt(baseline_mm)});
  pw::layer_add_operation(layer, "Tj", {pw::encode_text_for_font(sheet.document, *font, text)});
  pw::layer_add_operation(layer, "ET");
}

// The largest size from `start` down in half points (not below 5) whose line fits the width.
float fitted_size(Sheet& sheet, const fonts::FontSlot& slot, bool bold, std::string_view text, float start,
                  double width_mm) {
  auto style = bold ? fonts::FaceStyle::Bold : fonts::FaceStyle::Regular;
  float size = start;
  // Stops at 5 points even when the line is still too wide, so the result is a best effort and not
  // a promise that the text fits.
  while (size > 5 && fonts::measure_text_width_in_table(sheet.table, slot, style, text, size) > width_mm)
    size -= 0.5f;
  return size;
}

// `panel` is the area filled and `trim` the part outlined and written in. `label` is taken by
// value because its first letter is raised in place, so it must not be empty: "back cover" gives
// "Back cover artwork missing".
void draw_panel_placeholder(Sheet& sheet, const Rect& panel, const Rect& trim, std::string label) {
  fill_cover_rect(sheet.layer(), panel, kPlaceholderFill);
  stroke_placeholder_rect(sheet.layer(), trim);
  pw::layer_set_color(sheet.layer(), pw::PaintTarget::fill, kPlaceholderInk);
  label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  const std::string first = label + " artwork missing";
  const std::string second = "Add it in Metadata \u2192 Cover artwork, then export the wrap again.";
  // The lines may use 86% of the trim width, which keeps them clear of the outline: 5.16 in on a 6
  // in panel.
  const double room_mm = trim.width * 0.86 * kMmPerIn;
  const fonts::FontSlot heading{fonts::SlotKind::Heading};
  const fonts::FontSlot body{fonts::SlotKind::Body};
  float size1 = fitted_size(sheet, heading, true, first, 18, room_mm);
  float size2 = fitted_size(sheet, body, false, second, 11, room_mm);
  double baseline1 = (trim.y + trim.height * 0.5) * kMmPerIn;
  // The second baseline hangs 1.8 times the first line's final size below it. At 18 pt that is
  // about 11.4 mm, and the gap shrinks along with a heading that had to be made smaller.
  draw_centred_line(sheet, heading, true, first, size1, trim.x, trim.width, baseline1);
  draw_centred_line(sheet, body, false, second, size2, trim.x, trim.width,
                    baseline1 - size1 * kMmPerPt * 1.8);
}

// The branch mark's words wrapped to the width at 10 pt in the body face: whole words first, then
// any line still too wide broken between characters.
std::vector<std::string> wrap_branch_mark(const fonts::FontTable& table, std::string_view text,
                                          double limit_mm) {
  const fonts::FontSlot body{fonts::SlotKind::Body};
  auto width = [&](std::string_view piece) {
    return fonts::measure_text_width_in_table(table, body, fonts::FaceStyle::Regular, piece, 10);
  };
  // With no room at all nothing could be measured against the limit, so the text comes back whole
  // as one line.
  if (limit_mm <= 0) return {std::string(text)};
  // Words part at any Unicode white space (an em space or an ideographic space too).
  std::vector<std::string> words;
  std::size_t word_start = 0;
  for (std::size_t at = 0; at < text.size();) {
    // `next` moves `at` past the character it reads, so `here` keeps the place where that
    // character began. The word ends at `here` and the next one starts at `at`, which drops the
    // white space whatever its length in bytes.
    const std::size_t here = at;
    if (model::utf::is_white_space(model::utf::next(text, at))) {
      // The test skips the empty words that leading or repeated white space would give. Text of
      // white space alone therefore yields no words and, in the end, no lines.
      if (here > word_start) words.emplace_back(text.substr(word_start, here - word_start));
      word_start = at;
    }
  }
  if (text.size() > word_start) words.emplace_back(text.substr(word_start));
  std::vector<std::string> lines;
  const double space = width(" ");
  for (const auto& word : words) {
    // Greedy filling: a word joins the last line while the sum of the measured widths stays within
    // the limit. Words are rejoined with one plain space, whatever separated them before.
    if (!lines.empty() && width(lines.back()) + space + width(word) <= limit_mm) {
      lines.back() += " " + word;
    } else {
      lines.push_back(word);
    }
  }
  std::vector<std::string> broken;
  for (const auto& line : lines) {
    if (width(line) <= limit_mm) {
      broken.push_back(line);
      continue;
    }
    std::string piece;
    for (std::size_t i = 0; i < line.size();) {
      // Takes in the UTF-8 continuation bytes (binary 10xxxxxx), so a break never falls inside a
      // character: an em dash, three bytes long, moves as one unit.
      std::size_t next = i + 1;
      while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80) ++next;
      const std::string character = line.substr(i, next - i);
      // The check for an empty piece lets a single character wider than the limit have a line of
      // its own; without it an empty line would be pushed first.
      if (!piece.empty() && width(piece + character) > limit_mm) {
        broken.push_back(std::move(piece));
        // A moved-from string has no guaranteed content, so it is cleared before it is filled
        // again.
        piece.clear();
      }
      piece += character;
      i = next;
    }
    if (!piece.empty()) broken.push_back(std::move(piece));
  }
  return broken;
}

// The artwork in any format the picture decoder reads, as 8-bit RGB flattened onto white.
std::optional<pw::RgbImage> decode_artwork(const std::string& bytes) {
  auto picture = decode_raster_rgba(bytes);
  if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
  pw::RgbImage out;
  out.width = picture->width;
  out.height = picture->height;
  // Widened before multiplying, as two 32-bit sides can overflow: 70000 × 70000 does not fit in 32
  // bits. The next test then makes sure the buffer really holds four bytes for each pixel before
  // the loop reads it.
  const std::size_t count = std::size_t{picture->width} * picture->height;
  if (picture->pixels.size() < count * 4) return std::nullopt;
  out.rgb.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    // Each channel is mixed with white by its alpha, and the added 127 rounds to the nearest
    // value. Black at alpha 128 gives (0 + 127 × 255 + 127) / 255 = 127; alpha 255 keeps the
    // colour and alpha 0 gives 255.
    const unsigned a = picture->pixels[i * 4 + 3];
    for (int c = 0; c < 3; ++c)
      out.rgb[i * 3 + c] =
          static_cast<std::uint8_t>((picture->pixels[i * 4 + c] * a + (255 - a) * 255 + 127) / 255);
  }
  return out;
}

// The marked spine of missing spine artwork: its fill, the safe area outlined, and the words
// along the spine when a 7-point line fits inside it.
void draw_spine_placeholder(Sheet& sheet, const Rect& spine, const Rect& safe) {
  fill_cover_rect(sheet.layer(), spine, kPlaceholderFill);
  stroke_placeholder_rect(sheet.layer(), safe);
  // The fill and outline are already drawn, so a narrow spine is still marked, only without words.
  // The width limit is the one at which the size formula below reaches 7 points: 0.10208 × 25.4 /
  // 0.37041664 = 7.
  if (!(safe.width - 0.125 >= 0.10208332785784095 && safe.height - 0.7 > 0)) return;
  const fonts::FontSlot heading{fonts::SlotKind::Heading};
  constexpr std::string_view kText = "SPINE ARTWORK MISSING";
  // The divisor is 1.05 times the millimetres in a point, so the type takes slightly less than the
  // free width. A safe area 0.35 in wide leaves 0.225 in or 5.715 mm, which gives about 15.4 pt.
  float size = static_cast<float>(std::clamp((safe.width - 0.125) * kMmPerIn / 0.37041664, 7.0, 20.0));
  const double room_mm = (safe.height - 0.7) * kMmPerIn;
  while (size > 7 && fonts::measure_text_width_in_table(sheet.table, heading, fonts::FaceStyle::Bold, kText,
                                                        size) > room_mm)
    size -= 0.5f;
  // The start size need not be a half point, so the steps can jump past 7: from 15.43 they reach
  // 7.43 and then 6.93. This brings the size back up to 7, and the ellipsis fitting then shortens
  // the words if they are still too long.
  size = std::max(size, 7.0f);
  const std::string shown =
      fonts::fit_text_with_ellipsis(sheet.table, heading, fonts::FaceStyle::Bold, kText, size, room_mm);
  if (shown.empty()) return;
  pw::layer_set_color(sheet.layer(), pw::PaintTarget::fill, kPlaceholderInk);
  // The line starts 0.35 in below the top of the safe area, half of the 0.7 in taken off its
  // length above, so the same margin is left at the far end.
  fonts::emit_spine_text(sheet.fonts, sheet.layer_ref, sheet.table, heading, true, shown, size,
                         safe.x + safe.width / 2, safe.y + safe.height - 0.35);
}

// Fills the rectangle with the picture, cropped to its proportions from the centre.
bool place_cover_artwork(Sheet& sheet, const pw::RgbImage& image, const Rect& r) {
  const double u = image.width, v = image.height;
  const double aspect = r.height > 0 ? r.width / r.height : 0;
  // An empty picture or a rectangle without area has no proportions to crop to. False sends the
  // caller to its placeholder.
  if (u == 0 || v == 0 || !std::isfinite(aspect) || aspect == 0) return false;
  std::uint32_t x0 = 0, y0 = 0, used_w = image.width, used_h = image.height;
  // A picture wider than the rectangle loses its sides, any other loses top and bottom. A 3000 ×
  // 2000 picture on a 6 × 9 in panel keeps round(0.6667 × 2000) = 1333 columns, starting at column
  // (3000 - 1333) / 2 = 833. The clamp keeps at least one pixel.
  if (aspect < u / v) {
    used_w = static_cast<std::uint32_t>(std::clamp(std::round(aspect * v), 1.0, u));
    x0 = (image.width - used_w) / 2;
  } else {
    used_h = static_cast<std::uint32_t>(std::clamp(std::round(u / aspect), 1.0, v));
    y0 = (image.height - used_h) / 2;
  }
  pw::RgbImage window;
  window.width = used_w;
  window.height = used_h;
  window.rgb.reserve(std::size_t{used_w} * used_h * 3);
  for (std::uint32_t row = y0; row < y0 + used_h; ++row) {
    // Rows are stored without padding at three bytes a pixel, so the offset counts whole source
    // rows first and then the cropped columns.
    auto start = image.rgb.begin() + (std::size_t{row} * image.width + x0) * 3;
    window.rgb.insert(window.rgb.end(), start, start + std::size_t{used_w} * 3);
  }
  auto xobject = pw::image_xobject_from_image(std::move(window));
  if (!xobject) return false;
  // The size the window would have at 300 pixels per inch; the scales stretch it from there to the
  // rectangle. 1333 columns are 4.44 in, so a 6 in panel needs a scale of about 1.35. The figure
  // must match the dpi given in the placement, or the picture comes out at the wrong size.
  const double natural_w = used_w / 300.0 * kMmPerIn, natural_h = used_h / 300.0 * kMmPerIn;
  pw::ImagePlacement placement;
  placement.x_pt = pw::mm_to_pt(r.x * kMmPerIn);
  placement.y_pt = pw::mm_to_pt(r.y * kMmPerIn);
  placement.scale_x = r.width * kMmPerIn / natural_w;
  placement.scale_y = r.height * kMmPerIn / natural_h;
  placement.dpi = 300;
  return pw::add_image_to_layer(sheet.document, sheet.layer_ref, *xobject, placement).ok();
}

// The artwork of the book's asset with that id, decoded; none without the asset, its file or a
// picture the decoder reads.
std::optional<pw::RgbImage> load_cover_image(const model::Book& book, const std::filesystem::path& project,
                                             const CoverArtFiles& files,
                                             const std::optional<std::string>& asset_id) {
  auto name = read_project_asset(book, project, asset_id);
  if (!name) return std::nullopt;
  auto bytes = files.read(*name);
  if (!bytes) return std::nullopt;
  return decode_artwork(*bytes);
}

// False covers every way the artwork can fail, from an unknown asset id to a picture the writer
// will not place. The caller then draws the placeholder and records the panel's name.
bool draw_artwork(Sheet& sheet, const model::Book& book, const std::optional<std::string>& asset_id,
                  const Rect& r, const std::filesystem::path& project, const CoverArtFiles& files) {
  auto image = load_cover_image(book, project, files, asset_id);
  return image && place_cover_artwork(sheet, *image, r);
}

// Codes 0 to 3 are cast as they are and any larger one becomes 0, so the enum never holds a value
// outside that range.
PaperType paper_type(std::uint8_t code) { return static_cast<PaperType>(code < 4 ? code : 0); }

// The fonts of the active style, with the two faces the wrap writes in (heading bold, body
// regular) registered with the document up front: a face the writer refuses ends the export
// here instead of leaving the spine and the mark without their words.
Result<fonts::FontTable> load_wrap_fonts(const model::Book& book, const std::filesystem::path& project,
                                         fonts::DocumentFonts& document_fonts) {
  fonts::FontTable table = fonts::cover_wrap_fonts(book, project);
  const std::pair<fonts::SlotKind, fonts::FaceStyle> used[] = {
      {fonts::SlotKind::Heading, fonts::FaceStyle::Bold}, {fonts::SlotKind::Body, fonts::FaceStyle::Regular}};
  for (const auto& [kind, style] : used) {
    const fonts::FontSet* set = font_set_for_slot(table, fonts::FontSlot{kind});
    if (!set || !set->regular) continue;  // the standard PDF font stands in
    auto registered = fonts::font_ref_for_face(document_fonts, &table, fonts::FontSlot{kind}, style);
    if (!registered)
      return make_error("Cannot load the font \"" + set->family + "\": " + registered.error().display_text());
  }
  return table;
}

}  // namespace

Result<CoverWrapPdf> render_cover_wrap_pdf(const model::Book& book, const std::filesystem::path& project,
                                           std::uint32_t page_count, const CoverArtFiles& files,
                                           const std::optional<std::string>& branch_mark,
                                           const std::optional<std::string>& marked_title) {
  const auto& print = book.export_settings.print;
  // Filled only as far as the page count check needs. Its paper also names the paper in the
  // result, so a code above 3 is reported there as paper 0.
  CostQuoteRequest request;
  request.trim_width_in = print.page_settings.trim_width_in;
  request.trim_height_in = print.page_settings.trim_height_in;
  request.paper = paper_type(paper_code_from_word(print.paper));
  request.channel = print_channel_from_word(print.channel);
  request.hardback = is_hardback_binding(print.binding);
  // Comes before the layout and any drawing, so a page count the check refuses costs no work and
  // its message reaches the caller unchanged.
  if (auto message = check_kdp_paper_page_count(request, page_count)) return make_error(*message);

  const CoverWrapLayout layout = cover_wrap_dimensions(book, page_count);
  const auto& g = layout.geometry;
  const double W = g.width_in, H = g.height_in, r = g.outer_allowance_in;

  const std::string title = book.metadata.title + " \u2014 cover wrap";
  auto made = pw::new_pdf_document(title, W * 72, H * 72, "Cover");
  auto& document = *made.document;
  pw::set_document_info(document, "Sorvel", "Sorvel " + std::string(app::sorvel_version()), book.metadata.author_name);
  pw::PdfDictionary boxes;
  boxes.set("BleedBox", pw::PdfArray{{0.0, 0.0, W * 72, H * 72}});
  // The bleed box is the whole sheet and the trim box lies the outer allowance inside it on all
  // four sides. A 12.5 × 9.25 in sheet with 0.125 in gives a trim box of 9, 9, 891, 657 points.
  boxes.set("TrimBox", pw::PdfArray{{r * 72, r * 72, (W - r) * 72, (H - r) * 72}});
  if (auto set = pw::set_page_extra_dictionary(document, made.page, boxes); !set)
    return make_error("Cannot render the cover wrap PDF: " + set.error().display_text());

  // Declared after the document it works on, so it is destroyed first.
  fonts::DocumentFonts document_fonts(document);
  auto loaded_fonts = load_wrap_fonts(book, project, document_fonts);
  if (!loaded_fonts) return std::move(loaded_fonts).take_error();
  const fonts::FontTable& table = *loaded_fonts;
  Sheet sheet{document, made.layer, document_fonts, table};

  // The path is not filled in here, because this function only produces bytes and writes no file.
  CoverWrapResult result;
  result.width_in = W;
  result.height_in = H;
  result.spine_in = g.spine_in;
  result.page_count = page_count;
  result.paper = std::string(paper_word(request.paper));
  result.channel = g.channel;
  result.binding = g.binding;

  // White goes down first, under everything else, so whatever the later steps do not cover stays
  // white.
  fill_cover_rect(sheet.layer(), {0, 0, W, H}, kWhite);
  // Artwork fills the whole side, while the placeholder fills that side but is outlined and worded
  // within the panel rectangle.
  if (!draw_artwork(sheet, book, layout.back_cover_asset_id, layout.back_side, project, files)) {
    draw_panel_placeholder(sheet, layout.back_side, layout.back_panel, "back cover");
    result.placeholders.push_back("back cover");
  }
  if (!draw_artwork(sheet, book, layout.front_cover_asset_id, layout.front_side, project, files)) {
    draw_panel_placeholder(sheet, layout.front_side, layout.front_panel, "front cover");
    result.placeholders.push_back("front cover");
  }

  // Black suits the white sheet, so it stays unless a dark spine colour is painted below.
  pw::RgbColor type = kBlack;
  if (layout.spine_fill == SpineFill::artwork) {
    if (!draw_artwork(sheet, book, layout.spine_artwork_asset_id, layout.spine, project, files)) {
      draw_spine_placeholder(sheet, layout.spine, layout.spine_text_box);
      result.placeholders.push_back("spine");
    }
  } else if (layout.spine_fill == SpineFill::colour && layout.spine_colour) {
    // The same reading of the colour text as the geometry's, which chose the colour fill.
    if (auto parsed = parse_hex_color(*layout.spine_colour)) {
      const pw::RgbColor colour{parsed->r, parsed->g, parsed->b};
      fill_cover_rect(sheet.layer(), layout.spine, colour);
      // Weighted brightness decides the ink. Pure red scores 0.299 and gets white words; yellow
      // scores 0.299 + 0.587 = 0.886 and keeps black.
      if (0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue < 0.55) type = kWhite;
    }
  }
  // A spine meant for artwork gets no typeset text, even when the artwork was missing and the
  // placeholder was drawn.
  if (layout.spine_fill != SpineFill::artwork && layout.spine_text) {
    const auto& box = layout.spine_text_box;
    pw::layer_set_color(sheet.layer(), pw::PaintTarget::fill, type);
    for (const auto& line : fonts::layout_spine_text(table, box.x, box.y, box.width, box.height,
                                                     layout.spine_text->first, layout.spine_text->second)) {
      const bool is_title = line.role == "title";
      fonts::emit_spine_text(document_fonts, made.layer, table,
                             fonts::FontSlot{is_title ? fonts::SlotKind::Heading : fonts::SlotKind::Body},
                             is_title, line.text, line.size_pt, line.center_x_in, line.start_y_in);
    }
    result.spine_typeset = true;
  }

  // Painted after the panels, so the mark stays readable over the front artwork or its
  // placeholder.
  if (branch_mark) {
    // The mark hangs in a white box 1/8 in inside the front trim's top and sides.
    const Rect& f = layout.front_panel;
    // The box is 0.25 in narrower than the panel and the words keep 2 mm from each of its sides:
    // on a 6 in panel, 5.75 × 25.4 - 4 = 142.05 mm.
    const auto lines = wrap_branch_mark(table, *branch_mark, (f.width - 0.25) * kMmPerIn - 4);
    // Each line takes 4.9388885 mm, which is 14 points for 10-point type, plus 2 mm above and
    // below. Two lines make (9.88 + 4) / 25.4, about 0.55 in. The box grows downwards, as its top
    // edge is fixed.
    const double h = (static_cast<double>(lines.size()) * 4.9388885 + 4) / kMmPerIn;
    const Rect box{f.x + 0.125, f.y + f.height - 0.125 - h, f.width - 0.25, h};
    fill_cover_rect(sheet.layer(), box, kWhite);
    pw::layer_set_color(sheet.layer(), pw::PaintTarget::fill, kBlack);
    for (std::size_t i = 0; i < lines.size(); ++i)
      draw_centred_line(sheet, fonts::FontSlot{fonts::SlotKind::Body}, false, lines[i], 10, box.x, box.width,
                        (box.y + h) * kMmPerIn - 2 - 3.5277777 - static_cast<double>(i) * 4.9388885);
  }

  // The text guard: spine text that no loaded face can show ends the export with its report.
  if (auto missing = fonts::check_text_glyphs(document_fonts)) return make_error(*missing);
  // Saving follows the glyph check, so a wrap with words that cannot be shown is never turned into
  // bytes. The bytes then move on to the title step, which returns the final ones.
  auto saved = pw::save_pdf_document(document);
  if (!saved) return make_error("Cannot render the cover wrap PDF: " + saved.error().display_text());
  // The Info title names the branch of an experimental branch book, as its interior does.
  auto fixed =
      fix_pdf_title_author(book, std::move(*saved), marked_title.value_or(book.metadata.title) + " \u2014 cover wrap");
  if (!fixed) return std::move(fixed).take_error();
  return CoverWrapPdf{std::move(*fixed), std::move(result)};
}

// An empty list has several causes: the layout has no spine text, a font was refused, or the
// layout of the lines gave none.
std::vector<fonts::SpineTextItem> measure_spine_text(const model::Book& book,
                                                     const std::filesystem::path& project,
                                                     const CoverWrapLayout& layout) {
  if (!layout.spine_text) return {};
  // The fonts are loaded into a small scratch document, as for a real wrap, so a face the writer
  // refuses gives no lines here either; the document is dropped unwritten.
  constexpr double kScratchPt = 10 * 72 / 25.4;
  // The page is only 10 mm square, about 28.3 points, because nothing is drawn on it; the spine is
  // measured against the box from the layout.
  auto scratch = pw::new_pdf_document("spine measure", kScratchPt, kScratchPt, "Measure");
  fonts::DocumentFonts document_fonts(*scratch.document);
  auto table = load_wrap_fonts(book, project, document_fonts);
  if (!table) return {};
  const auto& box = layout.spine_text_box;
  return fonts::layout_spine_text(*table, box.x, box.y, box.width, box.height, layout.spine_text->first,
                                  layout.spine_text->second);
}

std::vector<SpineLine> typeset_spine_lines(const model::Book& book, const std::filesystem::path& project,
                                           const CoverWrapLayout& layout) {
  std::vector<SpineLine> lines;
  // The values are matched by position to the order in which SpineLine declares its members.
  // Several of them are doubles, so reordering either side would swap measurements without a
  // compile error.
  for (const auto& item : measure_spine_text(book, project, layout))
    lines.push_back({item.role, item.bold, item.size_pt, item.center_x_in, item.start_y_in, item.length_in});
  return lines;
}

std::string cover_wrap_write_error(const std::string& io_error) {
  return "Cannot write the cover wrap PDF: " + io_error;
}

std::string cover_wrap_result_to_json(const CoverWrapResult& result) { return j::write_compact(result); }

}  // namespace sorvel::domain
