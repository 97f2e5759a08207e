/*
 * Turns a level's heading rule into size, weight, case and letter spacing, breaks the text into
 * lines and draws them downwards from the cursor. draw_heading picks the font slot and hands over
 * to draw_heading_text, which settles the look and takes one of two routes: small capitals are
 * wrapped and placed here, other text is wrapped by the font code and drawn as aligned lines. Both
 * work on the context's cursor, so headings must be drawn in reading order. Measuring and drawing
 * have to agree on the look, or aligned lines end up in the wrong place.
 */
#include "src/export/print/headings/heading_text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/export/print/headings/long_word_breaks.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/text_fitting.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

const model::HeadingStyleRule* heading_rule_for(const model::StyleProfile& style, std::uint8_t level) {
  // The first of several rules for a level wins. The pointer leads into the style's own list, so
  // it must not outlive the style or a change to that list.
  for (const auto& rule : style.heading_rules) {
    if (rule.level == level) return &rule;
  }
  return nullptr;
}

bool heading_is_bold(const model::HeadingStyleRule* rule) {
  if (!rule) return true;
  // Works on a copy, so " Regular" matches "regular" and the rule keeps its spelling. An empty
  // weight sets bold.
  std::string weight(model::utf::trim(rule->font_weight));
  for (auto& c : weight) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return !(weight == "400" || weight == "regular" || weight == "normal");
}

float heading_size_pt(const model::HeadingStyleRule* rule, std::uint8_t level, float base_pt) {
  // The comparison turns away NaN as well as zero and negative sizes, the second test infinity. At
  // a base of 11 the fallbacks are 22, 16.5 and 13.2 pt.
  if (rule && rule->font_size_pt > 0 && std::isfinite(rule->font_size_pt)) return rule->font_size_pt;
  return base_pt * (level == 1 ? 2.0f : level == 2 ? 1.5f : 1.2f);
}

float heading_size_for_level(const model::StyleProfile& style, std::uint8_t level) {
  const float base = style.typography.base_font_size_pt;
  // The base is checked here because heading_size_pt multiplies it as given.
  return heading_size_pt(heading_rule_for(style, level), level,
                         base > 0 && std::isfinite(base) ? base : 11.0f);
}

namespace {

float clamped_tracking(float value) {
  // Clamping does not stop NaN, so it is dealt with first. After that 2 becomes 1, -0.2 becomes
  // -0.05 and 0.0123 becomes 0.012.
  if (!std::isfinite(value)) return 0;
  return std::round(std::clamp(value, -0.05f, 1.0f) * 1000.0f) / 1000.0f;
}

}  // namespace

float heading_tracking_em(const model::HeadingStyleRule* rule, bool small_caps,
                          const std::optional<float>& small_caps_tracking) {
  float tracking = rule && rule->tracking_em ? clamped_tracking(*rule->tracking_em) : 0.0f;
  // A rule value that comes to 0 counts as none: 0.0004 rounds to 0 and gives way to the
  // small-capitals tracking.
  if (tracking == 0 && small_caps && small_caps_tracking) tracking = clamped_tracking(*small_caps_tracking);
  return tracking;
}

fonts::FontSlot heading_slot_for_level(const model::StyleProfile& style, std::uint8_t level) {
  const auto* rule = heading_rule_for(style, level);
  // A family name made only of blanks counts as none and leaves the level on the shared heading
  // slot.
  if (rule && rule->font_family && !model::utf::is_blank(*rule->font_family))
    return fonts::FontSlot::heading_level(level);
  return fonts::FontSlot{fonts::SlotKind::Heading, 0, 0};
}

bool slot_has_small_caps(const PdfWriterContext& context, const fonts::FontSlot& slot, std::uint8_t face) {
  // The mask keeps the two lowest bits of the face, so higher bits never reach the enum.
  return context.font_table &&
         fonts::face_has_small_caps(*context.font_table, slot, static_cast<fonts::FaceStyle>(face & 3));
}

