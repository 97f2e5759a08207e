/*
 * Checks how a style's configured block names turn into print presets, by building a profile with
 * chosen rules and asking for the preset of one block family at a time. The first test follows the
 * choice itself, including blank and unknown names; the second checks the values the presets carry
 * and the fallback when there is no style at all.
 */
#include <gtest/gtest.h>

#include "src/export/print/blocks/block_presets.hpp"

namespace sorvel::print {
namespace {

model::StyleProfile style_with(model::BlockStyleRules rules) {
  model::StyleProfile style;
  style.block_styles = std::move(rules);
  return style;
}

TEST(BlockPresets, ConfiguredNamesChooseTheirPresetOrTheFamilyDefault) {
  struct Case {
    BlockFamily family;
    std::optional<std::string> name;
    std::string_view chosen;
    std::optional<std::string> requested;
    bool unmatched, is_default;
  };
  const Case cases[] = {
      {BlockFamily::epigraph, " quiet ", "quiet", "quiet", false, false},
      {BlockFamily::epigraph, "Quiet", "classic", "Quiet", true, true},  // names are case-sensitive
      {BlockFamily::verse, "", "classic", std::nullopt, false, true},
      {BlockFamily::verse, " \u3000 ", "classic", std::nullopt, false, true},  // Unicode white space
      {BlockFamily::letter, "inset", "inset", "inset", false, false},
      {BlockFamily::table, "panel", "panel", "panel", false, false},
      {BlockFamily::quote, std::nullopt, "classic", std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    model::BlockStyleRules rules;
    // All five rules carry the row's name, so a row needs no mapping from its family to a field.
    rules.quote = rules.epigraph = rules.verse = rules.letter = rules.table = c.name;
    const auto style = style_with(rules);
    const auto choice = block_style_preset(c.family, &style);
    SCOPED_TRACE(c.name.value_or("(none)"));
    EXPECT_EQ(choice.preset.name, c.chosen);
    // The name is reported trimmed, so " quiet " gives "quiet"; a blank one counts as not set,
    // while an unknown one is kept as written.
    EXPECT_EQ(choice.requested, c.requested);
    // Blank and unknown names both end at "classic"; only this flag tells them apart, true for
    // "Quiet" and false for "".
    EXPECT_EQ(choice.unmatched, c.unmatched);
    EXPECT_EQ(choice.is_default, c.is_default);
  }
}

TEST(BlockPresets, PresetValues) {
  model::BlockStyleRules rules;
  rules.epigraph = "quiet";
  rules.letter = "inset";
  // Quote and table share one name so that their presets can be compared below.
  rules.quote = rules.table = "panel";
  const auto style = style_with(rules);
  const auto quiet = block_style_preset(BlockFamily::epigraph, &style).preset;
  EXPECT_FLOAT_EQ(quiet.size_factor, 0.9f);
  EXPECT_TRUE(quiet.centred);
  EXPECT_FALSE(quiet.italic);
  const auto inset = block_style_preset(BlockFamily::letter, &style).preset;
  EXPECT_FLOAT_EQ(inset.inset_em, 2.0f);
  EXPECT_TRUE(inset.ruled);
  const auto table = block_style_preset(BlockFamily::table, &style).preset;
  const auto quote = block_style_preset(BlockFamily::quote, &style).preset;
  EXPECT_EQ(table.name, quote.name);
  EXPECT_TRUE(table.italic && table.ruled && table.panelled);
  EXPECT_EQ(table.italic, quote.italic);
  EXPECT_EQ(table.panelled, quote.panelled);

  // Without a style every family gets its first preset.
  for (auto family : {BlockFamily::quote, BlockFamily::epigraph, BlockFamily::verse, BlockFamily::letter,
                      BlockFamily::table}) {
    EXPECT_EQ(block_style_preset(family, nullptr).preset.name, "classic");
  }
  // The fallback brings the preset's values along with its name.
  EXPECT_TRUE(block_style_preset(BlockFamily::epigraph, nullptr).preset.centred);
}

}  // namespace
}  // namespace sorvel::print
