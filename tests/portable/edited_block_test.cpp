// Pairing the blocks of a changed stretch with the book blocks it still reads as.
#include "src/commands/portable/edited_block.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace sorvel::commands::portable {
namespace {

constexpr std::size_t kParagraphs = 20000;

// The book: a two-unit block after every 50 paragraphs (which are not paired).
std::size_t units_of(std::size_t block) { return block % 51 == 50 ? 2 : 0; }
std::size_t own_units(std::size_t, std::size_t, std::size_t) { return 0; }

// A chapter rewritten throughout, every block deleted: each block is tried near its place once
// the readings far from it are spent, so a long chapter does not take minutes to review.
TEST(PairEditedBlocks, AChapterRewrittenThroughoutIsReadInProportionToItsLength) {
  std::size_t readings = 0;
  const auto placed = pair_edited_blocks(
      kParagraphs, 0, kParagraphs + kParagraphs / 50, units_of,
      [&](std::size_t, std::size_t, std::size_t, bool) -> std::optional<model::ContentNode> {
        ++readings;
        return std::nullopt;
      },
      own_units);
  EXPECT_TRUE(placed.empty());
  EXPECT_LT(readings, 20 * kParagraphs);
}

// The paragraphs before a block deleted, the block edited: it is found far before its place.
TEST(PairEditedBlocks, ABlockStandingFarBeforeItsPlaceIsStillFound) {
  const std::size_t block = 10 * 51 + 50;  // after 500 paragraphs, standing at the copy's tenth unit
  const auto placed = pair_edited_blocks(
      kParagraphs, 0, kParagraphs + kParagraphs / 50, units_of,
      [&](std::size_t b, std::size_t at, std::size_t count, bool) -> std::optional<model::ContentNode> {
        if (b != block || at != 10 || count != 2) return std::nullopt;
        return model::Paragraph{};
      },
      own_units);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed.front().block, block);
  EXPECT_EQ(placed.front().at, 10u);
}

}  // namespace
}  // namespace sorvel::commands::portable
