/*
 * Sends a story block down one of two routes. The styled kinds go to the styled renderer, whose
 * result is passed on; the others become a CardLayout whose parts are set as paragraphs at the
 * context's cursor.
 */
#include "src/export/print/blocks/cards/story_cards.hpp"

#include "src/export/print/blocks/cards/card_parts.hpp"
#include "src/export/print/blocks/cards/styled_story_block.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/blocks/section_blocks.hpp"
#include "src/domain/story_blocks/story_palette.hpp"

namespace sorvel::print {

namespace {

// The parts one after the other in the flow, set off from what surrounds them by space alone.
void draw_parts_in_flow(Composition& composition, const CardLayout& layout) {
  auto& context = *composition.context;
  auto services = composition.paragraph_services();
  const float size = context.base_size_pt() * 0.95f;
  context.cursor_y_mm -= em_mm(composition, 0.6f);
  for (const auto& part : layout.parts) {
    ParagraphStyle style;
    style.size_pt = size * part.scale;
    // Only the left indent grows with depth: a part at depth 2 starts 4 em in and still ends 2 em
    // from the right.
    style.left_indent_mm = em_mm(composition, 2.0f + static_cast<float>(part.depth));
    style.right_indent_mm = em_mm(composition, 2.0f);
    style.alignment = part.alignment;
    style.base_face = part.face;
    // The gap follows the part's own scaled size, so larger parts get a larger one.
    if (part.space_before) context.cursor_y_mm -= 0.4f * context.line_height(style.size_pt);
    draw_paragraph(context, services, part.runs, style);
  }
  context.cursor_y_mm -= em_mm(composition, 0.6f);
}

}  // namespace

Result<void> draw_story_card(Composition& composition, const model::ContentNode& block) {
  if (domain::is_styled_story_kind(block)) return draw_styled_story_block(composition, block);
  const CardLayout layout = story_card_layout(block, composition.book.metadata.language, &composition.style);
  // With no parts, the gaps above and below are skipped too, and the cursor stays put.
  if (!layout.parts.empty()) draw_parts_in_flow(composition, layout);
  return {};
}

}  // namespace sorvel::print
