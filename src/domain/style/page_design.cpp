/*
 * Resolves a style profile's page design and the print settings into what a page gets:
 * running-head words and alignment, visible furniture and rules, margins, folio digits, background
 * colour, ink and opener image. Where a more specific choice is present it wins, and a broader one
 * or a built-in default fills in otherwise. The margin calculation asks the same visibility
 * functions that callers use, so changing one of their defaults also moves the margins.
 */
#include "src/domain/style/page_design.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/utf8/utf8.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::domain {

namespace {

// An unknown word falls through to the book title, while "custom" without a text gives an empty
// head. An empty section title is replaced by the chapter title.
std::string head_words(std::string_view word, const std::optional<std::string>& own_text,
                       const RunningHeadContext& c) {
  if (word == "none") return {};
  if (word == "chapter_title") return c.chapter_title;
  if (word == "section_title") return c.section_title.empty() ? c.chapter_title : c.section_title;
  if (word == "author_name") return c.author_name;
  if (word == "custom") return own_text ? persistence::trim_unicode_space(*own_text) : std::string();
  return c.book_title;
}

// Single precision throughout: a colour within float rounding of the 0.35 threshold must take the
// same ink here as in every other reader of the design.
float linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

}  // namespace

std::string running_head_text(const model::PrintExportSettings& print, bool right_hand,
                              const RunningHeadContext& context) {
  if (right_hand) {
    return head_words(print.running_header_right.value_or("chapter_title"), print.running_header_right_text,
                      context);
  }
  // The left page has two sources, its own word and then `running_header_content`. The right page
  // does not consult the second one: unset, it takes the chapter title.
  const std::optional<std::string>& word =
      print.running_header_left ? print.running_header_left : print.running_header_content;
  if (!word) return context.book_title;
  return head_words(*word, print.running_header_left_text, context);
}

HeadAlignment running_head_alignment(const model::PrintExportSettings& print, bool right_hand,
                                     std::string_view page_number_position) {
  const std::optional<std::string>& a =
      right_hand ? print.running_header_right_align : print.running_header_left_align;
  if (a == "left") return HeadAlignment::left;
  if (a == "center") return HeadAlignment::center;
  if (a == "right") return HeadAlignment::right;
  // Reached for an unset or unknown alignment: the head is centred along with a bottom-centre
  // folio, else it goes to the outer edge.
  return page_number_position == "bottom_center" ? HeadAlignment::center : HeadAlignment::outer_edge;
}

bool page_numbers_shown(const model::PrintExportSettings& print,
                        const std::optional<model::PageFurnitureStyle>& furniture) {
  // The inner test asks whether a value is present, so a furniture value of false also overrides
  // the print settings.
  if (furniture && furniture->show_page_numbers) return *furniture->show_page_numbers;
  return print.include_page_numbers;
}

bool running_heads_shown(const model::PrintExportSettings& print,
                         const std::optional<model::PageFurnitureStyle>& furniture) {
  if (furniture && furniture->show_running_headers) return *furniture->show_running_headers;
  return print.include_running_headers;
}

std::string page_number_position(const model::PrintExportSettings& print,
                                 const std::optional<model::PageFurnitureStyle>& furniture) {
  if (furniture && furniture->page_number_position) return *furniture->page_number_position;
  return print.page_number_position;
}

bool footer_rule_drawn(const std::optional<model::PageFurnitureStyle>& furniture) {
  return !furniture || furniture->footer_rule.value_or(true);
}

bool header_rule_drawn(const std::optional<model::PageFurnitureStyle>& furniture) {
  return !furniture || furniture->header_rule.value_or(true);
}

