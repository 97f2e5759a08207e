// A paragraph's page breaks as its neighbours ask, judged by pdftotext: after a heading it is
// decided as any other (three lines with room for two move whole, the heading keeping only two
// lines below itself), and before a scene break it
// keeps room for the break, which never opens a page the paragraph has already left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

std::string label(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "Ln%03d", i);
  return text;
}

model::ContentNode one_liner(int i) {
  model::Paragraph p;
  p.id = "one-" + std::to_string(i);
  p.runs.emplace_back();
  p.runs.back().text = label(i) + " stands alone.";
  return p;
}

// A paragraph of `words` short words, from "Pa00" to its last one.
model::ContentNode counted(int words) {
  model::Paragraph p;
  p.id = "counted";
  p.runs.emplace_back();
  for (int i = 0; i < words; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "%sPa%02d", i ? " " : "", i);
    p.runs.back().text += word;
  }
  return p;
}

std::string last_word(int words) {
  char word[16];
  std::snprintf(word, sizeof word, "Pa%02d", words - 1);
  return word;
}

// `ones` one-liners, then the blocks under test, then one-liners enough to run on.
std::vector<model::ContentNode> around(int ones, const std::vector<model::ContentNode>& middle) {
  std::vector<model::ContentNode> nodes;
  for (int i = 0; i < ones; ++i) nodes.push_back(one_liner(i));
  nodes.insert(nodes.end(), middle.begin(), middle.end());
  for (int i = ones; i < ones + 60; ++i) nodes.push_back(one_liner(i));
  return nodes;
}

// How many one-liners the opening page holds after the first (which opens with a drop capital).
int opening_page_slots() {
  test_support::PrintedBlocks probe("neighbours-probe", around(1, {}));
  EXPECT_TRUE(probe.exported) << probe.exported.error();
  const int opening = probe.page_with(label(1));
  int slots = 1;
  while (probe.page_with(label(slots + 1)) == opening) ++slots;
  return slots;
}

// The heading keeps two body lines below itself, no more; the three-line paragraph after it is
// decided as any other, so with room for just two it moves whole and leaves the heading behind.
TEST(ParagraphNeighbours, AHeadingKeepsTwoLinesAndAThreeLineParagraphAfterItIsDecidedAsAnyOther) {
  const int slots = opening_page_slots();
  ASSERT_GT(slots, 10);
  model::Heading heading;
  heading.id = "heading";
  heading.level = 2;
  heading.text = "Hq";
  heading.space_after_em = 0;
  // Three lines: the one length that moves whole when only two fit.
  constexpr int kWords = 30;
  // The opening page left short of one-liners by a few lines, the blocks under test at its foot:
  // the paragraph is never split two and one.
  bool heading_went_over = false, heading_stayed_alone = false;
  for (int short_by = 2; short_by <= 8; ++short_by) {
    const int ones = slots + 1 - short_by;
    test_support::PrintedBlocks printed("neighbours-heading-" + std::to_string(short_by),
                                        around(ones, {heading, counted(kWords)}));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int at = printed.page_with("Hq");
    ASSERT_GT(at, 0);
    const int first = printed.page_with("Pa00");
    EXPECT_EQ(printed.page_with(last_word(kWords)), first) << "short by " << short_by;
    EXPECT_TRUE(first == at || first == at + 1) << "short by " << short_by;
    if (at != printed.page_with(label(ones - 1))) heading_went_over = true;
    if (first == at + 1) heading_stayed_alone = true;
  }
  EXPECT_TRUE(heading_went_over) << "no position sent the heading over";
  EXPECT_TRUE(heading_stayed_alone) << "no position had room for the heading and two lines only";
}

TEST(ParagraphNeighbours, ASceneBreakStaysWithTheEndOfTheParagraphBeforeIt) {
  const int slots = opening_page_slots();
  ASSERT_GT(slots, 10);
  constexpr int kWords = 90;  // several lines
  for (int short_by = 4; short_by <= 9; ++short_by) {
    const int ones = slots + 1 - short_by;
    test_support::PrintedBlocks printed(
        "neighbours-break-" + std::to_string(short_by), around(ones, {counted(kWords), model::SceneBreak{}}),
        [](model::Book& book) { book.style_profiles.front().scene_break_glyph = "~~~"; });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int end = printed.page_with(last_word(kWords));
    ASSERT_GT(end, 0);
    EXPECT_EQ(printed.page_with("~~~"), end) << "short by " << short_by;
  }
}

// An epigraph without quotation marks keeps its lines as a paragraph does: at the foot of a
// page it never leaves one line alone, here or on the next page.
TEST(ParagraphNeighbours, AnEpigraphWithoutMarksNeverLeavesALineAlone) {
  const int slots = opening_page_slots();
  ASSERT_GT(slots, 10);
  model::EpigraphBlock epigraph;
  epigraph.id = "epigraph";
  epigraph.runs.emplace_back();
  for (int i = 0; i < 24; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "%sEp%02d", i ? " " : "", i);
    epigraph.runs.back().text += word;
  }
  for (int short_by = 1; short_by <= 5; ++short_by) {
    const int ones = slots + 1 - short_by;
    test_support::PrintedBlocks printed("neighbours-epigraph-" + std::to_string(short_by),
                                        around(ones, {model::ContentNode{epigraph}}),
                                        [](model::Book& book) {
                                          auto& profile = book.style_profiles.front();
                                          profile.block_styles.emplace();
                                          profile.block_styles->epigraph = "plain";
                                        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int first = printed.page_with("Ep00");
    ASSERT_GT(first, 0);
    std::map<int, std::set<long>> lines;  // page -> the baselines of the epigraph's lines there
    for (int page = first; page <= first + 1; ++page)
      for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page))
        if (word.rfind("Ep", 0) == 0) lines[page].insert(std::lround(box.y_max));
    ASSERT_GE(lines[first].size() + lines[first + 1].size(), 3u) << "three lines at least";
    for (const auto& [page, baselines] : lines)
      if (!baselines.empty()) {
        EXPECT_GE(baselines.size(), 2u) << "short by " << short_by << ", page " << page;
      }
  }
}

}  // namespace
}  // namespace sorvel::print