float heading_line_width(const PdfWriterContext& context, const HeadingLook& look, std::string_view text) {
  if (look.small_caps) {
    // Small capitals are measured as every small-capitals text is, with the heading's tracking.
    const d::TextSlot slot = d::text_slot_for(look.slot);
    const bool tracked = look.tracking_em != 0;
    if (!context.font_table)
      return d::small_caps_text_width(d::CharacterCountMeasurer{}, text, look.size_pt, look.face, slot, tracked,
                                      look.tracking_em);
    return d::small_caps_text_width(d::FontTableMeasurer(*context.font_table), text, look.size_pt, look.face, slot,
                                    tracked, look.tracking_em);
  }
  // Spacing is counted for each character, the last included: ten characters at 20 pt and 0.05 em
  // add 10 pt, turned into millimetres.
  return look.size_pt * look.tracking_em * mm_per_pt * static_cast<float>(model::utf::character_count(text)) +
         measure_text_width_in(context, look.slot, text, look.face, look.size_pt);
}

void emit_heading_line(PdfWriterContext& context, const HeadingLook& look, std::string_view text, float x_mm,
                       float baseline_mm) {
  if (text.empty()) return;
  if (!look.small_caps) {
    // A slot without a font set is still drawn: in the writer's standard face.
    fonts::EmitOptions options;
    options.character_spacing_pt = look.size_pt * look.tracking_em;
    emit_slot_text(context, text, look.size_pt, look.face, look.slot, x_mm, baseline_mm, options);
    return;
  }
  // The face's own small capitals are used only when the face can be had now, even if the look
  // claims them.
  const bool loaded = face_for_font_slot(context, look.slot, look.face) != nullptr;
  d::LayoutCanvas canvas = layout_canvas_of(context);
  d::draw_small_caps_text(canvas, look.slot, look.face, text, look.size_pt, x_mm, baseline_mm, look.tracking_em,
                          loaded && look.native_small_caps);
}

namespace {

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0, start = std::string::npos;
  while (i < text.size()) {
    // Reading a character moves i past it, so its start is kept: words are cut there and not
    // inside a multi-byte character.
    std::size_t at = i;
    bool blank = model::utf::is_white_space(model::utf::next(text, i));
    if (blank && start != std::string::npos) {
      words.emplace_back(text.substr(start, at - start));
      start = std::string::npos;
    } else if (!blank && start == std::string::npos) {
      start = at;
    }
  }
  if (start != std::string::npos) words.emplace_back(text.substr(start));
  return words;
}

// With long words broken a blank heading sets no line; without a column only an empty one.
bool sets_no_line(std::string_view text, float column, bool break_long_words) {
  return break_long_words && (column > 0 ? model::utf::is_blank(text) : text.empty());
}

void draw_small_caps_heading(PdfWriterContext& context, std::string_view text, const HeadingLook& look,
                             Alignment alignment, bool break_long_words) {
  auto measure = [&](std::string_view piece) { return heading_line_width(context, look, piece); };
  const float column = context.content_width_mm();
  std::vector<std::string> lines;
  if (column > 0) {
    const float space = measure(" ");
    float width = 0;
    for (auto& word : words_of(text)) {
      float w = measure(word);
      // Fills lines greedily by a running width: in a 100 mm column, a line of 60 with a space of
      // 3 takes a word of 37 but not one of 38. A word wider than the column gets a line to
      // itself.
      if (!lines.empty() && width + space + w <= column) {
        lines.back() += " " + word;
        width += space + w;
      } else {
        lines.push_back(std::move(word));
        width = w;
      }
    }
  }
  // Covers a column of no width, where nothing was wrapped, and blank text, which has no words but
  // may still take up a line.
  if (lines.empty() && !sets_no_line(text, column, break_long_words)) lines.emplace_back(text);
  if (break_long_words) lines = break_long_lines(std::move(lines), column, measure);
  const float advance = context.line_height(look.size_pt);
  for (const auto& line : lines) {
    // Checked line by line, so a long heading can run on over a page end.
    if (!line_fits(context, advance)) start_new_page(context);
    // Measured again because breaking long words can change the lines, and the running widths were
    // not kept.
    const float w = measure(line);
    float x = context.margin_left_mm;
    // Centring and right alignment both stop at the left margin, so a line wider than the column
    // starts there and runs out to the right.
    if (alignment == Alignment::centre) x += std::max(0.0f, (column - w) * 0.5f);
    if (alignment == Alignment::right)
      x = std::max(context.margin_left_mm, context.page_width_mm - context.margin_right_mm - w);
    emit_heading_line(context, look, line, x, context.cursor_y_mm);
    context.cursor_y_mm -= advance;
  }
}

}  // namespace

