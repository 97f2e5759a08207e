// Where a body paragraph passes to the next page, judged by pdftotext's word boxes: no page holds
// its first line alone at its foot nor its last line alone at its head (only a line kept with what
// follows goes over alone), a three-line paragraph with room for two moves whole (after a heading
// too), its keep rules move it on, and the lines of one with hard line breaks pass to the next
// page each as a paragraph of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

constexpr int kWords = 90;

std::string word(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "w%02d", i);
  return text;
}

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

// A paragraph of several lines whose every word can be found on the page.
model::ContentNode counted_paragraph(bool keep_together, bool keep_with_next) {
  model::Paragraph p;
  p.id = "counted";
  p.runs.emplace_back();
  for (int i = 0; i < kWords; ++i) p.runs.back().text += (i ? " " : "") + word(i);
  if (keep_together || keep_with_next) {
    model::ProTypeRule rule;
    if (keep_together) rule.keep_together = true;
    if (keep_with_next) rule.keep_with_next = true;
    model::ProTypeBinding binding;
    binding.overrides = rule;
    p.pro_layout = model::ParagraphLayout{};
    p.pro_layout->type = binding;
  }
  return p;
}

// `ones` one-liners, the counted paragraph, then one-liners enough to run on.
std::vector<model::ContentNode> blocks(int ones, bool keep_together = false, bool keep_with_next = false) {
  std::vector<model::ContentNode> nodes;
  for (int i = 0; i < ones; ++i) nodes.push_back(one_liner(i));
  nodes.push_back(counted_paragraph(keep_together, keep_with_next));
  for (int i = ones; i < ones + 60; ++i) nodes.push_back(one_liner(i));
  return nodes;
}

// The counted paragraph's lines on the page: the distinct heights of its words.
std::size_t counted_lines(const std::string& pdf, int page) {
  std::set<long> tops;
  for (const auto& [text, box] : test_support::word_boxes(pdf, page)) {
    if (text.size() == 3 && text[0] == 'w' && std::isdigit(static_cast<unsigned char>(text[1])))
      tops.insert(std::lround(box.y_min));
  }
  return tops.size();
}

TEST(ParagraphBreaks, NeitherEndLineIsLeftAloneAndKeepRulesMoveTheParagraph) {
  // The opening page with one one-liner before the paragraph: its line count and the room left.
  test_support::PrintedBlocks probe("breaks-probe", blocks(1));
  ASSERT_TRUE(probe.exported) << probe.exported.error();
  // (The first one-liner opens with a drop capital, so it is not found by its label.)
  const int opening = probe.page_with(word(0));
  ASSERT_GT(opening, 0);
  ASSERT_EQ(probe.page_with(word(kWords - 1)), opening) << "the paragraph must fit the opening page";
  const auto n = static_cast<int>(counted_lines(probe.pdf.string(), opening));
  ASSERT_GE(n, 5);
  int after = 0;  // one-liners after the paragraph on the opening page
  while (probe.page_with(label(after + 1)) == opening) ++after;
  // Lines the opening page holds after the first one-liner.
  const int slots = n + after;

  struct Case {
    const char* name;
    int room;  // lines left for the paragraph on the opening page
    bool keep_together, keep_with_next;
    int here, there;
  };
  const std::vector<Case> cases = {
      {"room for all but one: two lines go over, not the last alone", n - 1, false, false, n - 2, 2},
      {"room for two: two here, the rest over", 2, false, false, 2, n - 2},
      {"room for one: the paragraph moves whole", 1, false, false, 0, n},
      {"kept together: moves whole rather than split", n - 2, true, false, 0, n},
      {"kept with the next, room for all but what follows: the last line goes over with it", n, false, true,
       n - 1, 1},
      {"kept with the next, room for it and a line more: it stays whole", n + 1, false, true, n, 0},
      {"kept together and with the next, room for all but the next line: moves whole", n, true, true, 0, n},
  };
  for (const auto& c : cases) {
    const int ones = 1 + (slots - c.room);
    test_support::PrintedBlocks printed(std::string("breaks-") + std::to_string(c.room),
                                        blocks(ones, c.keep_together, c.keep_with_next));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with(label(ones - 1));
    EXPECT_EQ(counted_lines(printed.pdf.string(), page), static_cast<std::size_t>(c.here)) << c.name;
    EXPECT_EQ(counted_lines(printed.pdf.string(), page + 1), static_cast<std::size_t>(c.there)) << c.name;
  }
}

