/*
 * Draws the messages one after another, working down the page by lowering cursor_y_mm, which
 * counts millimetres up from the foot. Each message is first wrapped and measured, so that its
 * height can decide on a new page before anything of it is drawn. Then come the sender's name, the
 * box sized to the longest line, and the text inside it. Sizes and families come from the
 * message's own type parts where they are set, otherwise from the body size and body slot.
 */
#include "src/export/print/blocks/plain/conversation_block.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/export/print/blocks/cards/card_shapes.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

// Inner margins, the gap under a bubble and the name's inset, by the conversation's style.
struct BubbleSpacing {
  // Millimetres throughout: 9 pt at each side, 4.5 pt above and below the text, a 4.5 pt gap and a
  // 6 pt inset.
  float inner_x = 3.1749997f;
  float inner_y = 1.5874999f;
  float gap = 1.5874999f;
  float name_inset = 2.1166666f;
};

// The minimal style gives up the inner margins and the name's inset, so name and text line up with
// the column edge, and doubles the gap to 9 pt.
BubbleSpacing spacing_for(BubbleEdge edge) {
  if (edge != BubbleEdge::minimal) return {};
  return {0, 0, 3.1749997f, 0};
}

// None when the part is absent or carries no overrides; clamped_size then takes the caller's
// fallback.
std::optional<float> rule_size(const model::TextMessage& message, const char* part) {
  const auto found = message.pro_type_parts.find(part);
  if (found == message.pro_type_parts.end() || !found->second.overrides) return std::nullopt;
  return found->second.overrides->size_pt;
}

// The body slot, or the family the message's named part asks for.
d::TextSlot rule_slot(const model::TextMessage& message, const char* part) {
  const auto found = message.pro_type_parts.find(part);
  if (found == message.pro_type_parts.end() || !found->second.overrides || !found->second.overrides->font_family ||
      model::utf::is_blank(*found->second.overrides->font_family))
    return {};
  // The family is trimmed and lowercased, so "  My Face " and "my face" name the same slot. A
  // blank name has already fallen back to the body slot.
  return d::TextSlot{d::TextSlot::Kind::custom, 0,
                     d::full_lowercase(model::utf::trim(*found->second.overrides->font_family))};
}

// The finite test comes first because std::clamp passes a NaN straight through. The limits hold
// for the fallback too: an own size of 500 becomes 200, and a fallback of 0.65 becomes 1.
float clamped_size(std::optional<float> own, float fallback) {
  const float size = own && std::isfinite(*own) ? *own : fallback;
  return std::clamp(size, 1.0f, 200.0f);
}

// The body slot's lines are the body text wrapper's; a custom family breaks greedily in its own
// face (by the character estimate when no font table is loaded).
std::vector<std::string> message_lines(const PdfWriterContext& context, const std::string& text, float size,
                                       float width, const d::TextSlot& slot) {
  if (slot.kind != d::TextSlot::Kind::custom)
    return wrap_text_to_lines(context, text, characters_per_line(width, size), width, size);
  if (context.font_table)
    return fonts::wrap_text_to_width(*context.font_table, text, size, fonts::FaceStyle::Regular,
                                     d::font_slot_for(slot), width, false, 0);
  return wrap_to_width_by_length(text, width, size);
}

// A bubble's corners: 12 pt, and 3 pt at the tail.
constexpr float kCornerRadiusMm = 4.2333331f;
constexpr float kTailCornerRadiusMm = 1.0583333f;

// The lowest y that text may reach: the bottom margin plus the space held back for notes on the
// page.
float lower_limit(const PdfWriterContext& context) { return context.margin_bottom_mm + context.note_reserve_mm; }

}  // namespace