float draw_heading_text(PdfWriterContext& context, std::string_view text, std::uint8_t level,
                        std::string_view alignment_word, const fonts::FontSlot& slot, bool break_long_words) {
  // Headings follow the profile's own base size; Large Print enlarges the body alone.
  const float base = context.profile_base_size_pt();
  const model::HeadingStyleRule* rule = context.style ? heading_rule_for(*context.style, level) : nullptr;
  const float size = context.style ? heading_size_for_level(*context.style, level) : heading_size_pt(rule, level, base);
  const std::uint8_t face = heading_is_bold(rule) ? d::face_bold : d::face_regular;
  const bool upper = rule && rule->uppercase.value_or(false);
  // Full capitals win when the rule asks for both, and the small-capitals tracking then stays out
  // too.
  const bool small_caps = !upper && rule && rule->small_caps.value_or(false);
  const float tracking = heading_tracking_em(
      rule, small_caps, context.style ? context.style->typography.small_caps_tracking_em : std::nullopt);
  const Alignment alignment = alignment_from_word(alignment_word);

  // Taken once, before the first page check, so it can push the first line onto a new page but is
  // not repeated there. At a base of 10 pt it is 5 pt, with 2.5 pt after the last line, whatever
  // the heading's own size.
  context.cursor_y_mm -= base * mm_per_pt * 0.5f;
  // The case changes before wrapping, since capitals have other widths than the letters they
  // replace.
  const std::string shown = upper ? d::full_uppercase(text) : std::string(text);
  if (small_caps) {
    const HeadingLook look{slot, face, size, tracking, true, slot_has_small_caps(context, slot, face)};
    draw_small_caps_heading(context, shown, look, alignment, break_long_words);
  } else {
    std::vector<std::string> lines;
    if (context.font_table) {
      lines = fonts::wrap_text_to_width(*context.font_table, shown, size, static_cast<fonts::FaceStyle>(face),
                                        slot, context.content_width_mm(), tracking != 0, tracking);
    }
    if (lines.empty() && !sets_no_line(shown, context.content_width_mm(), break_long_words))
      lines.push_back(shown);
    if (break_long_words) {
      // Carries the size and tracking used for wrapping, so that broken pieces are measured as
      // they will be drawn.
      const HeadingLook look{slot, face, size, tracking, false, false};
      lines = break_long_lines(std::move(lines), context.content_width_mm(),
                               [&](std::string_view piece) { return heading_line_width(context, look, piece); });
    }
    for (const auto& line : lines)
      draw_aligned_line_in(context, line, size, face, slot, alignment, tracking != 0, tracking);
  }
  context.cursor_y_mm -= base * mm_per_pt * 0.25f;
  return context.cursor_y_mm;
}

void draw_heading(PdfWriterContext& context, std::string_view text, std::uint8_t level,
                  std::string_view alignment) {
  const fonts::FontSlot slot = context.style ? heading_slot_for_level(*context.style, level)
                                             : fonts::FontSlot{fonts::SlotKind::Heading};
  // The returned cursor can be dropped, as the context already holds it.
  draw_heading_text(context, text, level, alignment, slot, false);
}

}  // namespace sorvel::print