// Converts to millimetres: 25.4 per inch, about 0.3528 per point. With a 10 pt base size and a 3
// mm bleed, `s` is 3.528, `o` 2.822 and `inset` 12.525. With heads, a bottom folio and both rules,
// the top needs 3.528 + 12.525 + 2 + 2.822 + 2 = 22.875 mm and the bottom 12.525 + 2.822 + 2.399 +
// 2 = 19.746 mm. Margins already larger stay as they are.
FurnitureMargins furniture_safe_margins(const model::StyleProfile& profile,
                                        const model::PrintExportSettings& print, float bleed_mm) {
  const float b = bleed_mm;
  FurnitureMargins m{print.page_settings.margin_top_in * 25.4f + b,
                     print.page_settings.margin_bottom_in * 25.4f + b};
  // Widening applies to a positive bleed; the negated test also sends a NaN bleed out here.
  if (!(b > 0)) return m;
  const auto& furniture = profile.page_furniture;
  const bool numbers = page_numbers_shown(print, furniture);
  const bool heads = running_heads_shown(print, furniture);
  const float allowance = header_rule_drawn(furniture) ? 2.0f : 0.0f;
  const float footer = footer_rule_drawn(furniture) ? 4.0f : 0.0f;
  const std::string position = page_number_position(print, furniture);
  const float s = profile.typography.base_font_size_pt * 0.35277778f;
  const float o = 0.8f * s;
  const float inset = b + 9.525f;  // the printer's safe area: 3/8 inch inside the trim
  // A margin that is not a number gives way to what the furniture needs.
  auto at_least = [](float current, float need) {
    // std::max would return a NaN first argument unchanged, because comparing it with `need` is
    // false; hence the separate test.
    return std::isnan(current) ? need : std::max(current, need);
  };
  // A folio at the top outside shares the top margin with the head, so both heights are added
  // there and the bottom margin is not widened. In the 10 pt, 3 mm case with both rules the top
  // needs 31.697 mm with heads and 24.875 mm without.
  if (numbers && position == "top_outside") {
    const float need =
        heads ? s + inset + (allowance + o) + (2 + footer + o) + 2 : s + inset + (footer + o) + 2;
    m.top_mm = at_least(m.top_mm, need);
    return m;
  }
  if (heads) m.top_mm = at_least(m.top_mm, s + inset + allowance + o + 2);
  if (numbers) m.bottom_mm = at_least(m.bottom_mm, inset + o + (footer > 0 ? 0.85f * o : 0.0f) + 2);
  return m;
}

// For example "12" becomes U+09E7 U+09E8, since U+0031 + 0x9B6 is U+09E7. Characters are not
// checked, so pass ASCII digits.
std::string to_bengali_digits(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size();) json::append_utf8(out, model::utf::next(digits, i) + 0x9B6);
  return out;
}

std::optional<std::uint32_t> parse_folio_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = model::utf::next(text, at);
    std::uint32_t digit = 0;
    if (c >= U'0' && c <= U'9') {
      digit = static_cast<std::uint32_t>(c - U'0');
    } else if (c >= 0x09E6 && c <= 0x09EF) {
      digit = static_cast<std::uint32_t>(c - 0x09E6);
    } else {
      return std::nullopt;
    }
    value = value * 10 + digit;
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    // "4294967295" passes, "4294967296" gives nothing.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<Colour> page_background_colour(const std::optional<model::PageDecoration>& decoration,
                                             bool chapter_page) {
  if (!decoration || !decoration->background_scope || !decoration->background_color) return std::nullopt;
  const std::string& scope = *decoration->background_scope;
  if (scope != "book" && !(scope == "chapter" && chapter_page)) return std::nullopt;
  return read_colour_text(*decoration->background_color);
}

std::optional<std::string> page_background_ink(const model::PageDecoration& decoration, Colour background) {
  // An ink of no-break or em spaces is no ink.
  if (decoration.background_ink && !model::utf::is_blank(*decoration.background_ink))
    return decoration.background_ink;
  // Relative luminance, from 0 for black to 1 for white. A grey with its channels at 0.5 gives
  // about 0.214 and gets the light ink; at 0.65 it gives about 0.38 and keeps the normal text
  // colour.
  const float l =
      0.2126f * linear(background.r) + 0.7152f * linear(background.g) + 0.0722f * linear(background.b);
  if (l < 0.35f) return std::string("#F5EFE3");
  return std::nullopt;
}

std::optional<OpenerBackground> opener_background(const std::optional<model::PageDecoration>& decoration,
                                                  bool chapter_disabled,
                                                  const std::optional<std::string>& chapter_asset_id,
                                                  const std::optional<float>& chapter_opacity) {
  if (chapter_disabled) return std::nullopt;
  OpenerBackground out;
  if (chapter_asset_id) {
    out.asset_id = *chapter_asset_id;
  } else if (decoration && decoration->background_asset_id) {
    out.asset_id = *decoration->background_asset_id;
  } else {
    return std::nullopt;
  }
  // Image and opacity are resolved separately: a chapter's own image without its own opacity takes
  // the profile's, and a chapter's opacity also applies to the profile's image.
  std::optional<float> opacity = chapter_opacity;
  if (!opacity && decoration) opacity = decoration->background_opacity;
  double o = opacity ? static_cast<double>(*opacity) : 0.14;
  // A number past the float range reads as an infinity: clamped like any other out of range, as
  // the EPUB clamps it. Only a NaN, which no reader gives, falls back to the default.
  o = std::isnan(o) ? 0.14 : std::clamp(o, 0.0, 1.0);
  out.opacity = o;
  // The fit has no chapter-level choice; it comes from the decoration even for a chapter's own
  // image.
  out.contain = decoration && decoration->background_fit == "contain";
  return out;
}

}  // namespace sorvel::domain
