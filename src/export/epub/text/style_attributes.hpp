// Pieces of inline CSS the EPUB writers share: a style attribute, CSS added to one, and the line
// height of a block.
#pragma once

#include <optional>
#include <string>

namespace sorvel::exporting {

// " style=\"{css}\"", or nothing for no CSS.
std::string style_attribute_of(const std::string& css);

// CSS added to a style attribute, inside its quotes when there is one, with a ";" between them
// when the first part does not end with one; unchanged for empty CSS.
std::string merge_style_attribute(const std::string& attribute, const std::string& css);

// "padding-top:{before}em;" then "padding-bottom:{after}em;", those given, each number with two
// decimals and no trailing zeros or point (0.333 -> "0.33"); empty when neither is given.
std::string block_spacing_css(const std::optional<double>& before, const std::optional<double>& after);

// "line-height:{m};" for a multiplier that is present, finite and above 0: to the nearest 0.05,
// then the nearest hundredth, kept within 0.9 to 2.5. Empty otherwise.
std::string line_height_style(const std::optional<float>& multiplier);

// The value with exactly `decimals` digits after the point ("1.50" for 1.5 and 2).
std::string css_fixed(double value, int decimals);

}  // namespace sorvel::exporting
