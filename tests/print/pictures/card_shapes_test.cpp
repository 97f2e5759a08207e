// The shapes and colours of story cards: bubble colours and the ink that reads on them, bubble
// edges, the outline of a rounded box, a social post's initials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "src/export/print/blocks/cards/styled_block_drawing.hpp"
#include "src/export/print/blocks/cards/card_shapes.hpp"
#include "src/export/epub/story_blocks/conversation_bubbles.hpp"

namespace sorvel::print {
namespace {

std::array<int, 3> bytes(const pdfwriter::RgbColor& c) {
  return {static_cast<int>(std::lround(c.red * 255)), static_cast<int>(std::lround(c.green * 255)),
          static_cast<int>(std::lround(c.blue * 255))};
}

TEST(CardShapes, BubbleColoursAndTheInkOnThem) {
  using Rgb = std::array<int, 3>;
  struct Case {
    std::optional<std::string> text;
    bool protagonist;
    Rgb bubble, ink;
  };
  const Rgb dark{33, 26, 18}, light{243, 236, 221};
  const Case cases[] = {
      {std::nullopt, true, {166, 58, 43}, light},  // the default brick red is dark enough
      {"", false, {232, 226, 214}, dark},
      {"#fff", true, {255, 255, 255}, dark},
      {"#0A0B0c", false, {10, 11, 12}, light},
      {"#12345", true, {166, 58, 43}, light},   // five digits: the side's default
      {"#ggg000", false, {232, 226, 214}, dark},
      {"red", false, {232, 226, 214}, dark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    const auto bubble = conversation_bubble_colour(c.text, c.protagonist);
    EXPECT_EQ(bytes(bubble), c.bubble);
    EXPECT_EQ(bytes(ink_on_bubble(bubble)), c.ink);
  }
  // One rule for print and ebook: every grey and every green, where the ink turns, agree.
  for (int level = 0; level < 256; ++level) {
    for (const exporting::BubbleColour colour :
         {exporting::BubbleColour{std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)},
          exporting::BubbleColour{0x80, std::uint8_t(level), 0x20}}) {
      const std::string text = exporting::colour_text(colour);
      const exporting::BubbleColour ink = exporting::bubble_text_colour(colour);
      EXPECT_EQ(bytes(conversation_bubble_colour(text, true)), (Rgb{colour.red, colour.green, colour.blue})) << text;
      EXPECT_EQ(bytes(ink_on_bubble(conversation_bubble_colour(text, true))), (Rgb{ink.red, ink.green, ink.blue}))
          << text;
    }
  }
}

TEST(CardShapes, BubbleEdgesAndWhetherTheyAreFilled) {
  MessageBubble bubble;
  for (auto [word, edge, filled] : {std::tuple{"squared", BubbleEdge::squared, true},
                                    {"outline", BubbleEdge::outline, false},
                                    {"minimal", BubbleEdge::minimal, false},
                                    {"anything", BubbleEdge::bubbles, true}}) {
    bubble.edge = bubble_edge_from_word(std::string(word));
    EXPECT_EQ(bubble.edge, edge) << word;
    EXPECT_EQ(bubble_is_filled(bubble), filled) << word;
  }
  EXPECT_EQ(bubble_edge_from_word(std::nullopt), BubbleEdge::bubbles);
  bubble.edge = BubbleEdge::bubbles;
  bubble.clear = true;
  EXPECT_FALSE(bubble_is_filled(bubble)) << "a clear bubble is only outlined";
}

TEST(CardShapes, RoundedBoxesStayInsideTheirBox) {
  // 10 × 4 mm with radii larger than half the height: clamped to 2 mm.
  const auto points = rounded_rect_outline(1, 2, 10, 4, {5, 0, 1, 5});
  double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
  for (const auto& p : points) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
  EXPECT_NEAR(left, 1 * pt_per_mm, 1e-3);
  EXPECT_NEAR(right, 11 * pt_per_mm, 1e-3);
  EXPECT_NEAR(bottom, 2 * pt_per_mm, 1e-3);
  EXPECT_NEAR(top, 6 * pt_per_mm, 1e-3);
  // The square lower-right corner is a point of its own.
  const bool square = std::any_of(points.begin(), points.end(), [](const auto& p) {
    return std::abs(p.x - 11 * pt_per_mm) < 1e-6 && std::abs(p.y - 2 * pt_per_mm) < 1e-6;
  });
  EXPECT_TRUE(square);
}

TEST(CardShapes, SocialInitialsAreTheFirstLettersOfTheFirstTwoWords) {
  EXPECT_EQ(social_initials("Ada  van Loon"), "AV");
  EXPECT_EQ(social_initials("  \u00e9lodie"), "\u00c9");
  EXPECT_EQ(social_initials("stra\u00dfe x"), "SX");
  EXPECT_EQ(social_initials(""), "");
}

}  // namespace
}  // namespace sorvel::print
