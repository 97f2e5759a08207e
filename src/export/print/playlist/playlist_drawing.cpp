/*
 * Turns playlist text into measured lines and puts lines, rectangles, QR codes and artwork on the
 * PDF page. Text is first wrapped into PrintLine values, which carry their own slot, size and
 * face, so the same lines can be measured for height and later drawn without wrapping again.
 * Drawing text moves the cursor in the context down and may start a new page. Rectangles, codes
 * and artwork take their place from the caller instead, so room for them has to be made beforehand
 * with break_page_for.
 */
#include "src/export/print/playlist/playlist_drawing.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/sections/verification_qr.hpp"
#include "src/fonts/pdf/text_fitting.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::print {

namespace pw = sorvel::pdfwriter;

namespace {

// Turns picture pixels into millimetres: 600 pixels are 600 / 300 × 25.4 = 50.8 mm. The fit into
// the box cancels this density out again, so the drawn size depends on the box and the picture's
// proportions alone.
constexpr double kPixelsPerInch = 300.0;

// The point is the top-left corner and y grows upwards, so the lower corners lie at y - height.
void fill_or_stroke(PdfWriterContext& context, float x, float y, float width, float height, bool fill) {
  auto& layer = context.current_layer();
  pw::layer_add_polygon(layer,
                        {{{x * pt_per_mm, y * pt_per_mm},
                          {(x + width) * pt_per_mm, y * pt_per_mm},
                          {(x + width) * pt_per_mm, (y - height) * pt_per_mm},
                          {x * pt_per_mm, (y - height) * pt_per_mm}}},
                        fill ? pw::PaintMode::fill : pw::PaintMode::stroke, pw::WindingRule::non_zero);
}

// Cuts a line wider than the width between grapheme clusters; a lone cluster wider than the
// width stands alone.
void cut_between_clusters(const PdfWriterContext& context, const std::string& line, float size,
                          std::uint8_t face, const domain::TextSlot& slot, float width,
                          std::vector<PrintLine>& out) {
  std::string piece;
  for (const fonts::ClusterRange& cluster : fonts::grapheme_clusters(line)) {
    const std::string next = line.substr(cluster.begin, cluster.end - cluster.begin);
    // The joined text is measured rather than a sum of cluster widths, so whatever shaping does
    // between neighbours counts. The test for an empty piece keeps a first cluster that is too
    // wide from pushing out an empty line.
    if (!piece.empty() && print_text_width(context, piece + next, slot, face, size) > width) {
      out.push_back({piece, slot, size, face});
      piece.clear();
    }
    piece += next;
  }
  if (!piece.empty()) out.push_back({piece, slot, size, face});
}

}  // namespace

float playlist_text_width(const PdfWriterContext& context) { return context.content_width_mm(); }

// The height between the margins, less the strip kept for notes: a 210 mm page with margins of 15
// and 18 mm and a 5 mm reserve holds 172 mm.
float playlist_page_room(const PdfWriterContext& context) {
  return context.page_height_mm - context.margin_top_mm -
         (context.margin_bottom_mm + context.note_reserve_mm);
}

float playlist_bottom_limit(const PdfWriterContext& context) {
  return context.margin_bottom_mm + context.note_reserve_mm;
}

float print_line_height(const PdfWriterContext& context, const PrintLine& line) {
  return context.line_height(line.size);
}

float print_lines_height(const PdfWriterContext& context, const std::vector<PrintLine>& lines) {
  float height = 0;
  for (const PrintLine& line : lines) height += print_line_height(context, line);
  return height;
}

float print_text_width(const PdfWriterContext& context, std::string_view text, const domain::TextSlot& slot,
                       std::uint8_t face, float size) {
  // The estimate without a face counts code points: 10 characters at 10 pt are 45 pt, about 15.9
  // mm.
  if (face_for_slot(context, slot, face)) return measure_text_width(context, slot, text, face, size);
  return static_cast<float>(model::utf::character_count(text)) * 0.45f * size * mm_per_pt;
}

void break_page_for(PdfWriterContext& context, float height_mm) {
  // An exact fit stays on the page. Without the page-top test, something taller than a whole page
  // would leave an empty page before it.
  if (context.cursor_y_mm - height_mm < playlist_bottom_limit(context) && !at_page_top(context))
    start_new_page(context);
}

