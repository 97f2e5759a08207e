// Pairing the blocks of a changed stretch with the book blocks it still reads as.
#include "src/commands/portable/edited_block.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/render.hpp"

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

// A conversation of 2,000 messages, every tenth edited and one added in every hundred: the
// readings of the block write no more than the most any block may, then give up (the copy then
// reads as text), rather than trying it for minutes while the review holds the book.
TEST(EditedBookBlock, ALongConversationChangedThroughoutIsTriedInBoundedWork) {
  auto talk = [](bool edited) {
    std::string out = R"({"kind":"TextConversation","id":"big","messages":[)";
    for (int m = 0; m < 2000; ++m) {
      const bool ada = m % 2 == 0;
      if (edited && m % 100 == 50)
        out +=
            R"(,{"sender":"Ben","text":"Inserted near )" + std::to_string(m) + R"(.","isProtagonist":false})";
      out += std::string(m > 0 ? "," : "") + R"({"sender":")" + (ada ? "Ada" : "Ben") +
             R"(","text":"Message )" + std::to_string(m) +
             (edited && m % 10 == 0 ? " of the long chat." : " of the long talk.") + R"(","isProtagonist":)" +
             (ada ? "true" : "false") + "}";
    }
    return json::read_value<model::ContentNode>(json::parse(out + "]}").value()).value();
  };
  const auto book = talk(false);
  auto markdown = [](const model::ContentNode& node) {
    return model::story_block_markdown_exact(node, "en");
  };
  const std::string written = markdown(book), copy = markdown(talk(true));
  std::size_t bytes = 0;
  auto count = [&](std::size_t more) {
    bytes += more;
    if (bytes > 4 * kBlockReadingMostBytes) throw std::runtime_error("the reading did not stop");
  };
  EXPECT_NO_THROW(edited_book_block(
      book, written, copy,
      [&](const model::ContentNode& node) {
        const auto shown = markdown(node);
        count(shown.size());
        return shown == copy;
      },
      [&](const model::ContentNode& node) {
        auto shown = markdown(node);
        count(shown.size());
        return shown;
      }));
  EXPECT_LE(bytes, 2 * kBlockReadingMostBytes);
}

// A short conversation, one message edited. A search that spent the whole over the copy with
// a paragraph typed after it leaves the block read alone over the chat's own lines, and only over
// them: not over the searched copy again, nor over the chat cut short (its last line left out
// with the paragraph, the line before would be read as the message's time), and only for as many
// trials as its room has; no reading past the whole before any search.
TEST(EditedBookBlock, ASearchSpendingTheWholeLeavesTheBlockReadAloneOverItsOwnLines) {
  auto talk = [](const char* third) {
    return json::read_value<model::ContentNode>(
               json::parse(std::string(R"({"kind":"TextConversation","id":"tc","messages":[)") +
                           R"({"sender":"Ada","text":"One.","isProtagonist":true},)" +
                           R"({"sender":"Ben","text":"Two.","isProtagonist":false},)" +
                           R"({"sender":"Ada","text":")" + third + R"(","isProtagonist":true}]})")
                   .value())
        .value();
  };
  const auto book = talk("Three."), edited = talk("Three again.");
  auto markdown = [](const model::ContentNode& node) {
    return model::story_block_markdown_exact(node, "en");
  };
  const std::string written = markdown(book), copy = markdown(edited);
  const std::string with_paragraph = copy + "\n\nA new thing typed.";
  const std::string cut_short = copy.substr(0, copy.rfind('\n', copy.find_last_not_of('\n')));
  std::size_t trials = 0;
  auto read = [&](BlockReadingLeft& left, const std::string& text) {
    trials = 0;
    return edited_book_block(
        book, written, text,
        [&](const model::ContentNode& node) {
          ++trials;
          return markdown(node) == text;
        },
        [&](const model::ContentNode& node) {
          ++trials;
          return markdown(node);
        },
        true, false, &left);
  };
  {
    SCOPED_TRACE("the whole nearly spent, no search tried");
    BlockReadingLeft left{written.size() / 2};
    EXPECT_FALSE(read(left, copy));
    EXPECT_TRUE(left.spent());
    EXPECT_FALSE(read(left, copy));
    EXPECT_EQ(trials, 0u);
  }
  {
    SCOPED_TRACE("the whole spent by a search over the chat and a paragraph");
    BlockReadingLeft left{4 * written.size()};
    EXPECT_FALSE(read(left, with_paragraph));
    ASSERT_EQ(left.searched, with_paragraph);
    ASSERT_LT(cut_short.size(), copy.size());
    EXPECT_FALSE(left.spent());
    for (const auto& other : {with_paragraph, cut_short}) {
      EXPECT_FALSE(read(left, other));
      EXPECT_EQ(trials, 0u);
    }
    EXPECT_EQ(read(left, copy), std::optional<model::ContentNode>(edited));
    // Each trial counted as a comparison of the copy: a room of one trial is no reading.
    left.alone = copy.size() + 1;
    EXPECT_FALSE(read(left, copy));
    EXPECT_LE(trials, 2u);
    EXPECT_TRUE(left.spent());
  }
}

}  // namespace
}  // namespace sorvel::commands::portable
