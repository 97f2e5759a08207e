#include "src/export/print/headings/heading_block_height.hpp"

#include "model/story/utf.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/headings/heading_height.hpp"
#include "src/export/print/headings/chapter_opening.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

float chapter_heading_height(Composition& composition, const model::Chapter& chapter,
                             std::optional<std::uint32_t> number) {
  auto& context = *composition.context;
  const auto& style = composition.style;
  const float body = context.base_size_pt();
  const float gap = 0.75f * body * mm_per_pt;  // three quarters of a line between the parts
  const std::string format = style.chapter_number_format.value_or("numeric");
  const bool big_number = format == "number";
  auto text_height = [&](std::uint8_t level, std::string_view text) {
    if (!context.font_table) return context.line_height(body * (level == 1 ? 2.0f : 1.5f));
    return d::heading_text_height(*context.font_table, style, level, text, context.content_width_mm(),
                                  context.line_scale);
  };

  float height = text_height(big_number ? 2 : 1, chapter.title) + gap + chapter_header_image_height(composition, chapter);
  if (number) {
    const std::string label = book_chapter_label(composition.book);
    const std::string text =
        big_number || !title_names_chapter(chapter.title, label)
            ? d::chapter_number_text(*number, format, label, composition.book.metadata.language)
            : std::string();
    if (!text.empty()) height += big_number ? gap + text_height(1, text) : context.line_height(0.85f * body);
  }
  if (style.show_chapter_pov.value_or(false) && chapter.pov && !model::utf::is_blank(*chapter.pov))
    height += gap + text_height(2, model::utf::trim(*chapter.pov));
  if (chapter.subtitle) height += context.line_height(1.1f * body);
  return height;
}

}  // namespace sorvel::print
