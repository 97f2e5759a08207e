#include "src/export/epub/chapters/opener_style_rules.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "model/story/utf.hpp"
#include "src/domain/style/typography.hpp"
#include "src/export/epub/text/page_background.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/heading_rules.hpp"

namespace sorvel::exporting {

namespace {

std::string three_places(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", std::isfinite(value) ? value : 0.0);
  return buffer;
}

// The stored colour, trimmed, when it is "#" and three or six hexadecimal digits.
std::optional<std::string> opener_colour(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  const std::string colour(model::utf::trim(*stored));
  if ((colour.size() != 4 && colour.size() != 7) || colour[0] != '#') return std::nullopt;
  for (std::size_t i = 1; i < colour.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(colour[i]))) return std::nullopt;
  return colour;
}

bool finite_positive(const std::optional<float>& value) {
  return value && std::isfinite(*value) && *value > 0;
}

std::string alignment_word(const std::optional<std::string>& word) {
  if (word && (*word == "center" || *word == "right" || *word == "left")) return *word;
  return "";
}

// The number's alignment: centred for a bare number; else the profile's own word, centred without.
std::string number_alignment(const model::StyleProfile& profile) {
  if (profile.chapter_number_format == "number") return "center";
  const std::string own = alignment_word(profile.chapter_number_align);
  return own.empty() ? "center" : own;
}

// The subtitle's look from the level-two heading rule, for a selector.
std::string line_rule(const std::string& selector, const model::HeadingStyleRule* h2, double base) {
  std::string css = selector + " {\n  text-indent: 0;\n  font-style: normal;\n";
  if (h2) {
    if (h2->font_size_pt > 0) css += "  font-size: " + three_places(h2->font_size_pt / base) + "em;\n";
    if (!h2->font_weight.empty()) css += "  font-weight: " + h2->font_weight + ";\n";
    css += "  margin-top: " + css_number(h2->spacing_before_em) +
           "em;\n  margin-bottom: " + css_number(h2->spacing_after_em) + "em;\n";
    if (h2->uppercase.value_or(false)) css += "  text-transform: uppercase;\n";
    if (h2->small_caps.value_or(false)) css += "  font-variant: small-caps;\n";
    if (h2->tracking_em && std::isfinite(*h2->tracking_em) && *h2->tracking_em != 0)
      css += "  letter-spacing: " + three_places(*h2->tracking_em) + "em;\n";
  }
  return css + "}\n";
}

// With the bare number as the heading, the number takes the title's size and the title the
// size of a level-two heading.
std::string bare_number_rules(const model::StyleProfile& profile, const model::HeadingStyleRule* h1,
                              const model::HeadingStyleRule* h2, double base) {
  std::string align = alignment_word(profile.chapter_number_align);
  if (align.empty() && h1) align = alignment_word(h1->text_align);
  if (align.empty()) align = "center";
  std::string css = "/* Bare-number opener (F54): the number is the main heading; the title demotes. */\n";
  css += "p.chapter-number {\n";
  if (h1 && h1->font_size_pt > 0) css += "  font-size: " + three_places(h1->font_size_pt / base) + "em;\n";
  if (h1 && !h1->font_weight.empty()) css += "  font-weight: " + h1->font_weight + ";\n";
  css +=
      "  letter-spacing: normal;\n  text-transform: none;\n  color: inherit;\n  line-height: 1.15;\n  "
      "text-align: " +
      align + ";\n}\n";
  css += ".chapter-opener h1.section-title {\n";
  if (h2 && h2->font_size_pt > 0) css += "  font-size: " + three_places(h2->font_size_pt / base) + "em;\n";
  if (h2 && !h2->font_weight.empty()) css += "  font-weight: " + h2->font_weight + ";\n";
  const bool upper = h2 && h2->uppercase.value_or(false);
  const bool small_caps = h2 && h2->small_caps.value_or(false);
  css += std::string("  text-transform: ") + (upper ? "uppercase" : "none") +
         ";\n  font-variant: " + (small_caps ? "small-caps" : "normal") + ";\n";
  if (h2 && h2->tracking_em && std::isfinite(*h2->tracking_em) && *h2->tracking_em != 0)
    css += "  letter-spacing: " + three_places(*h2->tracking_em) + "em;\n";
  else if (h1 && h1->tracking_em && std::isfinite(*h1->tracking_em) && *h1->tracking_em != 0)
    css += "  letter-spacing: normal;\n";
  return css + "}\n";
}

}  // namespace

