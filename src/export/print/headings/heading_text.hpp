// Headings set in a level's heading style: chapter and section titles, the point-of-view line of
// a chapter opening. Size, weight, case, small capitals and letter spacing come from the style's
// rule for the level; the lines are drawn at the cursor with a page check before each.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/style/style_profile.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::print {

// The first rule of the style for the level, if any.
const model::HeadingStyleRule* heading_rule_for(const model::StyleProfile& style, std::uint8_t level);

// Bold unless the weight reads "400", "regular" or "normal" (trimmed, any case); no rule: bold.
bool heading_is_bold(const model::HeadingStyleRule* rule);

// The rule's size, else 2, 1.5 or 1.2 times the base size for level 1, 2 and the others.
float heading_size_pt(const model::HeadingStyleRule* rule, std::uint8_t level, float base_pt);

// The size of a heading of the level in the style: its first rule of the level's size, else
// 2, 1.5 or 1.2 times the typography's base size (11 pt when the base is not a positive number).
float heading_size_for_level(const model::StyleProfile& style, std::uint8_t level);

// Letter spacing in em: the rule's, clamped to -0.05..1 and rounded to thousandths; with small
// capitals and no rule value, the typography's small-capitals tracking under the same rule.
float heading_tracking_em(const model::HeadingStyleRule* rule, bool small_caps,
                          const std::optional<float>& small_caps_tracking);

// The heading-level slot when the level's rule names a family, else the heading slot.
fonts::FontSlot heading_slot_for_level(const model::StyleProfile& style, std::uint8_t level);

// How one heading line is set: slot, face, size, letter spacing and small capitals (the face's
// own when it has them, else lower-case letters as capitals at 0.8 of the size).
struct HeadingLook {
  fonts::FontSlot slot;
  std::uint8_t face = 0;
  float size_pt = 0;
  float tracking_em = 0;
  bool small_caps = false;
  bool native_small_caps = false;
};
bool slot_has_small_caps(const PdfWriterContext& context, const fonts::FontSlot& slot, std::uint8_t face);
// The width of the line as drawn, letter spacing included.
float heading_line_width(const PdfWriterContext& context, const HeadingLook& look, std::string_view text);
// The line at (x, baseline), without the page check.
void emit_heading_line(PdfWriterContext& context, const HeadingLook& look, std::string_view text, float x_mm,
                       float baseline_mm);

// Draws the heading: half a base size above, the lines (each after the page check), a quarter
// base size below. Words are broken only with `break_long_words`; otherwise a line wider than the
// column runs past it. Answers the cursor after the heading.
float draw_heading_text(PdfWriterContext& context, std::string_view text, std::uint8_t level,
                        std::string_view alignment, const fonts::FontSlot& slot,
                        bool break_long_words = false);

// A heading of the manuscript: in its level's own family when the level's rule names one, else in
// the heading font; words are never broken.
void draw_heading(PdfWriterContext& context, std::string_view text, std::uint8_t level,
                  std::string_view alignment);

}  // namespace sorvel::print
