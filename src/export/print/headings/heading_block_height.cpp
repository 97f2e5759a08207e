/*
 * Works out, in millimetres, how much height a heading takes before its text begins. Section
 * measuring first checks that a title prints at all, then goes by kind: plain titles share one
 * formula, while a chapter takes either its designed heading's band or a sum of its ordinary
 * parts. A second chapter sum counts the number only where it prints and wraps the subtitle, so
 * the two can differ for the same chapter. Without a font table in the context, title heights are
 * estimates of one line.
 */
#include "src/export/print/headings/heading_block_height.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/headings/heading_height.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/print/headings/aligned_heading.hpp"
#include "src/export/print/headings/chapter_opening.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/export/print/headings/pro_chapter_heading.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// The style in force as the context holds it (a context without one has the defaults).
const model::StyleProfile& style_of(const PdfWriterContext& context) {
  // Built once and kept for the life of the program, so the returned reference stays valid for a
  // context without a style.
  static const model::StyleProfile defaults;
  return context.style ? *context.style : defaults;
}

// The height of a text set as a heading of the level at the full measure.
float heading_height(Composition& composition, std::uint8_t level, std::string_view text, float body) {
  auto& context = *composition.context;
  // Without font metrics the text counts as one line however long it is: at a body size of 10, a
  // 20 pt line for level 1 and a 15 pt line for the others. With a font table the body size plays
  // no part.
  if (!context.font_table) return context.line_height(body * (level == 1 ? 2.0f : 1.5f));
  return d::heading_text_height(*context.font_table, composition.style, level, text,
                                context.content_width_mm(), context.line_scale);
}

// A chapter's ordinary opening at the body size x, as the section measure counts it: the number
// line whenever the chapter has a number, a subtitle as one line at 1.1 times x.
float measured_chapter_opening(Composition& composition, const model::Chapter& chapter, float x) {
  auto& context = *composition.context;
  const auto& style = composition.style;
  const float gap = 0.75f * x * mm_per_pt;
  const std::string format = style.chapter_number_format.value_or("numeric");
  const bool big_number = format == "number";
  // In the "number" format the number takes level 1 and the title drops to level 2. The gap is
  // counted even when there is neither number nor picture.
  float height = heading_height(composition, big_number ? 2 : 1, chapter.title, x) + gap +
                 chapter_header_image_height(context, composition.book.assets, composition.pictures.project(),
                                             chapter, x);
  const bool pov =
      style.show_chapter_pov.value_or(false) && chapter.pov && !model::utf::is_blank(*chapter.pov);
  // Tests the stored number, not whether it prints: a chapter 3 marked unnumbered still has its
  // number line counted here, but gets no clearance below it.
  if (chapter.chapter_number) {
    if (big_number) {
      const std::string text =
          d::chapter_number_text(*chapter.chapter_number, format, d::chapter_label(composition.book),
                                 composition.book.metadata.language);
      height += gap + heading_height(composition, 1, text, x);
    } else {
      height += context.line_height(0.85f * x);
    }
    // The title is kept clear of a number line only where one prints.
    const auto printed = printed_chapter_number(chapter);
    // Outside the "number" format an empty chapter label counts as contained in the title, so it
    // rules the clearance out before the number's text is even built.
    if (printed && (big_number || !title_names_chapter(chapter.title, d::chapter_label(composition.book))) &&
        !d::chapter_number_text(*printed, format, d::chapter_label(composition.book),
                                composition.book.metadata.language)
             .empty())
      height += number_clearance_mm(context, style, x, pov);
  }
  if (pov) height += gap + heading_height(composition, 2, *chapter.pov, x) + pov_clearance_mm(context, style);
  if (chapter.subtitle) height += context.line_height(1.1f * x);
  return height;
}

}  // namespace

std::pair<float, float> heading_block_spacing(const PdfWriterContext& context, std::uint8_t level) {
  const auto* rule = heading_rule_for(style_of(context), level);
  // A rule's size counts as it stands: one of 0 or less gives no space around the heading.
  const float size =
      rule ? rule->font_size_pt : heading_size_pt(nullptr, level, context.profile_base_size_pt());
  // Multiples of the heading's own size, not of the base: without a rule, level 1 at a base of 10
  // pt is 20 pt, with 30 pt above and 15 pt below.
  std::pair<float, float> em{1.0f, 0.4f};
  if (rule)
    em = {rule->spacing_before_em, rule->spacing_after_em};
  else if (level == 1)
    em = {1.5f, 0.75f};
  else if (level == 2)
    em = {1.2f, 0.5f};
  const auto mm = [&](float factor) {
    const float space = size * factor * mm_per_pt;
    // The maximum alone would let an infinite space through.
    return std::isfinite(space) ? std::max(0.0f, space) : 0.0f;
  };
  return {mm(em.first), mm(em.second)};
}