void draw_conversation_block(PdfWriterContext& context, const model::TextConversation& conversation,
                             float body_size_pt) {
  const float text_width = context.content_width_mm();
  // The plain form reads the style word alone; the edge word belongs to the styled card.
  const BubbleEdge edge = bubble_edge_from_word(conversation.style);
  const BubbleSpacing spacing = spacing_for(edge);
  const bool clear = conversation.bubble_fill == std::optional<std::string>("clear");
  const float widest_bubble = 0.72f * text_width;
  // The width left for text once both inner margins are taken off: a 100 mm column gives a 72 mm
  // bubble and 65.65 mm of text, or the full 72 in the minimal style. The 1 mm floor keeps the
  // wrapping width positive in a very narrow column.
  const float line_room = std::max(widest_bubble - 2 * spacing.inner_x, 1.0f);
  const float page_text = context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm;
  const pw::RgbColor ink = context.default_color;

  context.cursor_y_mm -= 0.5f * body_size_pt * mm_per_pt;
  for (const auto& message : conversation.messages) {
    const float size = clamped_size(rule_size(message, "message"), 0.88f * body_size_pt);
    const float name_size = clamped_size(rule_size(message, "speaker"), 0.65f * body_size_pt);
    const d::TextSlot message_slot = rule_slot(message, "message");
    const d::TextSlot name_slot = rule_slot(message, "speaker");
    const auto lines = message_lines(context, message.text, size, line_room, message_slot);
    // A message that wraps to no lines is passed over whole, with no name, box or gap.
    if (lines.empty()) continue;
    const float line = context.line_height(size);
    const float name_line = context.line_height(name_size);
    const float bubble_height = static_cast<float>(lines.size()) * line + 2 * spacing.inner_y;
    // A full name line is counted even when the sender is empty.
    const float needed = name_line + bubble_height + spacing.gap;
    // A message taller than an empty page starts where it is and breaks over the pages.
    if (needed <= page_text && context.cursor_y_mm - needed < lower_limit(context)) start_new_page(context);

    const bool right = message.is_protagonist;
    const pw::RgbColor colour = conversation_bubble_colour(
        right ? conversation.protagonist_bubble_color : conversation.other_bubble_color, right);
    const bool filled = bubble_is_filled(edge, clear);
    float widest = 0;
    for (const auto& text : lines) widest = std::max(widest, measure_text_width(context, message_slot, text, d::face_regular, size));
    // The box shrinks to its longest line and stops at the widest bubble: in a 100 mm column a 20
    // mm line gives 26.35 mm and a 70 mm line gives 72. The outer max wins over that cap, so at
    // least 1 mm remains between the inner margins.
    const float bubble_width =
        std::max(2 * spacing.inner_x + 1, std::min(2 * spacing.inner_x + widest, widest_bubble));
    const float left = context.margin_left_mm;
    const float bubble_x = right ? left + text_width - bubble_width : left;

    const std::string name = d::full_uppercase(message.sender);
    if (!name.empty()) {
      const float name_width = measure_text_width(context, name_slot, name, d::face_bold, name_size);
      const float name_x =
          right ? left + text_width - name_width - spacing.name_inset : left + spacing.name_inset;
      draw_text_at_position(context, name, name_size, d::face_bold, name_slot, name_x, context.cursor_y_mm);
    }
    // The name stands on the cursor's baseline, and the box begins 0.3 of a name line plus 1.5 pt
    // below it. The offset is the same when there is no name.
    const float top = context.cursor_y_mm - 0.3f * name_line - 0.52916664f;
    const float bubble_y = top - bubble_height;
    // The box is painted before the text because later marks on a PDF page cover earlier ones.
    draw_bubble_box(context, bubble_x, bubble_y, bubble_width, bubble_height, right, kCornerRadiusMm,
                    kTailCornerRadiusMm, edge, clear, packed_colour(colour));

    const pw::RgbColor text_colour = filled ? ink_on_bubble(colour) : ink;
    // The first baseline lies 0.72 of a line below the inner top edge: with 5 mm lines and the
    // default margin, about 5.19 mm under the top of the box.
    context.cursor_y_mm = top - spacing.inner_y - 0.72f * line;
    for (const auto& text : lines) {
      if (lower_limit(context) > context.cursor_y_mm - line) start_new_page(context);
      // Set for each line, after any new page has started, because a PDF page doesn't inherit the
      // fill colour of the one before. The default ink is put back after the line so that the next
      // name isn't drawn in the bubble's text colour.
      if (filled) set_fill_color(context, text_colour);
      draw_text_at_position(context, text, size, d::face_regular, message_slot, bubble_x + spacing.inner_x,
                            context.cursor_y_mm);
      if (filled) set_fill_color(context, ink);
      context.cursor_y_mm -= line;
    }
    context.cursor_y_mm = bubble_y - spacing.gap;
  }
  context.cursor_y_mm -= 0.5f * body_size_pt * mm_per_pt;
}

}  // namespace sorvel::print
