/*
 * Measures a story block in full before drawing any of it, because the tint has to be painted
 * beneath the text and so needs the total height first. The first loop in draw_story_card turns
 * each layout part into a PreparedPart, and the second loop draws from those same styles and
 * wrapped lines, which keeps the measured and drawn heights in step. Between the loops the page is
 * chosen and the frame is either drawn or dropped. Drawing moves the context's shared cursor_y_mm
 * down the page by subtraction.
 */
#include "src/domain/print/blocks/story_cards.hpp"

#include "src/domain/print/blocks/card_parts.hpp"
#include "src/domain/print/blocks/paragraph_placement.hpp"
#include "src/domain/print/blocks/redaction.hpp"
#include "src/domain/print/blocks/section_blocks.hpp"
#include "src/domain/print/blocks/story_palette.hpp"
#include "src/domain/print/checks/check_recording.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

constexpr float kPadMm = 3.0f;
// The character is three bytes in UTF-8, so it is searched for as a string rather than as a single
// char.
constexpr std::string_view kFullBlock = "\xE2\x96\x88";

// A part as it will be set: through the paragraph breaker with its marks, or, when it holds
// blacked-out characters, as wrapped lines drawn with redaction bars.
struct PreparedPart {
  // Points into the CardLayout held by draw_story_card, so that layout must outlive the prepared
  // list and its parts must not be moved.
  const CardPart* part = nullptr;
  ParagraphStyle style;
  // Empty for a part that goes through the paragraph breaker; the drawing loop tells the two kinds
  // apart by this alone.
  std::vector<std::string> redacted_lines;
  float height = 0;
};

// One blacked-out run is enough to send the whole part down the redaction path, where its runs are
// joined into plain text.
bool holds_redaction(const CardPart& part) {
  for (const auto& run : part.runs) {
    if (run.text.find(kFullBlock) != std::string::npos) return true;
  }
  return false;
}

struct CardColours {
  pw::RgbColor paper{0.94f, 0.94f, 0.92f};
  pw::RgbColor border{0.6f, 0.6f, 0.6f};
  // Left unset when there is no palette or its ink does not parse; the text then keeps the fill
  // colour already in force.
  std::optional<pw::RgbColor> ink;
};

// A colour that does not parse gives nullopt, which lets card_colours keep its grey default for
// that one colour alone.
std::optional<pw::RgbColor> rgb(const std::string& hex) {
  auto parsed = d::parse_hex_color(hex);
  if (!parsed) return std::nullopt;
  return pw::RgbColor{parsed->r, parsed->g, parsed->b};
}

// The styled kinds in their palette (paper, accent border, ink); the others tinted grey.
CardColours card_colours(const std::optional<d::StoryBlockPalette>& palette) {
  CardColours colours;
  if (!palette) return colours;
  if (auto paper = rgb(palette->paper)) colours.paper = *paper;
  if (auto accent = rgb(palette->accent)) colours.border = *accent;
  colours.ink = rgb(palette->ink);
  return colours;
}

// `top` is the upper edge and y grows upwards, so the lower edge is top - height. The filled
// rectangle takes millimetres, while the polygon is written straight to the layer and needs
// points.
void draw_frame(PdfWriterContext& context, const CardColours& colours, float left, float top, float width,
                float height) {
  set_fill_color(context, colours.paper);
  draw_filled_rect(context, left, top - height, width, height);
  // The fill colour is put back at once, since text drawn later would otherwise take the colour of
  // the paper.
  set_fill_color(context, context.default_color);
  auto& layer = context.current_layer();
  pw::layer_set_color(layer, pw::PaintTarget::outline, colours.border);
  pw::layer_add_operation(layer, "w", {pw::PdfObject(0.5)});
  pw::layer_add_polygon(layer,
                        {{{left * pt_per_mm, (top - height) * pt_per_mm},
                          {(left + width) * pt_per_mm, (top - height) * pt_per_mm},
                          {(left + width) * pt_per_mm, top * pt_per_mm},
                          {left * pt_per_mm, top * pt_per_mm}}},
                        pw::PaintMode::stroke, pw::WindingRule::non_zero);
  // The outline colour returns to black so that later strokes on the page do not inherit the
  // border's colour.
  pw::layer_set_color(layer, pw::PaintTarget::outline, pw::GreyColor{0});
  if (records_risks(context))
    domain::record_hairline(*context.risk_recorder, domain::kCardBorder, 0.5, context.page_count);
}

}  // namespace

