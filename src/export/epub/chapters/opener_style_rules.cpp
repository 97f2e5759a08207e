/*
 * Writes the CSS of chapter openers from a style profile. chapter_opener_style_rules appends its
 * rules in a fixed order: the box, the decoration, the title and number, the chapter text and
 * subtitle, then the bare-number overrides and last the colours. That order matters, since rules
 * with equal selectors are settled by position. Font families arrive ready-made in a
 * SheetFontStacks, which sheet_font_stacks fills from the same kind of profile, and font sizes are
 * heading points divided by the base size.
 */
#include "src/export/epub/chapters/opener_style_rules.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/story/utf.hpp"
#include "src/domain/style/typography.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/heading_rules.hpp"
#include "src/export/epub/text/page_background.hpp"
#include "src/export/epub/text/run_marks.hpp"
#include "src/fonts/faces/font_names.hpp"

namespace sorvel::exporting {

namespace {

std::string three_places(double value) {
  char buffer[64];
  // A value that is not finite becomes 0.000, so "nan" or "inf" cannot reach the sheet.
  std::snprintf(buffer, sizeof buffer, "%.3f", std::isfinite(value) ? value : 0.0);
  return buffer;
}

// The stored colour, trimmed, when it is "#" and three or six hexadecimal digits.
std::optional<std::string> opener_colour(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  const std::string colour(model::utf::trim(*stored));
  // Both sizes count the "#": "#abc" and "#a1b2c3" pass this test, "#abcd" and "red" do not.
  if ((colour.size() != 4 && colour.size() != 7) || colour[0] != '#') return std::nullopt;
  // The cast is needed because isxdigit is undefined for negative values, which a plain char above
  // 127 can give.
  for (std::size_t i = 1; i < colour.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(colour[i]))) return std::nullopt;
  return colour;
}

bool finite_positive(const std::optional<float>& value) {
  return value && std::isfinite(*value) && *value > 0;
}

bool set_and_not_blank(const std::optional<std::string>& text) {
  return text && !model::utf::is_blank(*text);
}

// Declarations come without their semicolon. The opening "selector {" must keep its exact spacing,
// because chapter_opener_style_rules cuts it off by length to reuse the subtitle rule.
std::string rule(const std::string& selector, const std::vector<std::string>& declarations) {
  std::string out = selector + " {\n";
  for (const std::string& declaration : declarations) out += "  " + declaration + ";\n";
  return out + "}\n";
}

// This is the divisor that turns points into em, so it has to be above zero; a zero or negative
// setting gives 12. With base 12, a 24 point heading becomes 2.000em.
double base_size(const model::StyleProfile& profile) {
  return profile.typography.base_font_size_pt > 0 ? profile.typography.base_font_size_pt : 12.0;
}

std::string word_or_center(std::optional<std::string_view> word) {
  return word ? std::string(*word) : "center";
}

// The subtitle's look from the level-two heading record, for a selector.
std::string line_rule(const std::string& selector, const model::HeadingStyleRule& h2, double base,
                      const SheetFontStacks& stacks) {
  // Only the font size is divided by the base. The spacings are stored in em already, and in CSS
  // they are measured against this line's own font size.
  std::vector<std::string> declarations{"font-family: " + stacks.heading,
                                        "font-size: " + three_places(h2.font_size_pt / base) + "em",
                                        "font-weight: " + h2.font_weight,
                                        "font-style: normal",
                                        "margin-top: " + shortest_decimal(h2.spacing_before_em) + "em",
                                        "margin-bottom: " + shortest_decimal(h2.spacing_after_em) + "em"};
  if (h2.uppercase.value_or(false)) declarations.push_back("text-transform: uppercase");
  if (h2.small_caps.value_or(false)) declarations.push_back("font-variant: small-caps");
  if (h2.tracking_em) declarations.push_back("letter-spacing: " + format_decimal_3(*h2.tracking_em) + "em");
  return rule(selector, declarations);
}

// With the bare number as the heading, the number takes the title's size and the title the look
// of a level-two heading.
std::string bare_number_rules(const model::StyleProfile& profile, const model::HeadingStyleRule& h1,
                              const model::HeadingStyleRule& h2, double base, const SheetFontStacks& stacks) {
  std::string css = "/* Bare-number opener (F54): the number is the main heading; the title demotes. */\n";
  // This repeats the selector of the ordinary number rule and wins by standing later in the sheet.
  // It undoes that rule's wide spacing, capitals and grey colour, while the margin and zero indent
  // set there still hold.
  css += rule(
      "p.chapter-number",
      {"font-family: " + stacks.chapter_number, "font-size: " + three_places(h1.font_size_pt / base) + "em",
       "font-weight: " + h1.font_weight, "letter-spacing: normal", "text-transform: none", "color: inherit",
       "line-height: 1.15", "text-align: " + word_or_center(domain::chapter_number_alignment(profile))});
  // Transform and variant are written even when off, so that capitals or small caps from a broader
  // heading rule do not carry over to the demoted title.
  std::vector<std::string> title{
      "font-family: " + stacks.chapter_title, "font-size: " + three_places(h2.font_size_pt / base) + "em",
      "font-weight: " + h2.font_weight,
      std::string("text-transform: ") + (h2.uppercase.value_or(false) ? "uppercase" : "none"),
      std::string("font-variant: ") + (h2.small_caps.value_or(false) ? "small-caps" : "normal")};
  // Without level-two tracking, a reset is written only if level one has tracking that the title
  // could otherwise pick up.
  if (h2.tracking_em)
    title.push_back("letter-spacing: " + format_decimal_3(*h2.tracking_em) + "em");
  else if (h1.tracking_em)
    title.push_back("letter-spacing: normal");
  return css + rule(".chapter-opener h1.section-title", title);
}

}  // namespace

