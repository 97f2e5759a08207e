/*
 * Builds and joins fragments of inline CSS as plain strings. An absent value gives an empty
 * fragment, and an empty fragment gives no attribute, so callers can join the results without
 * checks.
 */
#include "src/export/epub/text/style_attributes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "src/export/epub/style_sheet.hpp"

namespace sorvel::exporting {

std::string style_attribute_of(const std::string& css) { return css.empty() ? "" : " style=\"" + css + "\""; }

std::string merge_style_attribute(const std::string& attribute, const std::string& css) {
  if (css.empty()) return attribute;
  constexpr std::string_view opening = " style=\"";
  // The length test makes sure that the last quote is a closing one and not the quote of the
  // opening itself. With "margin:0;" added, an attribute holding "color:red" comes to hold
  // "color:red;margin:0;", where the added part wins for a property set twice.
  if (attribute.size() > opening.size() && attribute.starts_with(opening) && attribute.back() == '"') {
    const std::string inner = attribute.substr(opening.size(), attribute.size() - opening.size() - 1);
    const bool needs_separator = !inner.empty() && inner.back() != ';';
    return std::string(opening) + inner + (needs_separator ? ";" : "") + css + "\"";
  }
  return style_attribute_of(css);
}

std::string block_spacing_css(const std::optional<double>& before, const std::optional<double>& after) {
  std::string css;
  if (before) css += "padding-top:" + css_number(*before) + "em;";
  if (after) css += "padding-bottom:" + css_number(*after) + "em;";
  return css;
}

std::string line_height_style(const std::optional<float>& multiplier) {
  // A value CSS cannot read (not finite, none or below) is left out rather than written.
  if (!multiplier || !std::isfinite(*multiplier) || *multiplier <= 0) return "";
  // The EPUB offers line heights in steps of 0.05 between 0.9 and 2.5 (halves away from zero).
  const double stepped = std::round(double(*multiplier) / 0.05) * 0.05;
  // The second rounding clears the binary residue of multiplying by 0.05. A multiplier of 1.37 is
  // 27.4 steps, so 27 steps, and gives 1.35; 3 is held at 2.5.
  const double m = std::clamp(std::round(stepped * 100) / 100, 0.9, 2.5);
  std::string text = css_fixed(m, 2);
  while (text.back() == '0') text.pop_back();
  // Two decimals guarantee a point in the text, so the loop above stops there: "1.40" becomes
  // "1.4", and "2.00" becomes "2." and loses its point here.
  if (text.back() == '.') text.pop_back();
  return "line-height:" + text + ";";
}

std::string css_fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace sorvel::exporting
