#include "src/export/print/headings/chapter_opening.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/domain/style/typography.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/print/elements/named_element.hpp"
#include "src/export/print/headings/aligned_heading.hpp"
#include "src/export/print/headings/heading_block_height.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/export/print/headings/line_extent.hpp"
#include "src/export/print/headings/pro_chapter_heading.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

bool title_names_chapter(const std::string& title, const std::string& label) {
  return d::full_lowercase(title).find(d::full_lowercase(label)) != std::string::npos;
}

namespace {

bool set(const std::optional<std::string>& text) { return text && !model::utf::is_blank(*text); }

// The style in force, as the writer holds it.
const model::StyleProfile& style_of(const PdfWriterContext& context) {
  static const model::StyleProfile plain;
  return context.style ? *context.style : plain;
}

// "#" and exactly three or six hexadecimal digits, nothing around them.
bool is_hex_colour(std::string_view text) {
  if ((text.size() != 4 && text.size() != 7) || text.front() != '#') return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The lines drawn inside in the colour, on every page they reach; back to the default colour after.
template <typename Draw>
void in_colour(PdfWriterContext& context, const std::optional<std::string>& colour, Draw draw) {
  auto parsed = colour && is_hex_colour(*colour) ? d::parse_hex_color(*colour) : std::nullopt;
  with_text_color(
      context,
      parsed ? std::optional<pdfwriter::RgbColor>(pdfwriter::RgbColor{parsed->r, parsed->g, parsed->b})
             : std::nullopt,
      draw);
}

bool is_big_number(const model::StyleProfile& style) { return style.chapter_number_format == "number"; }

fonts::FontSlot number_slot_of(const model::StyleProfile& style) {
  if (set(style.chapter_number_font_family)) return fonts::FontSlot{fonts::SlotKind::ChapterNumber, 0, 0};
  return is_big_number(style) ? fonts::FontSlot{fonts::SlotKind::Heading, 0, 0} : fonts::FontSlot{};
}

fonts::FontSlot title_slot_of(const model::StyleProfile& style) {
  if (set(style.chapter_title_font_family)) return fonts::FontSlot{fonts::SlotKind::ChapterTitle, 0, 0};
  return heading_slot_for_level(style, 1);
}

// The big number's size: the level-1 rule's, else twice the profile's base.
float big_number_size(const PdfWriterContext& context) {
  const auto* rule = context.style ? heading_rule_for(*context.style, 1) : nullptr;
  return rule && rule->font_size_pt > 0 ? rule->font_size_pt : 2 * context.profile_base_size_pt();
}

// How far the heading line of the level reaches above its baseline.
float heading_line_above(const PdfWriterContext& context, const model::StyleProfile& style,
                         std::uint8_t level) {
  const std::uint8_t face = heading_is_bold(heading_rule_for(style, level)) ? d::face_bold : d::face_regular;
  return line_extent(context, title_slot_of(style), face, heading_size_for_level(style, level)).above_mm;
}

// How far the heading line of the level reaches below its baseline.
float heading_line_below(const PdfWriterContext& context, const model::StyleProfile& style,
                         std::uint8_t level) {
  const std::uint8_t face = heading_is_bold(heading_rule_for(style, level)) ? d::face_bold : d::face_regular;
  return line_extent(context, title_slot_of(style), face, heading_size_for_level(style, level)).below_mm;
}

class OrdinaryOpening {
 public:
  OrdinaryOpening(PdfWriterContext& context, const model::Chapter& chapter, float body_size_pt,
                  const model::Book& book, const std::filesystem::path& project, bool apply_space_before)
      : context_(context),
        style_(style_of(context)),
        book_(book),
        project_(project),
        chapter_(chapter),
        apply_space_before_(apply_space_before),
        base_(body_size_pt),
        // The gaps are in the profile's base size, as the heading lines' own spacing is; only the
        // subtitle and the ornament follow the body size of a Large Print edition.
        profile_base_(context_.profile_base_size_pt()),
        base_mm_(profile_base_ * mm_per_pt),
        format_(style_.chapter_number_format.value_or("numeric")),
        big_(format_ == "number") {
    const auto& gap = style_.chapter_opener_gap_em;
    if (gap && std::isfinite(*gap) && *gap >= 0 && *gap <= 2) gap_em_ = *gap;
    const std::uint8_t title_level = big_ ? 2 : 1;
    const auto* rule = heading_rule_for(style_, title_level);
    const float title_size =
        rule && rule->font_size_pt > 0 ? rule->font_size_pt : profile_base_ * (big_ ? 1.5f : 2.0f);
    const float before = rule ? rule->spacing_before_em : (big_ ? 1.2f : 1.5f);
    title_after_ = rule ? rule->spacing_after_em : (big_ ? 0.5f : 0.75f);
    title_size_ = title_size;
    float space = before * title_size * mm_per_pt;
    space_before_title_ = (std::isfinite(space) ? std::max(0.0f, space) : 0.0f) - 0.5f * base_mm_;
  }

  void draw() {
    const bool image_below = chapter_.header_image_placement == std::optional<std::string>("below-title");
    if (!image_below) header_image();
    bool number_drawn = false;
    {
      NamedElement element(context_, element_name("@number/"));
      number_drawn = number_line();
    }
    const std::string& title = chapter_.title;
    std::string pov = chapter_.pov ? std::string(model::utf::trim(*chapter_.pov)) : std::string();
    if (!style_.show_chapter_pov.value_or(false)) pov.clear();
    bool titled = !title.empty();
    if (!pov.empty()) {
      gap_before_title(number_drawn);
      clear_of_number(2);
      {
        NamedElement element(context_, element_name("@pov/"));
        draw_heading_text(context_, pov, 2, level_one_align(), title_slot());
      }
      const PrintedBottom pov_line = last_heading_line_bottom(2);
      if (titled && gap_em_) context_.cursor_y_mm -= (*gap_em_ - 0.75f) * base_mm_;
      if (titled) clear_of(pov_line, big_ ? 2 : 1);
    } else if (titled) {
      gap_before_title(number_drawn);
      clear_of_number(big_ ? 2 : 1);
    }
    if (titled) {
      {
        NamedElement element(context_, element_name("@title/"));
        title_line();
      }
      if (chapter_.subtitle) subtitle_line(*chapter_.subtitle);
      NamedElement element(context_, element_name("@ornament/"));
      draw_chapter_ornament(context_, book_, project_, chapter_, base_);
    }
    if (image_below) header_image();
  }

 private:
  // Each part of the heading is an element of its own that the page design can address.
  std::string element_name(std::string_view kind) const { return std::string(kind) + chapter_.id; }

  void header_image() {
    NamedElement element(context_, element_name("@image/"));
    draw_chapter_header_image(context_, book_.assets, project_, chapter_);
  }

  void gap_before_title(bool number_drawn) {
    if (gap_em_) {
      if (number_drawn) context_.cursor_y_mm -= (*gap_em_ - 0.5f) * base_mm_;
    } else if (apply_space_before_ && space_before_title_ > 0) {
      context_.cursor_y_mm -= space_before_title_;
    }
  }

  struct PrintedBottom {
    float bottom_mm = 0;
    std::uint64_t page = 0;
  };

  // The heading line after the number never reaches up into it, whatever the gap and sizes: its
  // letters start at least a quarter of the base size below the number's.
  void clear_of_number(std::uint8_t level) {
    if (!number_ || !number_->drawn) return;
    clear_of({number_->bottom_mm, number_->page}, level);
  }

  // A heading line of the level set next keeps its letters a quarter of the base size below the
  // line above, on the same page.
  void clear_of(const PrintedBottom& above, std::uint8_t level) {
    if (above.page != context_.page_index) return;
    // The heading sets its first line half the base size below the cursor.
    const float top = context_.cursor_y_mm - 0.5f * base_mm_ + heading_line_above(context_, style_, level);
    const float lowest = above.bottom_mm - 0.25f * base_mm_;
    if (top > lowest) context_.cursor_y_mm -= top - lowest;
  }

  // Where the letters of the heading line just drawn at the level end below: the heading leaves a
  // quarter of the base under its last line.
  PrintedBottom last_heading_line_bottom(std::uint8_t level) const {
    const float size = heading_size_for_level(style_, level);
    const float baseline = context_.cursor_y_mm + 0.25f * base_mm_ + context_.line_height(size);
    return {baseline - heading_line_below(context_, style_, level), context_.page_index};
  }

  std::string level_one_align() const {
    const auto* rule = heading_rule_for(style_, 1);
    if (rule && rule->text_align &&
        (*rule->text_align == "left" || *rule->text_align == "center" || *rule->text_align == "right"))
      return *rule->text_align;
    return "center";
  }

  fonts::FontSlot title_slot() const { return title_slot_of(style_); }
  fonts::FontSlot number_slot() const { return number_slot_of(style_); }

  bool number_line() {
    // An unnumbered chapter keeps its stored number for other uses, but prints none.
    if (!printed_chapter_number(chapter_)) return false;
    ChapterNumberLine line;
    line.format = format_;
    line.number_format = big_;
    line.alignment = d::chapter_number_alignment(style_).value_or("center");
    line.slot = number_slot();
    line.body_size_pt = base_;
    in_colour(context_, style_.chapter_number_color,
              [&] { draw_chapter_number_label(line, chapter_, book_, context_); });
    number_ = line;
    return line.drawn;
  }

  void title_line() {
    in_colour(context_, style_.chapter_title_color,
              [&] { draw_chapter_title_line(big_, chapter_, context_); });
  }

  void subtitle_line(const std::string& subtitle) {
    if (apply_space_before_) {
      if (gap_em_) {
        context_.cursor_y_mm -= (*gap_em_ - 0.25f) * base_mm_;
      } else {
        const auto* rule = heading_rule_for(style_, 2);
        auto finite = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; };
        const float after = finite(title_size_ * title_after_ * mm_per_pt);
        const float before =
            finite((rule ? rule->spacing_before_em : 1.2f) *
                   (rule && rule->font_size_pt > 0 ? rule->font_size_pt : profile_base_ * 1.5f) * mm_per_pt);
        const float move = std::max(after, before) - 0.25f * base_mm_;
        if (move > 0) context_.cursor_y_mm -= move;
      }
    }
    // Wrapped to the column, as the opening's measured height counts it; an empty subtitle
    // still takes its line.
    NamedElement element(context_, element_name("@subtitle/"));
    draw_wrapped_aligned_text(context_, subtitle, 1.1f * base_, d::face_italic, {}, "center");
  }

  PdfWriterContext& context_;
  const model::StyleProfile& style_;
  const model::Book& book_;
  const std::filesystem::path& project_;
  const model::Chapter& chapter_;
  bool apply_space_before_;
  float base_, profile_base_, base_mm_;
  std::string format_;
  bool big_;
  std::optional<float> gap_em_;
  std::optional<ChapterNumberLine> number_;
  float title_size_ = 0, title_after_ = 0, space_before_title_ = 0;
};

}  // namespace