SheetFontStacks sheet_font_stacks(const model::StyleProfile& profile, const std::string& body_fallback) {
  const model::TypographySettings& t = profile.typography;
  SheetFontStacks stacks;
  stacks.body = fonts::css_font_family_value(t.body_font_family, body_fallback);
  stacks.heading = fonts::css_font_family_value(t.heading_font_family, body_fallback);
  // The title family is settled by precedence: the profile's own title font, then the level-one
  // rule's font, then the general heading font. Blank names are passed over.
  std::string title = t.heading_font_family;
  const model::HeadingStyleRule* first_h1 = domain::heading_rule_for_level(profile.heading_rules, 1);
  if (set_and_not_blank(profile.chapter_title_font_family))
    title = *profile.chapter_title_font_family;
  else if (first_h1 && set_and_not_blank(first_h1->font_family))
    title = *first_h1->font_family;
  stacks.chapter_title = fonts::css_font_family_value(title, "serif");
  stacks.chapter_number = fonts::css_font_family_value(
      profile.chapter_number_font_family ? *profile.chapter_number_font_family : t.heading_font_family,
      "serif");
  return stacks;
}

double opener_sink_em(const model::StyleProfile& profile) {
  if (!finite_positive(profile.chapter_opener_sink_lines)) return 0;
  // Lines are capped before the multiplication and the product after it: 3 lines at a line height
  // of 1.5 give 4.5em, while 10 lines would give 15em and stop at 8em.
  return std::min(std::min(double(*profile.chapter_opener_sink_lines), 20.0) *
                      double(profile.typography.line_height_multiplier),
                  8.0);
}

