/*
 * Builds the book's CSS as one string from the style profile, the embedded fonts and two switches.
 * build_epub_style_sheet works out the font stacks first, because the body, opener and heading
 * rules share them, and then appends one block of rules after another. That sequence is part of
 * the result: between selectors of equal weight a reader applies the later one. The two number
 * helpers write a NaN or an infinity as 0.
 */
#include "src/export/epub/style_sheet.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "src/export/epub/chapters/opener_style_rules.hpp"
#include "src/export/epub/story_blocks/story_block_rules.hpp"
#include "src/export/epub/text/heading_rules.hpp"
#include "src/export/epub/text/page_rules.hpp"
#include "src/export/epub/text/paragraph_style_rules.hpp"
#include "src/export/epub/text/run_marks.hpp"
#include "src/fonts/faces/font_names.hpp"

namespace sorvel::exporting {
namespace {

// An alignment's stored word is its CSS value too.
const char* alignment_word(model::TextAlignment alignment) {
  // The enum value serves as the index, so the words must stand in the order of the enumerators.
  // The caller appends the result as a C string, so each word must also be null-terminated.
  return model::sorvel_json_enum(json::Exact<model::TextAlignment>{})
      ->words[static_cast<std::size_t>(alignment)]
      .data();
}

std::string body_rule(const model::TypographySettings& t, const std::string& stack) {
  std::string css =
      "body {\n  font-family: " + stack + ";\n  font-size: " + shortest_decimal(t.base_font_size_pt) +
      "pt;\n  line-height: " + shortest_decimal(t.line_height_multiplier) + ";\n  text-align: left;\n";
  const std::string figures = fonts::figure_style_css(fonts::figure_style_name(t.figure_style));
  if (!figures.empty()) css += "  " + figures + "\n";
  return css + "}\n";
}

// Only paragraphs are hyphenated, never headings.
std::string paragraph_rule(const model::TypographySettings& t) {
  std::string css = "p {\n  margin-top: 0;\n  margin-bottom: " + shortest_decimal(t.paragraph_spacing_em) +
                    "em;\n  text-indent: " + shortest_decimal(t.first_line_indent_em) + "em;\n";
  // Without a setting nothing is written, and paragraphs inherit the left alignment of the body
  // rule.
  if (t.body_alignment) css += std::string("  text-align: ") + alignment_word(*t.body_alignment) + ";\n";
  return css +
         "  -epub-hyphens: auto;\n  -webkit-hyphens: auto;\n  hyphens: auto;\n  overflow-wrap: "
         "break-word;\n}\n";
}

// The same scale and offsets the print typesetting uses for raised and lowered text.
constexpr std::string_view kRaisedAndLoweredRules =
    "sup, sub {\n  font-size: 0.65em;\n  line-height: 0;\n  position: relative;\n  vertical-align: "
    "baseline;\n}\n"
    "sup {\n  top: -0.33em;\n}\n"
    "sub {\n  bottom: -0.18em;\n}\n";

}  // namespace

// Two decimals always bring a point, so stripping zeros stops there at the latest: 100 goes from
// "100.00" to "100." to "100" and keeps its own zeros. A value such as -0.001 strips down to "-0"
// and is returned as "0".
std::string css_number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::isfinite(value) ? value : 0.0);
  std::string out(buffer);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

// Works like css_number, one digit finer: 0.05 prints as "0.050" and becomes "0.05".
std::string format_decimal_3(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", std::isfinite(value) ? double(value) : 0.0);
  std::string out(buffer);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string build_epub_style_sheet(const model::StyleProfile& profile, const std::vector<EbookFont>& fonts,
                                   bool arc, bool colophon) {
  // An embedded Arabic face stands behind the book's own families for the script they lack.
  const bool naskh = std::any_of(fonts.begin(), fonts.end(),
                                 [](const EbookFont& f) { return f.family == "Noto Naskh Arabic"; });
  // The fallback is passed as finished CSS, quotes included. The family name is matched exactly,
  // and one face of it is enough.
  const SheetFontStacks stacks = sheet_font_stacks(profile, naskh ? "'Noto Naskh Arabic', serif" : "serif");
  std::string css = font_face_rules(fonts);
  css += body_rule(profile.typography, stacks.body);
  css += page_colour_rule(profile);
  css += paragraph_rule(profile.typography);
  css += special_block_paragraph_rules(profile);
  css += page_and_navigation_rules();
  css += chapter_opener_style_rules(profile, stacks);
  css += layout_treatment_rules();
  css += kRaisedAndLoweredRules;
  css += small_caps_span_rule(profile.typography);
  css += block_class_rules();
  if (arc)
    css +=
        ".arc-watermark { text-align: center; font-size: 0.75em; font-weight: bold; letter-spacing: 0.1em; "
        "color: #555; border: 1px solid #555; padding: 4px 8px; margin-bottom: 1.5em; }\n";
  if (colophon)
    css +=
        ".colophon-page { text-align: center; padding-top: 40%; }\n"
        ".colophon-line { font-size: 0.95em; margin: 0; text-indent: 0; }\n"
        ".colophon-url { font-size: 0.85em; color: #666; margin: 0.35em 0 0 0; text-indent: 0; }\n";
  // Stands after the page rules, yet h1.section-title from page_and_navigation_rules stays
  // centred, because its class outweighs the plain h1 selector.
  css += heading_level_rules(profile, stacks.heading);
  css += drop_cap_and_first_paragraph_rules(profile);
  return css;
}

}  // namespace sorvel::exporting
