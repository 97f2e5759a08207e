/*
 * Writes the style rules that depend on the profile: page colour, small capitals, drop capital and
 * first paragraph. Apart from the small-capitals span, which is written in every case, a builder
 * returns an empty string when its setting is absent, so the results can be joined without checks.
 * The span and the first paragraph take their letter spacing from the same small_caps_tracking,
 * which keeps the two alike.
 */
#include "src/export/epub/text/paragraph_style_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/page_background.hpp"
#include "src/export/epub/text/run_marks.hpp"
#include "src/export/epub/text/style_attributes.hpp"
#include "src/fonts/faces/font_names.hpp"

namespace sorvel::exporting {
namespace {

std::string rule(const std::string& selector, const std::vector<std::string>& declarations) {
  std::string out = selector + " {\n";
  for (const std::string& declaration : declarations) out += "  " + declaration + ";\n";
  return out + "}\n";
}

// The small-capitals tracking of the typography, when it is set and not nothing.
std::optional<std::string> small_caps_tracking(const model::TypographySettings& typography) {
  const auto& tracking = typography.small_caps_tracking_em;
  if (!tracking || !std::isfinite(*tracking)) return std::nullopt;
  // Rounding to thousandths comes before the test for zero, so 0.0004 counts as no tracking
  // instead of being written as a zero. A value of -0.2 is held at -0.05.
  const double value = std::round(std::clamp(double(*tracking), -0.05, 1.0) * 1000) / 1000;
  if (value == 0) return std::nullopt;
  return format_decimal_3(static_cast<float>(value)) + "em";
}

std::string drop_cap_rule(const model::StyleProfile& profile) {
  if (!profile.drop_cap || !profile.drop_cap->enabled) return "";
  const model::DropCapSettings& cap = *profile.drop_cap;
  std::vector<std::string> declarations{"float: left"};
  // Without a line count the base rule sizes the letter.
  if (cap.lines > 0) {
    // A multiplier of 1.5 and 3 lines give a size of 4.50em and a line height of 2.5 / 3 = 0.8333.
    const double lines = cap.lines;
    declarations.push_back("font-size: " + css_fixed(profile.typography.line_height_multiplier * lines, 2) + "em");
    declarations.push_back("line-height: " + css_fixed((lines - 0.5) / lines, 4));
  }
  const bool own_family = cap.font_family && !trimmed(*cap.font_family).empty();
  declarations.push_back("font-family: " + fonts::css_font_family_value(
                                               cap.font_family ? *cap.font_family : profile.typography.body_font_family,
                                               "serif"));
  declarations.push_back("font-weight: normal");
  // A letter in a face of its own gets the wider gap; one in the body face gets the narrow one.
  const std::string gap = own_family ? "0.25em" : "0.05em";
  declarations.push_back("margin-right: " + gap);
  // This second margin replaces the first where it is understood; a reading system that cannot
  // parse calc or max drops it and keeps the plain gap. In the body face, a gap of 3 gives
  // calc(0.05em + 3pt), and a gap of -2 takes 2pt off, with 0px as the floor so that the margin
  // does not go negative.
  if (cap.gap_pt && std::isfinite(*cap.gap_pt) && *cap.gap_pt > 0)
    declarations.push_back("margin-right: calc(" + gap + " + " + shortest_decimal(*cap.gap_pt) + "pt)");
  else if (cap.gap_pt && std::isfinite(*cap.gap_pt) && *cap.gap_pt < 0)
    declarations.push_back("margin-right: max(0px, calc(" + gap + " - " + shortest_decimal(-*cap.gap_pt) + "pt))");
  declarations.push_back(std::string("margin-top: ") + (cap.style == "dropped" ? "0.08em" : "0"));
  declarations.push_back("padding: 0");
  if (cap.font_color) {
    std::string colour = *cap.font_color;
    // A semicolon or brace would end the declaration or the rule early, so these are taken out:
    // "red;}" becomes "red". If nothing remains, no colour is written.
    std::erase_if(colour, [](char c) { return c == '{' || c == '}' || c == ';'; });
    if (!colour.empty()) declarations.push_back("color: " + colour);
  }
  return rule(".drop-cap .drop-cap-letter", declarations);
}

std::string first_paragraph_rules(const model::StyleProfile& profile) {
  if (!profile.first_paragraph_style) return "";
  std::string out;
  if (profile.first_paragraph_style->small_caps) {
    const auto tracking = small_caps_tracking(profile.typography);
    out += "p.first-para { font-variant: small-caps;" + (tracking ? " letter-spacing: " + *tracking + ";" : "") +
           " }\n";
  }
  if (profile.first_paragraph_style->all_caps_first_line)
    out += "p.first-para::first-line { text-transform: uppercase; }\n";
  return out;
}

}  // namespace

double ebook_line_height(const model::TypographySettings& typography) {
  // Zero, negative and NaN multipliers all fail this comparison and give 1.4.
  return typography.line_height_multiplier > 0 ? typography.line_height_multiplier : 1.4;
}

std::string page_colour_rule(const model::StyleProfile& profile) {
  const auto background = section_page_background(profile);
  if (!background) return "";
  std::vector<std::string> declarations{"background-color: " + background->color};
  // Without an ink, the rule sets only the background and leaves the text colour to other rules.
  if (background->ink) declarations.push_back("color: " + *background->ink);
  return "/* Flat page colour (F37) \u2014 author-chosen, ink resolved for contrast. */\n" +
         rule(background->scope == PageBackgroundScope::chapter ? "body.page-bg" : "body", declarations);
}

std::string small_caps_span_rule(const model::TypographySettings& typography) {
  std::vector<std::string> small_caps{"font-variant: small-caps"};
  if (auto tracking = small_caps_tracking(typography)) small_caps.push_back("letter-spacing: " + *tracking);
  return rule("span.small-caps", small_caps);
}

std::string drop_cap_and_first_paragraph_rules(const model::StyleProfile& profile) {
  // A paragraph with a drop capital also carries the first-para class, so both sets of rules reach
  // it. The letter inherits the small capitals and their tracking, which its own rule does not
  // set.
  return drop_cap_rule(profile) + first_paragraph_rules(profile);
}

}  // namespace sorvel::exporting
