/*
 * Turns optional and free-text typography settings into definite values: font features, spacing,
 * drop-cap measures, number styles and alignments. Unset or unknown input mostly yields a default
 * or no value. Chapter-number alignment builds on the heading functions, and the formatting test
 * for headings on the one for runs. The ebook override changes the settings passed to it; the
 * other functions just read their arguments.
 */
#include "src/domain/style/typography.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/story_text.hpp"

namespace sorvel::domain {

// Tests presence, not value, so an explicit 0 or false replaces the setting; members left unset
// keep what `t` already holds.
void apply_ebook_typography_override(model::TypographySettings& t, const model::EbookTypographyOverride& o) {
  if (o.body_font_family) t.body_font_family = *o.body_font_family;
  if (o.heading_font_family) t.heading_font_family = *o.heading_font_family;
  if (o.base_font_size_pt) t.base_font_size_pt = *o.base_font_size_pt;
  if (o.line_height_multiplier) t.line_height_multiplier = *o.line_height_multiplier;
  if (o.paragraph_spacing_em) t.paragraph_spacing_em = *o.paragraph_spacing_em;
  if (o.first_line_indent_em) t.first_line_indent_em = *o.first_line_indent_em;
  if (o.drop_first_line_indent_after_heading) {
    t.drop_first_line_indent_after_heading = *o.drop_first_line_indent_after_heading;
  }
}

// The results are OpenType feature tags; they point to string literals and so outlive `s`.
std::vector<std::string_view> figure_style_features(const std::optional<std::string>& s) {
  if (s == "oldstyle") return {"onum"};
  if (s == "lining") return {"lnum"};
  if (s == "tabular") return {"tnum"};
  if (s == "tabular-oldstyle") return {"tnum", "onum"};
  return {};
}

std::optional<double> small_caps_letter_spacing_em(const std::optional<float>& tracking_em) {
  if (!tracking_em || !std::isfinite(*tracking_em)) return std::nullopt;
  const double limited = std::min(std::max(static_cast<double>(*tracking_em), -0.05), 1.0);
  // Three decimals remove the noise of widening a float: 0.1f comes back as 0.1. A tracking of 2
  // was limited to 1 above, and 0.0004 rounds to 0 and so gives no spacing.
  const double rounded = std::round(limited * 1000.0) / 1000.0;
  if (rounded == 0) return std::nullopt;
  return rounded;
}

double drop_cap_line_height(std::uint8_t lines) {
  if (lines == 0) return 1;  // no lines to span: the letter keeps a plain line
  // Half a line less than the span, shared over its lines: 3 lines give 2.5 / 3, about 0.833, and
  // 2 give 0.75.
  return (lines - 0.5) / lines;
}

double drop_cap_top_margin_em(std::string_view style) { return style == "dropped" ? 0.08 : 0; }

double drop_cap_right_margin(double base, const std::optional<float>& gap_pt) {
  if (!gap_pt || !std::isfinite(*gap_pt)) return base;
  // `base` and the gap must be in the same unit. A negative gap narrows the margin down to zero at
  // most: 4 with a gap of -6 gives 0.
  return std::max(0.0, base + *gap_pt);
}

ChapterNumberStyle chapter_number_style(const std::optional<std::string>& f) {
  if (f == "none") return ChapterNumberStyle::none;
  if (f == "roman") return ChapterNumberStyle::roman;
  if (f == "number") return ChapterNumberStyle::number;
  if (f == "written") return ChapterNumberStyle::written;
  if (f == "label_written") return ChapterNumberStyle::label_written;
  return ChapterNumberStyle::label_number;
}

// The first rule wins when a level occurs twice. The pointer leads into `rules`, so it must not be
// used after that vector is changed or destroyed.
const model::HeadingStyleRule* heading_rule_for_level(const std::vector<model::HeadingStyleRule>& rules,
                                                      std::uint8_t level) {
  for (const model::HeadingStyleRule& r : rules) {
    if (r.level == level) return &r;
  }
  return nullptr;
}

std::optional<std::string_view> heading_alignment(const std::optional<std::string>& text_align) {
  if (text_align == "left") return "left";
  if (text_align == "center") return "center";
  if (text_align == "right") return "right";
  return std::nullopt;
}

std::optional<std::string_view> chapter_number_alignment(const model::StyleProfile& profile) {
  if (auto own = heading_alignment(profile.chapter_number_align)) return own;
  // The level 1 heading's alignment is borrowed just for the "number" format; an unset format
  // stops here as well.
  if (profile.chapter_number_format != std::optional<std::string>("number")) return std::nullopt;
  const auto* rule = heading_rule_for_level(profile.heading_rules, 1);
  return rule ? heading_alignment(rule->text_align) : std::nullopt;
}

// Flags count when true, but a font family, pro style or point size counts by being present. A
// size of 1 em and an empty colour change nothing and are ignored.
bool runs_carry_formatting(const std::vector<model::TextRun>& runs) {
  const auto on = [](const std::optional<bool>& flag) { return flag.value_or(false); };
  return std::any_of(runs.begin(), runs.end(), [&](const model::TextRun& r) {
    return on(r.bold) || on(r.italic) || on(r.underline) || on(r.strikethrough) || on(r.small_caps) ||
           on(r.superscript) || on(r.subscript) || on(r.code) || r.font_family || r.pro_style || r.size_pt ||
           (r.size_em && *r.size_em != 1.0f) || (r.color && !r.color->empty());
  });
}

bool heading_runs_match_text(const model::Heading& heading) {
  return model::text_runs_spell_text(heading.text, heading.runs);
}

bool heading_runs_carry_formatting(const model::Heading& heading) {
  // Matching comes first, so formatting on runs that do not spell the heading's text is not
  // counted.
  return heading_runs_match_text(heading) && runs_carry_formatting(*heading.runs);
}

// Lower case alone is recognised: 'x' gives 10, 'X' nothing. Combining letters, as in "iv" for 4,
// is left to the caller.
std::optional<std::uint32_t> roman_letter_value(char c) {
  switch (c) {
    case 'c':
      return 100;
    case 'd':
      return 500;
    case 'i':
      return 1;
    case 'l':
      return 50;
    case 'm':
      return 1000;
    case 'v':
      return 5;
    case 'x':
      return 10;
    default:
      return std::nullopt;
  }
}

}  // namespace sorvel::domain
