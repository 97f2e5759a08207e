#include "src/fonts/faces/font_names.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "model/story/utf.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

std::string normalize_font_family(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    char32_t c = model::utf::next(name, i);
    if (c < 0x80) {
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        out += static_cast<char>(c);
      else if (c >= 'A' && c <= 'Z')
        out += static_cast<char>(c - 'A' + 'a');
    } else if (u_isalpha(static_cast<UChar32>(c)) ||
               u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
               u_isdigit(static_cast<UChar32>(c)) || u_charType(static_cast<UChar32>(c)) == U_LETTER_NUMBER ||
               u_charType(static_cast<UChar32>(c)) == U_OTHER_NUMBER) {
      // Lower case of the full mapping where it is one character; ICU's simple mapping here.
      append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    }
  }
  return out;
}

bool is_sans_family(std::string_view family) {
  static constexpr std::array<std::string_view, 25> prefixes = {
      "helvetica", "arial",      "verdana",  "tahoma",   "trebuchet",  "inter",    "lato",
      "opensans",  "sourcesans", "nunito",   "raleway",  "montserrat", "worksans", "instrumentsans",
      "roboto",    "futura",     "gillsans", "avenir",   "calibri",    "segoe",    "franklin",
      "univers",   "frutiger",   "optima",   "sansserif"};
  std::string name = normalize_font_family(family);
  for (std::string_view prefix : prefixes)
    if (name.starts_with(prefix)) return true;
  return name.ends_with("sans");
}

std::uint64_t font_cache_key(std::string_view family) {
  std::string_view trimmed = model::utf::trim(family);
  // Every letter folded, not only A to Z: a run names its family as the author typed it ("Öko"),
  // the layout keeps it lower-cased ("öko"), and both must find the one registered set. The
  // root locale, so that no user's locale (a Turkish "I") changes a key.
  std::string folded;
  if (std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    icu::UnicodeString::fromUTF8(icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(folded);
    trimmed = folded;
  }
  // FNV-1a over the lower-cased bytes.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char ch : trimmed) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string css_font_family_value(std::string_view family, std::string_view fallback) {
  static constexpr std::array<std::string_view, 8> generics = {
      "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "ui-serif", "ui-sans-serif"};
  std::string_view trimmed = model::utf::trim(family);
  if (trimmed.empty()) return std::string(fallback);
  for (std::string_view generic : generics)
    if (trimmed == generic) return std::string(trimmed);
  std::string out = "'" + css_string_text(trimmed) + "', ";
  out += fallback;
  return out;
}

std::string css_string_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A line end or other control character would end the string where it stands.
    if (byte < 0x20 || byte == 0x7f) {
      out += '\\';
      if (byte >= 16) out += kHex[byte >> 4];
      out += kHex[byte & 15];
      out += ' ';
      continue;
    }
    // A backslash would escape the closing quote and leave the string open; it is written as its
    // hexadecimal escape, which epubcheck's CSS reader takes where it misreads a doubled one.
    if (c == '\\') {
      out += "\\5c ";
      continue;
    }
    if (c == '\'') out += '\\';
    out += c;
  }
  return out;
}

namespace {

struct FigureStyle {
  std::string_view name;
  unsigned flags;
  std::string_view css_tags;
};
constexpr std::array<FigureStyle, 4> figure_styles = {{
    {"lining", 4, "\"lnum\""},
    {"tabular", 8, "\"tnum\""},
    {"oldstyle", 2, "\"onum\""},
    {"tabular-oldstyle", 10, "\"tnum\", \"onum\""},
}};

const FigureStyle* find_figure_style(const std::optional<std::string>& setting) {
  if (!setting) return nullptr;
  for (const FigureStyle& style : figure_styles)
    if (*setting == style.name) return &style;
  return nullptr;
}

}  // namespace

unsigned figure_style_feature_flags(const std::optional<std::string>& setting) {
  const FigureStyle* style = find_figure_style(setting);
  return style ? style->flags : 0;
}

std::optional<std::string> figure_style_name(const std::optional<std::string>& setting) {
  const FigureStyle* style = find_figure_style(setting);
  if (!style) return std::nullopt;
  return std::string(style->name);
}

std::string figure_style_css(const std::optional<std::string>& canonical_name) {
  const FigureStyle* style = find_figure_style(canonical_name);
  if (!style) return {};
  return "font-feature-settings: " + std::string(style->css_tags) + ";";
}

}  // namespace sorvel::fonts
