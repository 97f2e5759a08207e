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
  for (auto [word, edge, filled] : {std::tuple{"squared", BubbleEdge::squared, true},
                                    {"outline", BubbleEdge::outline, false},
                                    {"minimal", BubbleEdge::minimal, false},
                                    {"anything", BubbleEdge::bubbles, true}}) {
    EXPECT_EQ(bubble_edge_from_word(std::string(word)), edge) << word;
    EXPECT_EQ(bubble_is_filled(edge, false), filled) << word;
  }
  EXPECT_EQ(bubble_edge_from_word(std::nullopt), BubbleEdge::bubbles);
  EXPECT_FALSE(bubble_is_filled(BubbleEdge::bubbles, true)) << "a clear bubble is only outlined";
}

// An outlined bubble with 8 mm corners: 1 mm corners, no fill, its colour darkened to 72 % for the
// outline, which stays set after it (only the fill colour returns to the book's); the minimal edge
// draws nothing.
TEST(CardShapes, AnOutlinedBubbleIsDrawnInItsDarkenedColour) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto context = make_writer_context("t", ContextGeometry{152.4f, 228.6f, 20, 20, 22, 15, 0}, style, fonts);
  context->default_color = {0.1f, 0.2f, 0.3f};
  auto& layer = context->current_layer();
  const std::uint32_t colour = 255 | 200 << 8 | 64 << 16;
  std::size_t before = layer.operation_count();
  draw_bubble_box(*context, 30, 50, 40, 20, true, 8, 2, BubbleEdge::minimal, false, colour);
  EXPECT_EQ(layer.operation_count(), before);
  draw_bubble_box(*context, 30, 50, 40, 20, true, 8, 2, BubbleEdge::outline, false, colour);
  const auto value = [](const pdfwriter::ContentOperation& op, std::size_t i) {
    const auto& v = op.operands.at(i).value;
    if (const auto* real = std::get_if<double>(&v)) return *real;
    return static_cast<double>(std::get<std::int64_t>(v));
  };
  std::vector<std::string> ops;
  const pdfwriter::ContentOperation *outline = nullptr, *fill = nullptr, *start = nullptr;
  for (std::size_t i = before; i < layer.operations.size(); ++i) {
    const auto& op = layer.operations[i];
    ops.push_back(op.op);
    if (op.op == "RG") outline = &op;
    if (op.op == "rg") fill = &op;
    if (op.op == "m") start = &op;
  }
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "s"), 1) << "stroked only";
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "b"), 0);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "G"), 0) << "the outline is not set back to black";
  ASSERT_TRUE(outline && fill && start);
  const double darkened[] = {184 / 255.0, 144 / 255.0, 46 / 255.0};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(value(*outline, k), darkened[k], 1e-4) << k;
  EXPECT_EQ(ops.back(), "rg") << "the fill colour returns to the book's last";
  EXPECT_NEAR(value(*fill, 0), 0.1, 1e-4);
  EXPECT_NEAR(value(*fill, 2), 0.3, 1e-4);
  // The outline begins on the left edge one corner radius (1 mm) above the bottom.
  EXPECT_NEAR(value(*start, 0), 30 * pt_per_mm, 1e-3);
  EXPECT_NEAR(value(*start, 1), 51 * pt_per_mm, 1e-3);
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