std::string chapter_opener_style_rules(const model::StyleProfile& profile, const SheetFontStacks& stacks) {
  // The code below relies on at least two records, level one first. h1 and h2 refer into this
  // local, so it has to outlive them.
  const auto records = heading_records(profile);
  const model::HeadingStyleRule& h1 = records[0];
  const model::HeadingStyleRule& h2 = records[1];
  const double base = base_size(profile);
  const double sink = opener_sink_em(profile);
  const bool body_only = profile.chapter_opener_sink_body_only.value_or(false);

  // Sunk openers push the title down by whole body lines, unless only the text is to sink.
  const float opener_top = std::clamp(h1.spacing_before_em * 0.25f, 0.25f, 1.25f);
  // The padding below takes 0.35 of the level-one spacing after, within limits: a spacing of 2
  // gives 0.7em, and a spacing of 4 would give 1.4em but stops at 1em.
  const float bottom = std::clamp(h1.spacing_after_em * 0.35f, 0.25f, 1.0f);
  // With a top padding of 0.5em and a sink of 4.5em the title starts 5em down. If only the body is
  // to sink, the sink is left out here and goes to .chapter-text below, so it is not applied
  // twice.
  const std::string top =
      sink == 0 || body_only ? shortest_decimal(opener_top) : css_number(opener_top + sink);
  std::string css = rule(".chapter-opener", {"text-align: center", "margin: 0",
                                             "padding: " + top + "em 0 " + shortest_decimal(bottom) + "em",
                                             "page-break-inside: avoid", "break-inside: avoid"});
  const auto& gap = profile.header_image_gap_em;
  // A gap outside 0 to 2 is replaced, not clamped: 3 gives the default 0.65em, while 0 is valid
  // and closes the gap.
  const bool gap_in_range = gap && std::isfinite(*gap) && *gap >= 0 && *gap <= 2;
  css += rule(".chapter-decoration",
              {"text-align: center", "margin: 0 0 " + (gap_in_range ? css_number(*gap) : "0.65") + "em",
               "padding: 0"});
  css +=
      rule(".chapter-ornament-img", {"display: inline-block", "width: auto", "height: auto", "max-width: 70%",
                                     "max-height: 4.5em", "margin: 0 auto", "padding: 0", "border: 0"});
  std::vector<std::string> title{"margin: 0", "padding: 0", "line-height: 1.15"};
  // The family is named only for a font set on the profile itself. The stack is filled in any
  // case, so writing it without this test would override the sheet's other heading rules.
  if (set_and_not_blank(profile.chapter_title_font_family))
    title.push_back("font-family: " + stacks.chapter_title);
  css += rule(".chapter-opener h1.section-title", title);

  // In the "number" format the chosen alignment is written later by bare_number_rules for this
  // same selector, so a plain "center" is enough here.
  const std::string number_align = profile.chapter_number_format == "number"
                                       ? "center"
                                       : word_or_center(domain::chapter_number_alignment(profile));
  std::vector<std::string> number{"text-align: " + number_align};
  if (set_and_not_blank(profile.chapter_number_font_family))
    number.push_back("font-family: " + stacks.chapter_number);
  // The number is set at 0.55 of the title size, between 1.05 and 1.6em: a 24 point title on base
  // 12 is 2em and gives 1.1em, while a 36 point one would give 1.65em and stops at 1.6em.
  const double h1_size = h1.font_size_pt / base;
  // A braced list needs a single element type, hence the spelled-out std::string. The loop
  // variable is a copy, which is why it can be moved from.
  for (std::string declaration :
       {"font-size: " + three_places(std::clamp(h1_size * 0.55, 1.05, 1.6)) + "em",
        std::string("font-weight: 600"), std::string("letter-spacing: 0.12em"),
        std::string("text-transform: uppercase"), std::string("color: #68615c"),
        std::string("text-indent: 0"), std::string("line-height: 1.2"), std::string("margin: 0 0 0.3em")})
    number.push_back(std::move(declaration));
  css += rule("p.chapter-number", number);

  // A sink for the text alone pads the chapter text, not the opener.
  css += rule(
      ".chapter-text",
      {"margin: 0", "padding: " + (sink > 0 && body_only ? css_number(sink) + "em 0 0" : std::string("0"))});
  // A top margin on the first paragraph would add to the padding above and push the text below the
  // intended sink.
  css += rule(".chapter-text > p:first-child", {"margin-top: 0"});
  // Inside the opener the narrower rule that follows turns the italics off again, but the centring
  // and zero indent still apply there.
  css += rule("p.subtitle", {"text-align: center", "font-style: italic", "text-indent: 0"});

  const std::string subtitle = line_rule(".chapter-opener p.subtitle", h2, base, stacks);
  css += subtitle;
  if (profile.show_chapter_pov.value_or(false)) {
    std::string pov = subtitle;
    // The point-of-view line takes the subtitle's look by swapping the selector at the start of
    // the text. The literal measured here must match the selector given to line_rule plus " {", or
    // the cut lands in the wrong place.
    pov.replace(0, std::string_view(".chapter-opener p.subtitle {").size(),
                ".chapter-opener p.chapter-pov {");
    css += pov;
  }
  if (profile.chapter_number_format == "number") css += bare_number_rules(profile, h1, h2, base, stacks);
  return css + chapter_opener_colour_rules(profile);
}

std::string chapter_opener_colour_rules(const model::StyleProfile& profile) {
  std::optional<std::string> fallback;
  if (auto background = section_page_background(profile)) fallback = background->ink;
  const auto title = opener_colour(profile.chapter_title_color);
  const auto number = opener_colour(profile.chapter_number_color);
  std::string css;
  // Within this function the lambda hides the file's rule helper. It writes nothing when there is
  // no colour.
  const auto rule = [&css](const char* selector, const std::optional<std::string>& colour) {
    if (colour) css += std::string(selector) + " { color: " + *colour + "; }\n";
  };
  rule(".chapter-opener h1.section-title", title ? title : fallback);
  // This selector is more specific than the plain p.chapter-number rules, so it overrides both
  // their grey and the "inherit" of the bare-number form.
  rule(".chapter-opener p.chapter-number", number ? number : fallback);
  rule(".chapter-opener p.subtitle, .chapter-opener p.chapter-pov", fallback);
  return css;
}

}  // namespace sorvel::exporting
