/*
 * Wraps a run's text in its marks from the inside out, each step enclosing the output of the ones
 * before. with_run_marks expects text that is already escaped and adds only markup around it.
 * Colour and size first pass through run_colour and size_css, which return nothing for values they
 * cannot use, and then no span is written.
 */
#include "src/export/epub/text/run_marks.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/fonts/faces/font_names.hpp"

namespace sorvel::exporting {
namespace {

bool is_on(const std::optional<bool>& flag) { return flag.value_or(false); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string wrap(std::string_view open, const std::string& text, std::string_view close) {
  return std::string(open) + text + std::string(close);
}

std::string styled_span(const std::string& css, const std::string& text) {
  return "<span style=\"" + css + "\">" + text + "</span>";
}

// A point size wins over a relative one; a relative size of 1 is no size.
std::optional<std::string> size_css(const model::TextRun& run) {
  // A point size that is zero, negative or not finite falls through to the relative size. A size
  // of 300 is held at 200.
  if (run.size_pt && std::isfinite(*run.size_pt) && *run.size_pt > 0)
    return "font-size:" + shortest_decimal(std::clamp(*run.size_pt, 1.0f, 200.0f)) + "pt";
  if (run.size_em && std::isfinite(*run.size_em) &&
      std::fabs(*run.size_em - 1.0f) > std::numeric_limits<float>::epsilon()) {
    // Three decimals are written in every case: 1.25 gives 1.250em, and 4 is held at 3.000em.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(std::clamp(*run.size_em, 0.5f, 3.0f)));
    return "font-size:" + std::string(text) + "em";
  }
  return std::nullopt;
}

}  // namespace

std::string shortest_decimal(float value) {
  if (!std::isfinite(value)) return "0";
  char text[64];
  // Without a precision argument, to_chars gives the shortest text that reads back as the same
  // value, and the buffer has room for the longest float in fixed form. It writes no terminating
  // null, so the string is built from both ends.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  std::string out(text, end);
  return out == "-0" ? "0" : out;
}

std::optional<std::string> run_colour(std::string_view stored) {
  const std::string colour = trimmed(stored);
  // Testing the length first also keeps front() below from being called on an empty string.
  if (colour.size() != 4 && colour.size() != 7) return std::nullopt;
  if (colour.front() != '#' || !std::all_of(colour.begin() + 1, colour.end(), is_hex_digit)) return std::nullopt;
  std::string out = "#";
  for (std::size_t i = 1; i < colour.size(); ++i) {
    const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(colour[i])));
    out += digit;
    // The short form doubles each digit, so "#1aF" becomes "#11aaff".
    if (colour.size() == 4) out += digit;
  }
  return out;
}

std::string with_run_marks(const model::TextRun& run, std::string text) {
  if (is_on(run.code)) text = wrap("<code>", text, "</code>");
  if (is_on(run.superscript)) text = wrap("<sup>", text, "</sup>");
  if (is_on(run.subscript)) text = wrap("<sub>", text, "</sub>");
  if (is_on(run.underline)) text = wrap("<span class=\"underline\">", text, "</span>");
  if (is_on(run.strikethrough)) text = wrap("<span class=\"strikethrough\">", text, "</span>");
  if (is_on(run.small_caps)) text = wrap("<span class=\"small-caps\">", text, "</span>");
  if (run.color)
    if (auto colour = run_colour(*run.color)) text = styled_span("color:" + *colour, text);
  // A double quote in the family value would end the style attribute, so it is escaped here.
  // Colour and size consist of digits, fixed letters and signs that need no escaping.
  if (run.font_family)
    text = styled_span("font-family:" + escape_xhtml(fonts::css_font_family_value(*run.font_family, "serif")), text);
  if (auto size = size_css(run)) text = styled_span(*size, text);
  if (is_on(run.italic)) text = wrap("<em>", text, "</em>");
  if (is_on(run.bold)) text = wrap("<strong>", text, "</strong>");
  return text;
}

}  // namespace sorvel::exporting