void draw_chapter_ornament(PdfWriterContext& context, const model::Book& book,
                           const std::filesystem::path& project, const model::Chapter& chapter,
                           float body_size_pt) {
  // An ornament that cannot be had, or that the book may not print, leaves its place empty.
  auto picture = chapter_ornament_picture(context, book, project, chapter);
  if (!picture) return;
  const auto& style = style_of(context);
  const auto& scale = style.chapter_ornament_scale;
  const float factor = 1.6f * (scale && std::isfinite(*scale) ? std::clamp(*scale, 0.5f, 2.0f) : 1.0f);
  // The gap is in the profile's base size, as the opening's other gaps are.
  const auto& gap = style.chapter_opener_gap_em;
  const bool gap_set = gap && std::isfinite(*gap) && *gap >= 0 && *gap <= 2;
  context.cursor_y_mm -= context.profile_base_size_pt() * mm_per_pt * (gap_set ? *gap - 0.25f : 0.3f);
  place_centered_image(context, *picture, factor, body_size_pt);
}

namespace {

// The line just drawn stands a line height above the cursor.
void keep_bottom(ChapterNumberLine& line, const PdfWriterContext& context, float size_pt, std::uint8_t face) {
  const float baseline = context.cursor_y_mm + context.line_height(size_pt);
  line.bottom_mm = baseline - line_extent(context, line.slot, face, size_pt).below_mm;
  line.page = context.page_index;
}

}  // namespace

