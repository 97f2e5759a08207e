/*
 * Builds the short CSS and class-name strings that block writers splice into their tags; where
 * nothing applies the result is an empty string, so a caller can append it without a test.
 */
#include "src/export/epub/story_blocks/block_fragments.hpp"

#include <algorithm>
#include <cmath>

#include "src/export/epub/style_sheet.hpp"

namespace sorvel::exporting {

std::string compact_block_css(const model::ContentNode& node) {
  std::optional<bool> compact;
  if (const auto* song = std::get_if<model::SongBlock>(&node)) compact = song->compact;
  if (const auto* sign = std::get_if<model::SignBlock>(&node)) compact = sign->compact;
  return compact.value_or(false) ? "padding-top:0;padding-bottom:0;margin-top:0.5em;margin-bottom:0.5em;" : "";
}

// The leading space lets the result follow the base class directly: "epigraph" with variant
// "flush" gives " epigraph--flush".
std::string variant_class_suffix(std::string_view base, std::string_view variant, bool is_default) {
  if (is_default) return "";
  return " " + std::string(base) + "--" + std::string(variant);
}

std::string text_align_css(const std::optional<std::string>& name) {
  return name ? "text-align:" + *name + ";" : "";
}
}  // namespace sorvel::exporting
