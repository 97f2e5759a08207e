/*
 * Turns the style in the context into an alignment and a font slot for one heading, leaving the
 * drawing to `draw_heading_text`, and separately tells from a section's kind and language whether
 * it has a title to print.
 */
#include "src/export/print/headings/aligned_heading.hpp"

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/print/headings/heading_text.hpp"

namespace sorvel::print {

float draw_aligned_heading(PdfWriterContext& context, std::string_view text, std::uint8_t level) {
  const model::StyleProfile* style = context.style;
  const model::HeadingStyleRule* rule = style ? heading_rule_for(*style, level) : nullptr;
  // The match is exact, so "Left" or "justify" stays centred.
  std::string_view alignment = "center";
  if (rule && rule->text_align &&
      (*rule->text_align == "center" || *rule->text_align == "right" || *rule->text_align == "left"))
    alignment = *rule->text_align;
  fonts::FontSlot slot{fonts::SlotKind::Heading, 0, 0};
  // A blank family counts as unset. The fallback asks for level 1 whatever `level` is: a level-2
  // heading is aligned by rule 2 but takes its face from level 1.
  if (style && style->chapter_title_font_family && !model::utf::is_blank(*style->chapter_title_font_family))
    slot = fonts::FontSlot{fonts::SlotKind::ChapterTitle, 0, 0};
  else if (style)
    slot = heading_slot_for_level(*style, 1);
  return draw_heading_text(context, text, level, alignment, slot);
}

bool section_has_heading_title(const model::Section& section, std::string_view language, bool printed_title) {
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
    // These tests mirror the title choice in `draw_section_opening`; if they differ, the answer no
    // longer matches what is drawn.
    if (printed_title) return exporting::front_matter_heading_title(*front, language).has_value();
    if (!model::section_kind_shows_title(*front)) return false;
    return exporting::front_matter_title(*front, language).has_value();
  }
  if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
    return exporting::back_matter_title(*back, language).has_value();
  // The title is not looked at, so a chapter with an empty one still answers true.
  return true;
}

}  // namespace sorvel::print