// The line kept free below a paragraph kept with the next block is a line of the body, whatever
// the paragraph's own advance: a paragraph whose large word doubles its advance, kept together
// and with the next, stays where it stands with room for its lines and one body line more.
TEST(ParagraphBreaks, ALineKeptForTheNextBlockIsABodyLine) {
  const auto big_blocks = [](int ones, bool kept) {
    auto nodes = blocks(ones, kept, kept);
    auto& counted = std::get<model::Paragraph>(nodes[static_cast<std::size_t>(ones)]);
    counted.runs.back().text.clear();
    for (int i = 0; i < kWords / 2; ++i) counted.runs.back().text += (i ? " " : "") + word(i);
    model::TextRun big;
    big.text = "Bigword ";
    big.size_em = 2.0f;
    counted.runs.insert(counted.runs.begin(), big);
    return nodes;
  };
  test_support::PrintedBlocks probe("kept-line-probe", big_blocks(1, false));
  ASSERT_TRUE(probe.exported) << probe.exported.error();
  const int opening = probe.page_with(word(0));
  ASSERT_GT(opening, 0);
  ASSERT_EQ(probe.page_with(word(kWords / 2 - 1)), opening) << "the paragraph must fit the opening page";
  const auto n = static_cast<int>(counted_lines(probe.pdf.string(), opening));
  ASSERT_GE(n, 3);
  int after = 0;
  while (probe.page_with(label(after + 1)) == opening) ++after;
  // Body lines free after the first one-liner; each of the paragraph's lines takes two.
  const int slots = 2 * n + after;
  const int room = 2 * n + 1;
  ASSERT_GE(slots, room);
  const int ones = 1 + (slots - room);
  test_support::PrintedBlocks printed("kept-line", big_blocks(ones, true));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with(label(ones - 1));
  EXPECT_EQ(counted_lines(printed.pdf.string(), page), static_cast<std::size_t>(n));
}

// A paragraph of `count` lines: the counted words, three to a line, parted by hard line breaks.
model::ContentNode hard_broken_paragraph(int count) {
  model::Paragraph p;
  p.id = "counted";
  p.runs.emplace_back();
  for (int i = 0; i < 3 * count; ++i) p.runs.back().text += (i == 0 ? "" : i % 3 ? " " : "\n") + word(i);
  return p;
}

// A paragraph of the first `words` counted words.
model::ContentNode short_paragraph(int words) {
  model::Paragraph p;
  p.id = "counted";
  p.runs.emplace_back();
  for (int i = 0; i < words; ++i) p.runs.back().text += (i ? " " : "") + word(i);
  return p;
}

// The pages holding the counted paragraph's lines, and how many lines on each.
std::map<int, std::size_t> counted_pages(const test_support::PrintedBlocks& printed) {
  std::map<int, std::size_t> pages;
  for (int page = 1; page <= static_cast<int>(printed.exported->pages.size()); ++page) {
    if (auto lines = counted_lines(printed.pdf.string(), page)) pages[page] = lines;
  }
  return pages;
}

TEST(ParagraphBreaks, AThreeLineParagraphMovesWholeButItsHardLineBreaksAreLinesOfTheirOwn) {
  // How many one-liners fill the opening page after the first one.
  test_support::PrintedBlocks probe("three-probe", blocks(1));
  ASSERT_TRUE(probe.exported) << probe.exported.error();
  const int opening = probe.page_with(word(0));
  ASSERT_GT(opening, 0);
  const auto n = static_cast<int>(counted_lines(probe.pdf.string(), opening));
  int after = 0;
  while (probe.page_with(label(after + 1)) == opening) ++after;
  const int slots = n + after;
  // A plain paragraph of three lines (about two and a half of the counted paragraph's lines).
  const int three_lines = (5 * kWords + 2 * n - 1) / (2 * n);
  // Room for three, two, one and no lines below the one-liners: the lines that stay there. Set
  // in one run, the paragraph never leaves one line alone; split at its hard line breaks, each
  // line is a paragraph of one line, which stays wherever it fits.
  struct Case {
    const char* name;
    bool hard_breaks;
    int room;
    std::size_t here;
  };
  const Case cases[] = {
      {"one run, room for three", false, 3, 3},       {"one run, room for two", false, 2, 0},
      {"one run, room for one", false, 1, 0},         {"one run, no room", false, 0, 0},
      {"hard line breaks, room for three", true, 3, 3}, {"hard line breaks, room for two", true, 2, 2},
      {"hard line breaks, room for one", true, 1, 1},   {"hard line breaks, no room", true, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<model::ContentNode> nodes;
    const int ones = 1 + slots - c.room;
    for (int i = 0; i < ones; ++i) nodes.push_back(one_liner(i));
    nodes.push_back(c.hard_breaks ? hard_broken_paragraph(3) : short_paragraph(three_lines));
    for (int i = ones; i < ones + 40; ++i) nodes.push_back(one_liner(i));
    const std::string tag = std::string("three-") + (c.hard_breaks ? "b" : "r") + std::to_string(c.room);
    test_support::PrintedBlocks printed(tag, nodes);
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto pages = counted_pages(printed);
    std::size_t lines = 0;
    for (const auto& [page, count] : pages) lines += count;
    ASSERT_EQ(lines, 3u) << c.name;
    const int foot = printed.page_with(label(ones - 1));
    const auto here = pages.find(foot);
    EXPECT_EQ(here == pages.end() ? 0u : here->second, c.here) << c.name;
    const auto next = pages.find(foot + 1);
    EXPECT_EQ(next == pages.end() ? 0u : next->second, 3u - c.here) << c.name;
  }
}

}  // namespace
}  // namespace sorvel::print