std::string chapter_opener_style_rules(const model::StyleProfile& profile) {
  // The heading looks with the built-in sizes where the profile sets none.
  const auto records = heading_records(profile);
  const model::HeadingStyleRule* h1 = &records[0];
  const model::HeadingStyleRule* h2 = &records[1];
  const double base = profile.typography.base_font_size_pt > 0 ? profile.typography.base_font_size_pt : 12.0;
  const double line_height =
      profile.typography.line_height_multiplier > 0 ? profile.typography.line_height_multiplier : 1.4;

  const float opener_top = std::clamp(h1->spacing_before_em * 0.25f, 0.25f, 1.25f);
  double top = opener_top;
  const float bottom = std::clamp(h1->spacing_after_em * 0.35f, 0.25f, 1.0f);
  bool sunk = false;
  // Sunk openers push the title down by whole body lines, unless only the text is to sink.
  if (finite_positive(profile.chapter_opener_sink_lines) &&
      !profile.chapter_opener_sink_body_only.value_or(false))
{
    top += std::min(std::min(double(*profile.chapter_opener_sink_lines), 20.0) * line_height, 8.0);
    sunk = true;
  }

  std::string css;
  css += ".chapter-opener {\n  text-align: center;\n  margin: 0;\n  padding: " +
         (sunk ? css_number(top) : shortest_number(opener_top)) + "em 0 " + shortest_number(bottom) +
         "em;\n  page-break-inside: avoid;\n  break-inside: avoid;\n}\n";
  css += ".chapter-opener h1.section-title {\n  margin: 0;\n  padding: 0;\n  line-height: 1.15;\n}\n";
  const double title_size = h1 && h1->font_size_pt > 0 ? h1->font_size_pt / base : 0.0;
  css +=
      "p.chapter-number {\n  text-align: " + number_alignment(profile) +
      ";\n  font-size: " + three_places(std::clamp(title_size * 0.55, 1.05, 1.6)) +
      "em;\n  font-weight: 600;\n  letter-spacing: 0.12em;\n  text-transform: uppercase;\n  color: #68615c;\n"
      "  text-indent: 0;\n  line-height: 1.2;\n  margin: 0 0 0.3em;\n}\n";
  css += line_rule(".chapter-opener p.subtitle", h2, base);
  if (profile.show_chapter_pov.value_or(false)) css += line_rule(".chapter-opener p.chapter-pov", h2, base);
  if (profile.chapter_number_format == "number") css += bare_number_rules(profile, h1, h2, base);
  return css + chapter_opener_colour_rules(profile);
}

std::string chapter_opener_colour_rules(const model::StyleProfile& profile) {
  std::optional<std::string> fallback;
  if (auto background = section_page_background(profile)) fallback = background->ink;
  const auto title = opener_colour(profile.chapter_title_color);
  const auto number = opener_colour(profile.chapter_number_color);
  std::string css;
  const auto rule = [&css](const char* selector, const std::optional<std::string>& colour) {
    if (colour) css += std::string(selector) + " { color: " + *colour + "; }\n";
  };
  rule(".chapter-opener h1.section-title", title ? title : fallback);
  rule(".chapter-opener p.chapter-number", number ? number : fallback);
  rule(".chapter-opener p.subtitle, .chapter-opener p.chapter-pov", fallback);
  return css;
}

}  // namespace sorvel::exporting