void draw_chapter_number_label(ChapterNumberLine& line, const model::Chapter& chapter,
                               const model::Book& book, PdfWriterContext& context) {
  if (!chapter.chapter_number) return;
  const std::string label = d::chapter_label(book);
  if (!line.number_format && title_names_chapter(chapter.title, label)) return;
  const std::string text =
      d::chapter_number_text(*chapter.chapter_number, line.format, label, book.metadata.language);
  if (text.empty()) return;
  line.drawn = true;
  const Alignment alignment = alignment_from_word(line.alignment);
  if (line.number_format) {
    // The big number keeps the profile's measure in a Large Print edition too, as the
    // opening's height counts it.
    const float base = context.profile_base_size_pt();
    const float size = big_number_size(context);
    context.cursor_y_mm -= 0.5f * base * mm_per_pt;
    draw_aligned_line(context, text, size, d::face_bold, d::text_slot_for(line.slot), alignment);
    keep_bottom(line, context, size, d::face_bold);
    context.cursor_y_mm -= 0.25f * base * mm_per_pt;
  } else {
    const float size = 0.85f * line.body_size_pt;
    draw_aligned_line(context, d::full_uppercase(text), size, d::face_regular, d::text_slot_for(line.slot),
                      alignment);
    keep_bottom(line, context, size, d::face_regular);
  }
}