std::vector<PrintLine> wrap_playlist_text(const PdfWriterContext& context, std::string_view text, float size,
                                          std::uint8_t face, const domain::TextSlot& slot, float width) {
  std::vector<PrintLine> out;
  std::size_t start = 0;
  while (true) {
    // With no line feed left, find answers npos, and min turns that into the end of the text. Text
    // ending in a line feed yields one last empty piece, which is still handed to the wrapper.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    // Without a font table the wrapper measures 0.45 em a character, as the width check does.
    static const fonts::FontTable kNoFonts;
    const fonts::FontTable& table = context.font_table ? *context.font_table : kNoFonts;
    std::vector<std::string> wrapped =
        fonts::wrap_text_to_width(table, piece, size, static_cast<fonts::FaceStyle>(face),
                                  domain::font_slot_for(slot), width, false, 0);
    for (const std::string& line : wrapped) {
      // The 0.01 mm of slack absorbs rounding between the wrapper's measure and this one;
      // otherwise a line that just fills the width could be cut in two.
      if (print_text_width(context, line, slot, face, size) <= width + 0.01f)
        out.push_back({line, slot, size, face});
      else
        cut_between_clusters(context, line, size, face, slot, width, out);
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

void draw_text_lines(PdfWriterContext& context, const std::vector<PrintLine>& lines, float x_offset,
                     float width, bool centred) {
  for (const PrintLine& line : lines) {
    // The height is needed before the break is decided, while x and y are read after it, because a
    // new page brings a new cursor.
    const float height = print_line_height(context, line);
    break_page_for(context, height);
    float x = context.margin_left_mm + x_offset;
    // A line wider than the width would get a negative shift; the floor of 0 starts it at the left
    // edge instead.
    if (centred)
      x += std::max(0.0f, (width - measure_text_width(context, line.slot, line.text, line.face, line.size)) / 2);
    draw_text_at_position(context, line.text, line.size, line.face, line.slot, x, context.cursor_y_mm);
    context.cursor_y_mm -= height;
  }
}

void draw_rect(PdfWriterContext& context, float x, float y, float width, float height, bool fill) {
  fill_or_stroke(context, x, y, width, height, fill);
}

// Filled as a thin rectangle hanging from y, so its thickness does not depend on the line width
// set in the layer.
void draw_hairline(PdfWriterContext& context, float x, float y, float width) {
  draw_rect(context, x, y, width, kPlaylistHairlineMm, true);
}

Result<void> draw_qr_code(PdfWriterContext& context, const std::string& url, float x, float y, float side) {
  // The code is built before anything reaches the layer, so an address that cannot be encoded
  // leaves the page untouched.
  auto grid = build_verification_qr(url);
  if (!grid) return make_error(grid.error());
  auto& layer = context.current_layer();
  // Saves the graphics state, so that colours set for the modules do not reach what is drawn next;
  // the closing Q restores it.
  pw::layer_add_operation(layer, "q");
  draw_qr_grid(context, *grid, x, y, side, 0);  // runs exactly one module high
  pw::layer_add_operation(layer, "Q");
  (void)pw::add_link_annotation(
      *context.document, pw::PdfPageRef{context.page_index},
      pw::PdfRect{x * pt_per_mm, (y - side) * pt_per_mm, (x + side) * pt_per_mm, y * pt_per_mm}, url);
  return {};
}

bool draw_track_artwork(Composition& composition, const model::PlaylistTrack& track, float x, float y,
                        float side) {
  if (!track.artwork_asset_id || track.artwork_asset_id->empty()) return false;
  auto found = composition.pictures.picture(*track.artwork_asset_id);
  // A failed lookup and a null picture both count as having no artwork.
  if (!found || !found.value()) return false;
  const PlacedPicture& picture = **found;
  // A zero side would be divided by below.
  if (picture.width == 0 || picture.height == 0) return false;
  const float wp = static_cast<float>(picture.width / kPixelsPerInch * 25.4);
  const float hp = static_cast<float>(picture.height / kPixelsPerInch * 25.4);
  // The smaller ratio makes both sides fit, and small pictures are enlarged too. In a 20 mm box,
  // 600 × 300 pixels become 20 × 10 mm, while 300 × 600 become 10 × 20 mm and move 5 mm right to
  // sit centred.
  const float k = std::min(side / wp, side / hp);
  auto& context = *composition.context;
  pw::ImagePlacement placement;
  placement.x_pt = (x + (side - wp * k) / 2) * pt_per_mm;
  // The image is placed by its lower edge, so the drawn height is taken off the top.
  placement.y_pt = (y - k * hp) * pt_per_mm;
  // At 72 dpi one pixel is one point, which makes each scale the drawn length in points divided by
  // the pixel count.
  placement.dpi = 72;
  placement.scale_x = wp * k * pt_per_mm / picture.width;
  placement.scale_y = hp * k * pt_per_mm / picture.height;
  if (!pw::add_image_to_layer(*context.document, context.layer_ref(), picture.image, placement)) return false;
  // Recorded at its drawn size, and not before the image has really been placed.
  record_picture(context, *track.artwork_asset_id, wp * k, hp * k, picture.width, picture.height);
  return true;
}

}  // namespace sorvel::print
