// Paragraph direction in print, judged by pdftotext's word boxes: a right-to-left paragraph
// shows its first word rightmost and stands flush right when nothing aligns it; a paragraph
// marked left to right in the same book reads from the left as usual.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

constexpr double kMmPerPt = 25.4 / 72;

model::ContentNode paragraph_of(const std::string& id, const std::string& text,
                                std::optional<std::string> direction = std::nullopt) {
  model::Paragraph paragraph;
  paragraph.id = id;
  paragraph.text_direction = std::move(direction);
  paragraph.runs.emplace_back();
  paragraph.runs.back().text = text;
  return paragraph;
}

TEST(ParagraphDirection, RightToLeftWordsRunFromTheRightEdge) {
  // Words that read the same either way, so that pdftotext's own ordering inside a word does
  // not matter: "aa", "bbb", "gggg" in Hebrew letters, in reading order.
  const std::string aleph = "\xd7\x90\xd7\x90", bet = "\xd7\x91\xd7\x91\xd7\x91",
                    gimel = "\xd7\x92\xd7\x92\xd7\x92\xd7\x92";
  std::string latin;
  for (int i = 0; i < 60; ++i)
    latin += (i ? " " : "") + std::string("ltrword") + static_cast<char>('a' + i % 26);
  const std::vector<model::ContentNode> nodes{paragraph_of("hebrew", aleph + " " + bet + " " + gimel),
                                              paragraph_of("latin", latin, "ltr")};
  test_support::PrintedBlocks printed("paragraph-rtl", nodes, [](model::Book& book) {
    book.metadata.writing_direction = "rtl";  // the first paragraph takes the book's direction
    for (auto& style : book.style_profiles) {
      style.drop_cap.reset();
      style.typography.body_alignment.reset();
      style.typography.body_font_family = "DejaVu Sans";
    }
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("ltrworda");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::every_word_box(printed.pdf.string(), page);
  double left = 1e9, right = 0;
  std::map<std::string, test_support::WordBox> hebrew;
  for (const auto& [word, box] : boxes) {
    if (word.rfind("ltrword", 0) == 0) {
      left = std::min(left, box.x_min);
      right = std::max(right, box.x_max);
    }
    if (word == aleph || word == bet || word == gimel) hebrew.emplace(word, box);
  }
  ASSERT_EQ(hebrew.size(), 3u);
  // The left-to-right paragraph is justified across the block, from its left edge.
  EXPECT_GT((right - left) * kMmPerPt, 80);
  // Reading order from the right: the first word rightmost, on the block's right edge.
  EXPECT_GT(hebrew.at(aleph).x_min, hebrew.at(bet).x_max);
  EXPECT_GT(hebrew.at(bet).x_min, hebrew.at(gimel).x_max);
  EXPECT_NEAR(hebrew.at(aleph).x_max * kMmPerPt, right * kMmPerPt, 0.5);
  EXPECT_GT((hebrew.at(gimel).x_min - left) * kMmPerPt, 50);
}

}  // namespace
}  // namespace sorvel::print
