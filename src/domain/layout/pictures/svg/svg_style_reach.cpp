/*
 * Judges CSS by first rewriting it into one plain form and then searching that form for names that
 * fetch. The rewriting drops comments, decodes escapes and lowers letters in a single pass that
 * tracks strings and unquoted addresses, so the searches can be simple substring tests on
 * lower-case text. Both judging functions run it on their own input, so callers hand over the raw
 * text. What stands after "url(" or "src(" is accepted only when its beginning matches a short
 * list, and anything unrecognised counts as outside. The attribute lookup at the end is
 * independent and keeps no state.
 */
#include "src/domain/layout/pictures/svg/svg_style_reach.hpp"

#include <algorithm>
#include <cctype>

#include "json/utf8/utf8.hpp"

namespace sorvel::domain {
namespace {

// The caller must have checked that `c` is a hex digit, as nothing is tested here. Either case
// works: 'F' is lowered to 'f', 5 past 'a', which gives 15.
char32_t hex_value(char c) {
  return static_cast<char32_t>(c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10);
}

// The five blanks of CSS. std::isspace would also take a vertical tab, which CSS does not count as
// one.
bool css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A code point CSS would not keep (a NUL, a lone surrogate, past the last plane) reads as U+FFFD.
void append_css_code_point(std::string& out, char32_t c) {
  // Six hex digits can spell up to 0xFFFFFF, well past the last code point 0x10FFFF, so the range
  // has to be checked before encoding.
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  json::append_utf8(out, c);
}

// What a "url(" or "src(" names may stay: a place in the drawing, or a picture it carries.
bool names_inside(std::string_view argument) {
  while (!argument.empty() && css_space(argument.front())) argument.remove_prefix(1);
  // Only the opening quote is dropped, and blanks after it are kept: "url( '#a')" is accepted
  // while "url(' #a')" is not. The argument runs on to the end of the whole text, so only its
  // beginning is ever tested.
  if (!argument.empty() && (argument.front() == '"' || argument.front() == '\'')) argument.remove_prefix(1);
  if (argument.starts_with("#")) return argument.size() > 1;
  // The character after the type must end it, so a longer type name that merely starts with
  // "data:image/png" does not pass. The comparison is in lower case and relies on the text having
  // come through css_as_read.
  for (std::string_view type : {"data:image/png", "data:image/jpeg", "data:image/gif", "data:image/webp"})
    if (argument.starts_with(type) && argument.size() > type.size() &&
        (argument[type.size()] == ';' || argument[type.size()] == ','))
      return true;
  // An empty argument, a relative path and "data:image/svg+xml" all end here.
  return false;
}

}  // namespace

// `at` must be the index of a backslash inside `css`. The returned end is always greater than
// `at`, which is what lets a caller's loop move forward even when the escape stands for no text.
CssEscape css_escape(std::string_view css, std::size_t at) {
  CssEscape out;
  std::size_t i = at + 1;
  if (i >= css.size()) {
    out.end = css.size();
  } else if (std::isxdigit(static_cast<unsigned char>(css[i]))) {
    // The limit of six digits matters when more follow: "\0000751" is "u" (0x75) and then a plain
    // "1". A shorter escape stops at the first character that is no hex digit, so "\72l" is "r"
    // followed by "l".
    char32_t code = 0;
    for (int digits = 0; digits < 6 && i < css.size() && std::isxdigit(static_cast<unsigned char>(css[i]));
         ++digits, ++i)
      code = code * 16 + hex_value(css[i]);
    // One blank after the digits ends the escape and is part of it.
    if (css.substr(i, 2) == "\r\n")
      i += 2;
    else if (i < css.size() && css_space(css[i]))
      ++i;
    append_css_code_point(out.text, code);
    out.end = i;
  } else if (css[i] == '\n' || css[i] == '\r' || css[i] == '\f') {
    out.end = i + 1;  // a line continued inside a string
  } else {
    // One byte is taken. For a character of several UTF-8 bytes the rest stand at `end` and follow
    // as ordinary text, so the character comes out whole.
    out.text.assign(1, css[i]);
    out.end = i + 1;
  }
  return out;
}

std::string css_as_read(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  std::size_t i = 0;
  // Inside a string or an unquoted "url(" a "/*" is part of the text, as CSS reads it.
  bool in_bare_url = false;
  // The quote character that opened the current string, or 0 outside strings. The other kind of
  // quote inside a string is therefore plain text.
  char quote = 0;
  while (i < css.size()) {
    if (in_bare_url && css[i] == ')') in_bare_url = false;
    // Tested on the output, not the input, so that "U\52L(" is recognised too: by then it has
    // become "url(".
    if (!in_bare_url && quote == 0 && out.ends_with("url(")) {
      std::size_t next = i;
      while (next < css.size() && css_space(css[next])) ++next;
      // A quoted argument is left to the string handling, and "url()" has no address to protect.
      in_bare_url = next < css.size() && css[next] != '"' && css[next] != '\'' && css[next] != ')';
    }
    if (!in_bare_url) {
      // A string ends at its own quote, or unclosed at the end of its line.
      if (quote == 0 && (css[i] == '"' || css[i] == '\''))
        quote = css[i];
      else if (quote != 0 && (css[i] == quote || css[i] == '\n'))
        quote = 0;
    }
    if (!in_bare_url && quote == 0 && css.substr(i, 2) == "/*") {
      // An unclosed comment runs to the end of the text.
      const std::size_t end = css.find("*/", i + 2);
      // Whatever follows the unclosed opening is dropped from the result.
      if (end == std::string_view::npos) break;
      i = end + 2;
      continue;
    }
    if (css[i] != '\\') {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(css[i])));
      ++i;
      continue;
    }
    const CssEscape escape = css_escape(css, i);
    // Decoded characters go straight to the output and never touch the quote state, so an escaped
    // quote neither opens nor closes a string. Lowering comes after decoding because an escape can
    // spell a capital: "@\49mport" gives "I", then "@import".
    for (char c : escape.text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    i = escape.end;
  }
  return out;
}

