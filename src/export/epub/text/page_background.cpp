#include "src/export/epub/text/page_background.hpp"

#include "model/story/utf.hpp"
#include "src/domain/style/artwork.hpp"
#include "src/domain/style/page_design.hpp"

namespace sorvel::exporting {
namespace {

// An author's ink text goes into a declaration as it is, less what could end it.
std::string declaration_safe(std::string text) {
  std::erase_if(text, [](char c) { return c == '{' || c == '}' || c == ';' || c == '<' || c == '>'; });
  return text;
}

}  // namespace

std::optional<SectionPageBackground> section_page_background(const model::StyleProfile& profile) {
  return section_page_background(profile.page_decoration);
}

PageBackgroundPaint page_background_paint(const float (&background)[3], const SectionPageBackground& page) {
  PageBackgroundPaint paint;
  for (int i = 0; i < 3; ++i) paint.background[i] = background[i];
  if (page.ink)
    if (auto ink = domain::read_colour_text(*page.ink)) {
      paint.ink[0] = ink->r;
      paint.ink[1] = ink->g;
      paint.ink[2] = ink->b;
    }
  return paint;
}

std::optional<SectionPageBackground> section_page_background(
    const std::optional<model::PageDecoration>& decorated) {
  if (!decorated) return std::nullopt;
  const model::PageDecoration& decoration = *decorated;
  if (!decoration.background_color) return std::nullopt;
  std::string color(model::utf::trim(*decoration.background_color));
  const auto channels = domain::read_colour_text(color);
  if (color.empty() || !channels) return std::nullopt;
  SectionPageBackground background;
  if (decoration.background_scope == "chapter")
    background.scope = PageBackgroundScope::chapter;
  else if (decoration.background_scope == "book")
    background.scope = PageBackgroundScope::book;
  else
    return std::nullopt;
  // The colour reader accepts the digits without "#"; CSS does not.
  color.erase(0, color.find_first_not_of('#'));
  background.color = "#" + color;
  // The stored ink is cleaned before it is judged: one left blank (";") is no ink, and a dark
  // page then takes the light one rather than keeping black text.
  model::PageDecoration cleaned = decoration;
  if (cleaned.background_ink) cleaned.background_ink = declaration_safe(*cleaned.background_ink);
  background.ink = domain::page_background_ink(cleaned, *channels);
  return background;
}

}  // namespace sorvel::exporting
