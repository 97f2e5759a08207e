/*
 * Checks how colours and typefaces for story blocks are validated and layered into a palette. A
 * presentation may name a collection and single values. The collection replaces the whole palette
 * and the single values are then laid over it, while values that are not recognised leave the
 * palette as it was. The last test follows the full path from the book's style, through the look
 * for a kind, to the block's own presentation.
 */
#include "model/story/presentation.hpp"
#include "src/domain/story_blocks/story_palette.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

using model::apply_story_block_presentation;
using model::collection_palette;
using model::is_story_block_colour;
using model::presentation_has_effect;
using model::StoryBlockPalette;
using model::StoryBlockPresentation;

TEST(StoryBlockPresentation, ColoursAreHashAndSixHexDigits) {
  // Length alone does not decide: "8a4f366" has seven characters like a valid colour but no hash,
  // and "#8g4f36" has a letter that is not a hex digit. Upper and lower case may be mixed, and
  // surrounding spaces are not trimmed.
  const std::pair<const char*, bool> cases[] = {
      {"#8A4F36", true},    {"#8a4f36", true},   {"#8a4F3b", true},  {"#8a4f3", false},
      {"#8a4f36ff", false}, {"8a4f366", false},  {"#8g4f36", false}, {"#fff", false},
      {"red", false},       {" #8a4f36", false}, {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_story_block_colour(text), expected) << text;
}

// Names are case-sensitive, so "Modern" gets the editorial palette here. Laying a presentation
// over a palette treats an unknown collection differently: it keeps the palette it was given.
TEST(StoryBlockPresentation, CollectionPaletteFallsBackToEditorial) {
  EXPECT_EQ(collection_palette("archive"), (StoryBlockPalette{"#332d25", "#f6f0e3", "#85583e", "serif"}));
  EXPECT_EQ(collection_palette("botanical"), (StoryBlockPalette{"#28382e", "#f5f7ef", "#55704a", "serif"}));
  const StoryBlockPalette editorial{"#25221e", "#ffffff", "#8a4f36", "serif"};
  EXPECT_EQ(collection_palette(""), editorial);
  EXPECT_EQ(collection_palette("Modern"), editorial);
}

TEST(StoryBlockPresentation, LaysOverPaletteCollectionFirst) {
  struct Case {
    StoryBlockPresentation presentation;
    StoryBlockPalette expected;
    bool effect;
  };
  const StoryBlockPalette start{"#000000", "#111111", "#222222", "mono"};
  // The presentation fields run collection, ink, paper, accent, typeface. In the second case
  // modern sets all four palette values, then the accent and typeface replace two of them. A valid
  // value takes effect even beside an invalid one, as "#fafafa" does next to " sans".
  const Case cases[] = {
      {{"archive", {}, {}, {}, {}}, {"#332d25", "#f6f0e3", "#85583e", "serif"}, true},
      {{"modern", {}, {}, "#ABCDEF", "mono"}, {"#20313e", "#ffffff", "#ABCDEF", "mono"}, true},
      {{"Modern", "red", {}, {}, {}}, start, false},
      {{{}, {}, {}, {}, "Serif"}, start, false},
      {{{}, {}, "#fafafa", {}, " sans"}, {"#000000", "#fafafa", "#222222", "mono"}, true},
      {{}, start, false},
  };
  for (const auto& c : cases) {
    // The palette is changed in place, so each case starts from its own copy.
    StoryBlockPalette palette = start;
    apply_story_block_presentation(palette, c.presentation);
    EXPECT_EQ(palette, c.expected);
    EXPECT_EQ(presentation_has_effect(c.presentation), c.effect);
  }
  // A collection that changes nothing still has an effect; a later collection wipes the
  // single colours of an earlier presentation.
  StoryBlockPalette palette = collection_palette("editorial");
  apply_story_block_presentation(palette, {"editorial", {}, {}, {}, {}});
  EXPECT_EQ(palette, collection_palette("editorial"));
  EXPECT_TRUE(presentation_has_effect({"editorial", {}, {}, {}, {}}));
  // This sets the ink alone, and the next call must overwrite it, because a collection brings its
  // own value for every field.
  apply_story_block_presentation(palette, {{}, "#123456", {}, {}, {}});
  apply_story_block_presentation(palette, {"modern", {}, {}, {}, {}});
  EXPECT_EQ(palette, collection_palette("modern"));
}

// A block's palette: the style's collection, then the style's look for the block's kind, then
// the block's own presentation, each over the one before.
TEST(StoryBlockPresentation, ABlocksPaletteLayersTheStyleTheKindAndTheBlock) {
  model::StoryBlocksStyle style;
  style.collection = "modern";
  StoryBlockPresentation letter;
  letter.collection = "archive";
  letter.ink = "#ABCDEF";
  letter.paper = "#12345";  // not a colour: kept from the palette
  letter.typeface = "Mono";  // not a typeface word
  style.by_kind = std::map<std::string, StoryBlockPresentation>{{"letter", letter}};
  // `by_kind` has no entry for a diary entry, so the style's collection is all that applies.
  EXPECT_EQ(story_block_palette(model::DiaryEntryBlock{}, style), collection_palette("modern"));
  // Archive replaces modern completely, then the ink becomes #ABCDEF. The paper has only five
  // digits, so archive's #f6f0e3 stays.
  EXPECT_EQ(story_block_palette(model::LetterBlock{}, style),
            (StoryBlockPalette{"#ABCDEF", "#f6f0e3", "#85583e", "serif"}));
  model::LetterBlock own;
  // The optional needs a value before its fields can be set through the arrow.
  own.presentation = StoryBlockPresentation{};
  own.presentation->typeface = "mono";
  own.presentation->collection = "Botanical";  // unknown: changes nothing
  EXPECT_EQ(story_block_palette(own, style).typeface, "mono");
  // With no style and no presentation of its own, a block ends up with the editorial palette.
  EXPECT_EQ(story_block_palette(model::LetterBlock{}, std::nullopt), collection_palette("editorial"));
}

}  // namespace
}  // namespace sorvel::domain