// Namespace rules have to be removed first, since the "url(" in one would otherwise be judged like
// any other.
bool css_reaches_outside(std::string_view css) {
  std::string read = css_as_read(css);
  // A namespace rule only names a namespace: its address is never fetched. One that runs into a
  // block is no namespace rule and stays to be judged.
  for (auto at = read.find("@namespace"); at != std::string::npos; at = read.find("@namespace", at)) {
    const auto end = read.find_first_of(";{", at);
    if (end == std::string::npos || read[end] == '{') {
      // Steps over the ten characters of "@namespace". Without this the next search would find the
      // same place again and never end.
      at += 10;
      continue;
    }
    // The semicolon goes with the rule: "@namespace url(x);p{}" becomes "p{}". `at` then stands on
    // the text that moved up, so the search goes on from there.
    read.erase(at, end + 1 - at);
  }
  // These count whatever their argument is, since they can name an address in a plain string
  // without "url(". As a substring search it also catches prefixed names such as
  // "-webkit-image-set(".
  for (std::string_view fetching : {"@import", "image-set(", "image("})
    if (read.find(fetching) != std::string::npos) return true;
  for (std::string_view function : {"url(", "src("})
    for (auto at = read.find(function); at != std::string::npos; at = read.find(function, at + 1))
      if (!names_inside(std::string_view(read).substr(at + function.size()))) return true;
  return false;
}

// Only "url(" is looked for, so a label that mentions "@import" or "image(" passes. Namespace
// rules get no exception here.
bool text_names_outside_address(std::string_view text) {
  const std::string read = css_as_read(text);
  for (auto at = read.find("url("); at != std::string::npos; at = read.find("url(", at + 1))
    if (!names_inside(std::string_view(read).substr(at + 4))) return true;
  return false;
}

// The name must match exactly, in lower case and without a prefix: "Fill" and "svg:fill" are not
// found. Geometry attributes such as "cx", "d" and "width" are listed because SVG 2 makes them CSS
// properties.
bool read_as_css(std::string_view attribute) {
  static constexpr std::string_view properties[] = {"style",
                                                    "alignment-baseline",
                                                    "baseline-shift",
                                                    "clip",
                                                    "clip-path",
                                                    "clip-rule",
                                                    "color",
                                                    "color-interpolation",
                                                    "color-interpolation-filters",
                                                    "color-profile",
                                                    "color-rendering",
                                                    "cursor",
                                                    "cx",
                                                    "cy",
                                                    "d",
                                                    "direction",
                                                    "display",
                                                    "dominant-baseline",
                                                    "enable-background",
                                                    "fill",
                                                    "fill-opacity",
                                                    "fill-rule",
                                                    "filter",
                                                    "flood-color",
                                                    "flood-opacity",
                                                    "font",
                                                    "font-family",
                                                    "font-feature-settings",
                                                    "font-kerning",
                                                    "font-size",
                                                    "font-size-adjust",
                                                    "font-stretch",
                                                    "font-style",
                                                    "font-variant",
                                                    "font-weight",
                                                    "glyph-orientation-horizontal",
                                                    "glyph-orientation-vertical",
                                                    "height",
                                                    "image-rendering",
                                                    "inline-size",
                                                    "isolation",
                                                    "kerning",
                                                    "letter-spacing",
                                                    "lighting-color",
                                                    "line-height",
                                                    "marker",
                                                    "marker-end",
                                                    "marker-mid",
                                                    "marker-start",
                                                    "mask",
                                                    "mask-type",
                                                    "mix-blend-mode",
                                                    "opacity",
                                                    "overflow",
                                                    "paint-order",
                                                    "pointer-events",
                                                    "r",
                                                    "rx",
                                                    "ry",
                                                    "shape-image-threshold",
                                                    "shape-inside",
                                                    "shape-margin",
                                                    "shape-padding",
                                                    "shape-rendering",
                                                    "solid-color",
                                                    "solid-opacity",
                                                    "stop-color",
                                                    "stop-opacity",
                                                    "stroke",
                                                    "stroke-dasharray",
                                                    "stroke-dashoffset",
                                                    "stroke-linecap",
                                                    "stroke-linejoin",
                                                    "stroke-miterlimit",
                                                    "stroke-opacity",
                                                    "stroke-width",
                                                    "text-anchor",
                                                    "text-decoration",
                                                    "text-decoration-color",
                                                    "text-decoration-line",
                                                    "text-decoration-style",
                                                    "text-orientation",
                                                    "text-overflow",
                                                    "text-rendering",
                                                    "transform",
                                                    "transform-box",
                                                    "transform-origin",
                                                    "unicode-bidi",
                                                    "vector-effect",
                                                    "visibility",
                                                    "white-space",
                                                    "width",
                                                    "word-spacing",
                                                    "writing-mode",
                                                    "x",
                                                    "y"};
  // A linear search, so the order of the table does not matter.
  return std::find(std::begin(properties), std::end(properties), attribute) != std::end(properties);
}

}  // namespace sorvel::domain