void draw_story_card(Composition& composition, const model::ContentNode& block) {
  auto& context = *composition.context;
  const CardLayout layout = story_card_layout(block, composition.book.metadata.language);
  if (layout.parts.empty()) return;
  auto services = composition.paragraph_services();
  const float size = context.base_size_pt() * (layout.framed ? 0.92f : 0.95f);
  // Unframed parts have no vertical padding and are set in by two ems on both sides instead;
  // framed ones use the 3 mm padding all round.
  const float pad = layout.framed ? kPadMm : 0.0f;
  const float side = layout.framed ? pad : em_mm(composition, 2);
  const float gap = context.line_height(size) * 0.4f;
  const auto palette = story_block_palette(block, composition.style.story_blocks);
  const CardColours colours = card_colours(palette);

  std::vector<PreparedPart> prepared;
  float height = 2 * pad;
  for (const auto& part : layout.parts) {
    // The reference is good only until the next emplace_back, which may move the elements, so it
    // is not kept beyond this iteration.
    auto& p = prepared.emplace_back();
    p.part = &part;
    p.style.size_pt = size * part.scale;
    p.style.left_indent_mm = side + em_mm(composition, static_cast<float>(part.depth));
    p.style.right_indent_mm = side;
    p.style.alignment = part.alignment;
    p.style.base_face = part.face;
    if (palette && palette->typeface == "mono") p.style.slot = {d::TextSlot::Kind::monospace, 0, {}};
    if (holds_redaction(part)) {
      const float inner = context.content_width_mm() - p.style.left_indent_mm - p.style.right_indent_mm;
      const std::string text = joined_text(part.runs);
      if (context.font_table) {
        p.redacted_lines = fonts::wrap_text_to_width(*context.font_table, text, p.style.size_pt,
                                                     static_cast<fonts::FaceStyle>(part.face),
                                                     {fonts::SlotKind::Body, 0, 0}, inner, false, 0);
      }
      // Keeps the list non-empty when there is no font table or wrapping gives nothing; otherwise
      // the drawing loop would take this part for an ordinary paragraph and draw no bars.
      if (p.redacted_lines.empty()) p.redacted_lines.push_back(text);
      p.height = context.line_height(p.style.size_pt) * static_cast<float>(p.redacted_lines.size());
    } else {
      p.height = paragraph_height(context, services, part.runs, p.style);
    }
    // The gap is counted under the same condition that the drawing loop applies it, so the frame
    // drawn from this sum matches the text set inside it.
    height += p.height + (part.space_before ? gap : 0.0f);
  }

  context.cursor_y_mm -= em_mm(composition, 0.6f);
  const float page_text = context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm;
  // Moves to a new page only if the card could fit there whole. With 180 mm of text height, a 60
  // mm card that does not fit moves on, while a 200 mm card starts where the cursor stands.
  if (!line_fits(context, height) && height <= page_text) start_new_page(context);
  // A card that fits its page gets its tint and border; a longer one continues over the next
  // pages as plain text.
  const bool framed = layout.framed && line_fits(context, height);
  if (framed) {
    draw_frame(context, colours, context.margin_left_mm, context.cursor_y_mm, context.content_width_mm(), height);
    if (colours.ink) set_fill_color(context, *colours.ink);
  }
  context.cursor_y_mm -= pad;
  for (const auto& p : prepared) {
    if (p.part->space_before) context.cursor_y_mm -= gap;
    if (p.redacted_lines.empty()) {
      place_paragraph(context, services, p.part->runs, p.style);
      continue;
    }
    const float line = context.line_height(p.style.size_pt);
    for (const auto& text : p.redacted_lines) {
      // Checked for each line, since a card without a frame may run over several pages.
      if (!line_fits(context, line)) start_new_page(context);
      draw_redacted_text_at(context, text, p.style.size_pt, p.part->face, {},
                            context.margin_left_mm + p.style.left_indent_mm, context.cursor_y_mm - line * 0.8f);
      context.cursor_y_mm -= line;
    }
  }
  // Undoes the palette ink, under the same condition that set it, so the text after the card is
  // printed in the default colour.
  if (framed && colours.ink) set_fill_color(context, context.default_color);
  context.cursor_y_mm -= pad + em_mm(composition, 0.6f);
  // The closing padding and space may take the cursor below the text area, so the next block is
  // given a fresh page.
  if (!line_fits(context, 0)) start_new_page(context);
}

}  // namespace sorvel::print
