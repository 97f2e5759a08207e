/*
 * Chooses the look of a block from a fixed table of four presets per family, where a style profile
 * may name the one it wants. family_of pairs the family's table with the configured name;
 * block_style_preset then looks that name up, falls back to the default and reports a miss.
 */
#include "src/export/common/sections/block_presets.hpp"

#include <array>

#include "model/story/utf.hpp"

namespace sorvel::exporting {

namespace {

using Presets = std::array<BlockPreset, 4>;

// The first row of each family is its default. Tables share the quotes' presets.
constexpr Presets kQuote{{{"classic", 0, 1, true},
                          {"plain"},
                          {"ruled", 0, 1, false, true},
                          {"panel", 0, 1, true, true, true}}};
// Rows are filled by position in BlockPreset's member order, so a member inserted there would
// shift these values.
constexpr Presets kEpigraph{{{"classic", 0, 1, true, false, false, false, true},
                             {"plain", 0, 1, false, false, false, false, true},
                             {"flush", 0, 1, true, false, false, true},
                             {"quiet", 0, 0.9f, false, false, false, false, true}}};
constexpr Presets kVerse{{{"classic", 0, 1, true}, {"upright"}, {"indented", 2, 1, true}, {"quiet", 0, 0.9f}}};
constexpr Presets kLetter{{{"classic", 0, 1, false, true},
                           {"plain"},
                           {"inset", 2, 1, false, true},
                           {"slanted", 0, 1, true, true}}};

// Both pointers are borrowed, the second from the caller's rules when there are some, so a Family
// must not outlive the style profile.
struct Family {
  const Presets* presets;
  const std::optional<std::string>* configured;
};

Family family_of(BlockFamily family, const model::BlockStyleRules* rules) {
  // Static because its address is returned when there are no rules.
  static const std::optional<std::string> none;
  auto field = [&](const std::optional<std::string> model::BlockStyleRules::*member) {
    return rules ? &(rules->*member) : &none;
  };
  switch (family) {
    case BlockFamily::epigraph: return {&kEpigraph, field(&model::BlockStyleRules::epigraph)};
    case BlockFamily::verse: return {&kVerse, field(&model::BlockStyleRules::verse)};
    case BlockFamily::letter: return {&kLetter, field(&model::BlockStyleRules::letter)};
    case BlockFamily::table: return {&kQuote, field(&model::BlockStyleRules::table)};
    // Leaves the switch for the final return, which also serves a value outside the enumeration.
    case BlockFamily::quote: break;
  }
  return {&kQuote, field(&model::BlockStyleRules::quote)};
}

}  // namespace

BlockStyleChoice block_style_preset(BlockFamily family, const model::StyleProfile* style) {
  const model::BlockStyleRules* rules = style && style->block_styles ? &*style->block_styles : nullptr;
  const Family chosen = family_of(family, rules);
  const Presets& presets = *chosen.presets;
  BlockStyleChoice choice;
  choice.preset = presets.front();
  if (*chosen.configured) {
    const std::string_view name = model::utf::trim(**chosen.configured);
    if (!name.empty()) {
      choice.requested = std::string(name);
      // Counts as a miss until a row matches, so an unknown name such as "fancy" gives the default
      // preset with unmatched set and the trimmed name in requested.
      choice.unmatched = true;
      for (const auto& preset : presets) {
        // The comparison is exact, so "Classic" does not find "classic".
        if (preset.name != name) continue;
        choice.preset = preset;
        choice.unmatched = false;
        break;
      }
    }
  }
  // Compared by name, so this is true when nothing was configured, when the default was asked for
  // by name and after a miss.
  choice.is_default = choice.preset.name == presets.front().name;
  return choice;
}

}  // namespace sorvel::exporting