float number_clearance_mm(const PdfWriterContext& context, const model::StyleProfile& style,
                          float body_size_pt, bool pov_first) {
  const bool big = is_big_number(style);
  const float size = big ? big_number_size(context) : 0.85f * body_size_pt;
  const float below =
      line_extent(context, number_slot_of(style), big ? d::face_bold : d::face_regular, size).below_mm;
  const float above = heading_line_above(context, style, pov_first ? 2 : big ? 2 : 1);
  const float base_mm = context.profile_base_size_pt() * mm_per_pt;
  // The ordinary advances: the number's line, a quarter of the base after a big number, and the
  // half of the base the heading sets above its first line.
  const float advanced = context.line_height(size) + (big ? 0.75f : 0.5f) * base_mm;
  const auto& gap = style.chapter_opener_gap_em;
  const float gap_move =
      gap && std::isfinite(*gap) && *gap >= 0 && *gap <= 2 ? (*gap - 0.5f) * base_mm : 0.0f;
  const float clearance = above + below + 0.25f * base_mm - advanced - gap_move;
  return std::isfinite(clearance) ? std::max(0.0f, clearance) : 0.0f;
}

float pov_clearance_mm(const PdfWriterContext& context, const model::StyleProfile& style) {
  const float base_mm = context.profile_base_size_pt() * mm_per_pt;
  const float above = heading_line_above(context, style, is_big_number(style) ? 2 : 1);
  const float below = heading_line_below(context, style, 2);
  // The ordinary advances: the quarter of the base after the line, the opener gap less three
  // quarters, and the half of the base the title sets above its first line.
  const float advanced = context.line_height(heading_size_for_level(style, 2)) + 0.5f * base_mm;
  const auto& gap = style.chapter_opener_gap_em;
  const float gap_move =
      gap && std::isfinite(*gap) && *gap >= 0 && *gap <= 2 ? (*gap - 0.75f) * base_mm : 0.0f;
  const float clearance = above + below - advanced - gap_move;
  return std::isfinite(clearance) ? std::max(0.0f, clearance) : 0.0f;
}

void draw_chapter_title_line(bool number_format, const model::Chapter& chapter, PdfWriterContext& context) {
  if (!number_format || !context.style) {
    draw_aligned_heading(context, chapter.title, 1);
    return;
  }
  const model::StyleProfile& style = *context.style;
  const auto* rule = heading_rule_for(style, 1);
  std::string align = "center";
  if (rule && rule->text_align &&
      (*rule->text_align == "left" || *rule->text_align == "center" || *rule->text_align == "right"))
    align = *rule->text_align;
  const fonts::FontSlot slot = set(style.chapter_title_font_family)
                                   ? fonts::FontSlot{fonts::SlotKind::ChapterTitle, 0, 0}
                                   : heading_slot_for_level(style, 1);
  draw_heading_text(context, chapter.title, 2, align, slot);
}

Result<void> draw_section_opening(PdfWriterContext& context, const model::Chapter& chapter,
                                  float body_size_pt, const model::Book& book,
                                  const std::filesystem::path& project, bool apply_space_before) {
  if (const auto& layout = style_of(context).chapter_heading_layout)
    return draw_pro_chapter_heading(context, chapter, book, project, body_size_pt, *layout);
  OrdinaryOpening(context, chapter, body_size_pt, book, project, apply_space_before).draw();
  return {};
}

Result<void> draw_section_opening(PdfWriterContext& context, const model::Section& section,
                                  float body_size_pt, const model::Book& book,
                                  const std::filesystem::path& project, bool title_page,
                                  bool apply_space_before) {
  if (const auto* chapter = std::get_if<model::Chapter>(&section))
    return draw_section_opening(context, *chapter, body_size_pt, book, project, apply_space_before);
  const std::string& language = book.metadata.language;
  const auto slot = heading_slot_for_level(style_of(context), 1);
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
    const auto title = title_page ? exporting::front_matter_heading_title(*front, language)
                       : model::section_kind_shows_title(*front)
                           ? exporting::front_matter_title(*front, language)
                           : std::nullopt;
    // A branch's name may be one word wider than the page: its identity page breaks it.
    if (title)
      draw_heading_text(context, *title, 1, "center", slot, exporting::is_branch_identity_page(book, *front));
  } else if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) {
    if (const auto title = exporting::back_matter_title(*back, language))
      draw_heading_text(context, *title, 1, "center", slot);
  }
  return {};
}

}  // namespace sorvel::print
