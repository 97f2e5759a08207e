#include "src/domain/print/blocks/story_cards.hpp"

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/print/blocks/redaction.hpp"
#include "src/domain/print/blocks/section_blocks.hpp"
#include "src/domain/story_blocks/plain_texts.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

constexpr float kPadMm = 3.0f;

struct CardLine {
  std::string text;
  std::uint8_t face = d::face_regular;
};

}  // namespace

void draw_story_card(Composition& composition, const model::ContentNode& block) {
  auto& context = *composition.context;
  const auto* redacted_block = std::get_if<model::RedactedBlock>(&block);
  auto parts = redacted_block ? std::vector<std::string>{model::plain_text_of_runs(
                                    model::redact_story_runs(redacted_block->runs, redacted_block->redacted_ranges))}
                              : d::collect_story_block_text_parts(block, composition.book.metadata.language);
  std::vector<CardLine> lines;
  float size = context.base_size_pt() * 0.92f;
  float inner = context.content_width_mm() - 2 * kPadMm;
  bool first = true;
  for (const auto& part : parts) {
    if (model::utf::is_blank(part)) continue;
    std::uint8_t face = first && parts.size() > 1 ? d::face_bold : d::face_regular;
    first = false;
    std::vector<std::string> wrapped;
    if (context.font_table) {
      wrapped =
          fonts::wrap_text_to_width(*context.font_table, part, size, static_cast<fonts::FaceStyle>(face),
                                    {fonts::SlotKind::Body, 0, 0}, inner, false, 0);
    }
    if (wrapped.empty()) wrapped.push_back(part);
    for (auto& text : wrapped) lines.push_back({std::move(text), face});
  }
  if (lines.empty()) return;
  const bool redacted = redacted_block || std::holds_alternative<model::StoryDocumentBlock>(block);
  float line = context.line_height(size);
  float height = line * static_cast<float>(lines.size()) + 2 * kPadMm;
  context.cursor_y_mm -= em_mm(composition, 0.6f);
  const float page_text = context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm;
  if (!line_fits(context, height) && height <= page_text) start_new_page(context);
  bool whole = line_fits(context, height);
  float left = context.margin_left_mm;
  float width = context.content_width_mm();
  if (whole) {
    set_fill_color(context, {0.94f, 0.94f, 0.92f});
    draw_filled_rect(context, left, context.cursor_y_mm - height, width, height);
    set_fill_color(context, context.default_color);
    auto& layer = context.current_layer();
    pw::layer_set_color(layer, pw::PaintTarget::outline, pw::GreyColor{0.6f});
    pw::layer_add_operation(layer, "w", {pw::PdfObject(0.5)});
    pw::layer_add_polygon(layer,
                          {{{left * pt_per_mm, (context.cursor_y_mm - height) * pt_per_mm},
                            {(left + width) * pt_per_mm, (context.cursor_y_mm - height) * pt_per_mm},
                            {(left + width) * pt_per_mm, context.cursor_y_mm * pt_per_mm},
                            {left * pt_per_mm, context.cursor_y_mm * pt_per_mm}}},
                          pw::PaintMode::stroke, pw::WindingRule::non_zero);
    pw::layer_set_color(layer, pw::PaintTarget::outline, pw::GreyColor{0});
  }
  context.cursor_y_mm -= kPadMm;
  for (const auto& card_line : lines) {
    if (!line_fits(context, line)) start_new_page(context);
    const float x = context.margin_left_mm + kPadMm, y = context.cursor_y_mm - line * 0.8f;
    if (redacted) draw_redacted_text_at(context, card_line.text, size, card_line.face, {}, x, y);
    else draw_text_at(context, card_line.text, size, card_line.face, {}, x, y);
    context.cursor_y_mm -= line;
  }
  context.cursor_y_mm -= kPadMm + em_mm(composition, 0.6f);
  if (!line_fits(context, 0)) start_new_page(context);
}

}  // namespace sorvel::print