float heading_block_height(const PdfWriterContext& context, std::uint8_t level, std::string_view text) {
  const auto& style = style_of(context);
  const auto [before, after] = heading_block_spacing(context, level);
  // The lines need not use the size behind the spaces: with a rule size of 0 the spaces vanish,
  // yet the one-line estimate falls back to a multiple of the base size.
  const float lines = context.font_table
                          ? d::heading_text_height(*context.font_table, style, level, text,
                                                   context.content_width_mm(), context.line_scale)
                          : context.line_height(heading_size_pt(heading_rule_for(style, level), level,
                                                                context.profile_base_size_pt()));
  return before + lines + after;
}

float titled_heading_height(Composition& composition, std::string_view title, float body_size_pt) {
  return 0.75f * body_size_pt * mm_per_pt + heading_height(composition, 1, title, body_size_pt);
}

float measure_section_heading(Composition& composition, const model::Section& section, float body_size_pt,
                              bool printed_title) {
  const std::string& language = composition.book.metadata.language;
  const auto titled = [&](const std::optional<std::string>& title) {
    return title ? titled_heading_height(composition, *title, body_size_pt) : 0.0f;
  };
  // Comes before the kinds are told apart, so a section that prints no heading measures 0 whatever
  // title it stores.
  if (!section_has_heading_title(section, language, printed_title)) return 0;
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
    return titled(printed_title ? exporting::front_matter_heading_title(*front, language)
                                : exporting::front_matter_title(*front, language));
  if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
    return titled(exporting::back_matter_title(*back, language));
  if (const auto* part = std::get_if<model::Part>(&section))
    return titled(std::optional<std::string>(part->title));
  if (const auto* volume = std::get_if<model::Volume>(&section))
    return titled(std::optional<std::string>(volume->title));
  // Only a chapter may be left here: std::get throws for another kind, so a new kind of section
  // needs its own branch above.
  const auto& chapter = std::get<model::Chapter>(section);
  // A designed heading replaces the whole sum; its height is asked for by layout and body size,
  // without the chapter's own texts.
  if (composition.style.chapter_heading_layout)
    return chapter_heading_block_height(*composition.context, *composition.style.chapter_heading_layout,
                                        body_size_pt);
  return measured_chapter_opening(composition, chapter, body_size_pt);
}

std::optional<std::uint32_t> printed_chapter_number(const model::Chapter& chapter) {
  // An unset flag counts as numbered. A stored number of 0 is still a number, not a missing one.
  if (!chapter.numbered.value_or(true)) return std::nullopt;
  return chapter.chapter_number;
}

// Takes its body size from the context and adds neither the letter clearances nor a designed
// heading's band; measure_section_heading deals with both.
float chapter_heading_height(Composition& composition, const model::Chapter& chapter) {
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

  float height =
      text_height(big_number ? 2 : 1, chapter.title) + gap +
      chapter_header_image_height(context, composition.book.assets, composition.pictures.project(), chapter);
  // The number line as the opening draws it: only for a chapter with a number of its own, left
  // out when the title already names the chapter.
  if (const auto number = printed_chapter_number(chapter)) {
    const std::string label = d::chapter_label(composition.book);
    const std::string text =
        big_number || !title_names_chapter(chapter.title, label)
            ? d::chapter_number_text(*number, format, label, composition.book.metadata.language)
            : std::string();
    // The gap goes in only along with a level-1 number. At a body size of 10 any other number line
    // counts as an 8.5 pt line without a gap.
    if (!text.empty()) height += big_number ? gap + text_height(1, text) : context.line_height(0.85f * body);
  }
  if (style.show_chapter_pov.value_or(false) && chapter.pov && !model::utf::is_blank(*chapter.pov))
    height += gap + text_height(2, model::utf::trim(*chapter.pov));
  // Measured as wrapped text, where the section measure allows one line however long the subtitle
  // is.
  if (chapter.subtitle)
    height += wrapped_aligned_text_height(context, *chapter.subtitle, 1.1f * body, d::face_italic, {});
  return height;
}

}  // namespace sorvel::print
