// How the exporters read a profile's typography: the ebook override, figure styles, small-capital
// spacing, drop-cap measures and the chapter number format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::domain {

// Each value the override holds replaces the same field; the rest stays.
void apply_ebook_typography_override(model::TypographySettings& typography,
                                     const model::EbookTypographyOverride& override_);

// The OpenType features of a figure style: "oldstyle" onum, "lining" lnum, "tabular" tnum,
// "tabular-oldstyle" tnum and onum; anything else none.
std::vector<std::string_view> figure_style_features(const std::optional<std::string>& figure_style);

// The letter spacing of small capitals in em: limited to -0.05..1 and rounded to thousandths;
// none when absent, not finite, or rounding to zero.
std::optional<double> small_caps_letter_spacing_em(const std::optional<float>& tracking_em);

// Drop-cap measures of the EPUB style sheet.
double drop_cap_line_height(std::uint8_t lines);                                // (lines - 0.5) / lines
double drop_cap_top_margin_em(std::string_view style);                          // 0.08 for "dropped"
double drop_cap_right_margin(double base, const std::optional<float>& gap_pt);  // never below 0

enum class ChapterNumberStyle : std::uint8_t {
  none,           // no number
  roman,          // upper-case Roman numerals
  number,         // the digits alone
  written,        // the number in words
  label_written,  // the chapter label, then the number in words
  label_number,   // the chapter label, then the digits (anything else, and absent)
};
ChapterNumberStyle chapter_number_style(const std::optional<std::string>& format);

// The rule of a heading level: the first one that names it; none leaves the exporter's own style.
const model::HeadingStyleRule* heading_rule_for_level(const std::vector<model::HeadingStyleRule>& rules,
                                                      std::uint8_t level);

// A heading's alignment word: "left", "center" or "right"; any other text is no alignment.
std::optional<std::string_view> heading_alignment(const std::optional<std::string>& text_align);

// The chapter number's alignment word: the profile's own when it is one of the three; else,
// for the bare "number" format only, the level-1 rule's (the first rule of level 1 alone).
std::optional<std::string_view> chapter_number_alignment(const model::StyleProfile& profile);

// Whether any of the runs changes the look of its text: a heading is set from its effective runs
// only then; otherwise its plain text is.
bool runs_carry_formatting(const std::vector<model::TextRun>& runs);
// Whether a heading's runs are there and still spell its text (an edit may have left them stale).
bool heading_runs_match_text(const model::Heading& heading);
// Whether a heading is set from its runs: only while they still spell its text and at least one
// changes the look; otherwise its plain text is.
bool heading_runs_carry_formatting(const model::Heading& heading);

// The value of one lower-case Roman numeral letter; none for any other character, upper case
// included, which ends the reading of a numeral.
std::optional<std::uint32_t> roman_letter_value(char c);

}  // namespace sorvel::domain
