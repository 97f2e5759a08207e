/*
 * Checks the collection, colour and typeface values of a story block's presentation and lays the
 * ones that pass over a palette. A value that fails its check is passed over without an error. The
 * same checks answer whether a presentation would change anything at all.
 */
#include "model/story/presentation.hpp"

#include <array>

namespace sorvel::model {

namespace {

struct CollectionRow {
  std::string_view name, ink, paper, accent, typeface;
};

// The first row is the fallback for unknown names.
constexpr std::array<CollectionRow, 4> kCollections{{
    {"editorial", "#25221e", "#ffffff", "#8a4f36", "serif"},
    {"modern", "#20313e", "#ffffff", "#356b7c", "sans"},
    {"archive", "#332d25", "#f6f0e3", "#85583e", "serif"},
    {"botanical", "#28382e", "#f5f7ef", "#55704a", "serif"},
}};

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool colour(const std::optional<std::string>& v) { return v && is_story_block_colour(*v); }

}  // namespace

bool is_story_block_colour(std::string_view text) {
  // The size is tested first, so text[0] is not read from an empty text. "#fff" has four
  // characters and is refused.
  if (text.size() != 7 || text[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i) {
    if (!is_hex_digit(text[i])) return false;
  }
  return true;
}

bool is_story_block_typeface(std::string_view text) {
  return text == "serif" || text == "sans" || text == "mono";
}

bool is_story_block_collection(std::string_view text) {
  for (const auto& row : kCollections) {
    if (row.name == text) return true;
  }
  return false;
}

StoryBlockPalette collection_palette(std::string_view collection) {
  // Starting at row 0 keeps the pointer valid when no name matches.
  const CollectionRow* found = &kCollections[0];
  for (const auto& row : kCollections) {
    if (row.name == collection) found = &row;
  }
  return {std::string(found->ink), std::string(found->paper), std::string(found->accent),
          std::string(found->typeface)};
}

void apply_story_block_presentation(StoryBlockPalette& palette, const StoryBlockPresentation& p) {
  // A collection laid later would wipe out the single colours. "modern" with ink "#000000" ends as
  // #000000, #ffffff, #356b7c and sans.
  if (p.collection && is_story_block_collection(*p.collection)) palette = collection_palette(*p.collection);
  if (colour(p.ink)) palette.ink = *p.ink;
  if (colour(p.paper)) palette.paper = *p.paper;
  if (colour(p.accent)) palette.accent = *p.accent;
  if (p.typeface && is_story_block_typeface(*p.typeface)) palette.typeface = *p.typeface;
}

bool presentation_has_effect(const StoryBlockPresentation& p) {
  // These conditions must stay the same as those of the function above, or the answer would differ
  // from what is applied.
  return (p.collection && is_story_block_collection(*p.collection)) || colour(p.ink) || colour(p.paper) ||
         colour(p.accent) || (p.typeface && is_story_block_typeface(*p.typeface));
}

}  // namespace sorvel::model
