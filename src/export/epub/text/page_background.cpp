#include "src/export/epub/text/page_background.hpp"

#include "src/domain/style/artwork.hpp"
#include "src/domain/style/page_design.hpp"
#include "src/export/common/sections.hpp"

namespace sorvel::exporting {
namespace {

// An author's ink text goes into a declaration as it is, less what could end it.
std::string declaration_safe(std::string text) {
  std::erase_if(text, [](char c) { return c == '{' || c == '}' || c == ';' || c == '<' || c == '>'; });
  return text;
}

}  // namespace

std::optional<SectionPageBackground> section_page_background(const model::StyleProfile& profile) {
  if (!profile.page_decoration) return std::nullopt;
  const model::PageDecoration& decoration = *profile.page_decoration;
  if (!decoration.background_color) return std::nullopt;
  std::string color = trimmed(*decoration.background_color);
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
  if (auto ink = domain::page_background_ink(decoration, *channels)) {
    std::string safe = declaration_safe(*ink);
    if (!trimmed(safe).empty()) background.ink = std::move(safe);
  }
  return background;
}

}  // namespace sorvel::exporting
