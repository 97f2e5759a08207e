// Paragraphs against the page design and their own hard line breaks, judged by pdftotext's word
// boxes: text kept clear of a "square" frame and set below an "aboveBelow" one, and a paragraph
// with line breaks set as lines of one paragraph.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

model::ContentNode paragraph_of(const std::string& id, const std::string& text) {
  model::Paragraph paragraph;
  paragraph.id = id;
  paragraph.runs.emplace_back();
  paragraph.runs.back().text = text;
  return paragraph;
}

// Words found nowhere else in the book.
std::string flowing_words(int count, int from = 0) {
  std::string text;
  for (int i = from; i < from + count; ++i)
    text += (i > from ? " " : "") + std::string("flow") + static_cast<char>('a' + i % 26) + "x";
  return text;
}

// A fixed typography (11 pt on a 1.5 leading, a 1.5 em indent, no drop capital) and `more`.
std::function<void(model::Book&)> plain_style(const std::function<void(model::Book&)>& more = {}) {
  return [=](model::Book& book) {
    for (auto& style : book.style_profiles) {
      style.drop_cap.reset();
      style.first_paragraph_style.reset();
      style.typography.base_font_size_pt = 11;
      style.typography.line_height_multiplier = 1.5f;
      style.typography.first_line_indent_em = 1.5f;
      style.typography.paragraph_spacing_em = 0;
    }
    if (more) more(book);
  };
}

struct PageSize {
  double width = 0, height = 0;  // points
};

PageSize page_size(const std::string& pdf) {
  PageSize size;
  std::sscanf(test_support::run("pdfinfo '" + pdf + "' | grep 'Page size'").c_str(), "Page size: %lf x %lf",
              &size.width, &size.height);
  return size;
}

// A frame on `page` at fractions of the page, y from the top.
model::PrintPageObject::Text frame_on(std::uint32_t page, const std::string& wrap, float x, float y,
                                      float width, float height) {
  model::PrintPageObject::Text frame;
  frame.id = "frame-" + wrap;
  frame.page = page;
  frame.wrap = wrap;
  frame.runs.emplace_back();
  frame.runs.back().text = "Framedtext";
  frame.size_pt = 9;
  frame.x = x;
  frame.y = y;
  frame.width = width;
  frame.height = height;
  return frame;
}

// The page the blocks start on, from a print without frames.
int opening_page(const std::string& tag, const std::vector<model::ContentNode>& nodes,
                 const std::string& word) {
  test_support::PrintedBlocks plain(tag + "-plain", nodes, plain_style());
  return plain.exported ? plain.page_with(word) : 0;
}

TEST(ParagraphFlow, TextStandsBesideASquareFrameUntilAParagraphPassesToTheNextPage) {
  // Off the margin on the left: the text takes the wider room on its right.
  const float fx = 0.3f, fy = 0.45f, fw = 0.2f, fh = 0.2f;
  // Paragraphs that each stay on their page flow on beside the frame; one that the plan breaks
  // over a page gives the wrap up and is set below the frame at the full measure.
  struct Case {
    const char* name;
    bool one_long_paragraph;
  };
  for (const Case c : {Case{"short paragraphs", false}, Case{"a paragraph running over", true}}) {
    SCOPED_TRACE(c.name);
    std::vector<model::ContentNode> nodes{paragraph_of("opening", "Openingwords of the chapter.")};
    if (c.one_long_paragraph) {
      nodes.push_back(paragraph_of("long", flowing_words(400)));
    } else {
      for (int i = 0; i < 12; ++i)
        nodes.push_back(paragraph_of("short" + std::to_string(i), flowing_words(18, 18 * i)));
    }
    const std::string tag = c.one_long_paragraph ? "square-long" : "square-short";
    const int page = opening_page(tag, nodes, "flowax");
    ASSERT_GT(page, 0);
    test_support::PrintedBlocks printed(
        tag, nodes, plain_style([&](model::Book& book) {
          book.export_settings.print.page_objects = {frame_on(page, "square", fx, fy, fw, fh)};
        }));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto size = page_size(printed.pdf.string());
    const double left = size.width * fx, right = size.width * (fx + fw);
    const double top = size.height * fy, bottom = size.height * (fy + fh);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    // The text block's right edge, from the full lines two lines below the frame.
    double block_right = 0;
    for (const auto& [word, box] : words)
      if (word.rfind("flow", 0) == 0 && box.y_min > bottom + 33)
        block_right = std::max(block_right, box.x_max);
    ASSERT_GT(block_right, right);
    int beside = 0, above = 0, below = 0;
    for (const auto& [word, box] : words) {
      if (word.rfind("flow", 0) != 0) continue;
      EXPECT_LE(box.x_max, block_right + 0.5) << word << " runs past the text block";
      if (box.y_max < top) ++above;
      if (box.y_min > bottom) ++below;
      if (box.y_max < top || box.y_min > bottom) continue;
      ++beside;
      EXPECT_TRUE(box.x_max < left || box.x_min > right) << word << " on the frame";
    }
    EXPECT_GT(below, 0);
    if (c.one_long_paragraph) {
      EXPECT_EQ(beside + above, 0) << "the paragraph that runs over starts below the frame";
    } else {
      EXPECT_GE(beside, 5) << "lines set beside the frame";
    }
  }
}

TEST(ParagraphFlow, ASquareFrameWithoutRoomBesideItAndAnAboveBelowFrameKeepTheTextAboveAndBelow) {
  struct Case {
    const char* wrap;
    float x, width;
  };
  // The square frame leaves less than three lines of room on either side.
  for (const Case c : {Case{"aboveBelow", 0.3f, 0.3f}, Case{"square", 0.05f, 0.9f}}) {
    SCOPED_TRACE(c.wrap);
    const float fy = 0.55f, fh = 0.12f;
    std::vector<model::ContentNode> nodes{paragraph_of("opening", "Openingwords of the chapter.")};
    for (int i = 0; i < 30; ++i)
      nodes.push_back(paragraph_of("line" + std::to_string(i), flowing_words(3, 3 * i)));
    const std::string tag = std::string("frame-") + c.wrap;
    const int page = opening_page(tag, nodes, "flowax");
    ASSERT_GT(page, 0);
    test_support::PrintedBlocks printed(
        tag, nodes, plain_style([&](model::Book& book) {
          book.export_settings.print.page_objects = {frame_on(page, c.wrap, c.x, fy, c.width, fh)};
        }));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto size = page_size(printed.pdf.string());
    const double top = size.height * fy, bottom = size.height * (fy + fh);
    int above = 0, below = 0;
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      if (word.rfind("flow", 0) != 0) continue;
      if (box.y_max < top)
        ++above;
      else if (box.y_min > bottom)
        ++below;
      else
        ADD_FAILURE() << word << " beside the frame";
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
  }
}

// The line advance of a paragraph is that of its largest run: a run at twice the size spaces
// every line of its paragraph twice as far; a smaller run leaves the advance as it is.
TEST(ParagraphFlow, TheLargestRunSetsTheAdvanceOfEveryLine) {
  struct Case {
    const char* name;
    std::optional<float> size_pt, size_em;
    double advance;  // points
  };
  const Case cases[] = {{"22 pt in 11 pt text", 22.0f, std::nullopt, 33.0},
                        {"1.5 em", std::nullopt, 1.5f, 24.75},
                        {"8 pt in 11 pt text", 8.0f, std::nullopt, 16.5},
                        {"an em below a half counts as a half", std::nullopt, 0.2f, 16.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::Paragraph sized;
    sized.id = "sized";
    sized.runs.emplace_back();
    sized.runs.back().text = "Bigword ";
    sized.runs.back().size_pt = c.size_pt;
    sized.runs.back().size_em = c.size_em;
    sized.runs.emplace_back();
    sized.runs.back().text = flowing_words(70);
    const std::vector<model::ContentNode> nodes{paragraph_of("opening", "Openingwords of the chapter."),
                                                sized};
    test_support::PrintedBlocks printed(std::string("advance-") + c.name, nodes, plain_style());
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Bigword");
    ASSERT_GT(page, 0);
    std::set<long> baselines;
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page))
      if (word.rfind("flow", 0) == 0) baselines.insert(std::lround(box.y_max * 4));
    ASSERT_GE(baselines.size(), 3u);
    // The lines after the first, which the large run does not stand on.
    std::vector<double> lines;
    for (long quarter : baselines) lines.push_back(quarter / 4.0);
    for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_NEAR(lines[i] - lines[i - 1], c.advance, 0.5) << i;
  }
}

TEST(ParagraphFlow, HardLineBreaksSetTheLinesOfOneParagraph) {
  // A line, a second line, an empty line and a last line; the paragraphs around it spaced 1 em.
  const std::vector<model::ContentNode> nodes{
      paragraph_of("before", "Beforewords open the chapter."),
      paragraph_of("broken", "Segfirst of the lines\nSegsecond follows\n\nSegfourth ends it"),
      paragraph_of("after", "Afterwords close it.")};
  test_support::PrintedBlocks printed("hard-breaks", nodes, plain_style([](model::Book& book) {
                                        for (auto& style : book.style_profiles)
                                          style.typography.paragraph_spacing_em = 1;
                                      }));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Segfirst");
  ASSERT_GT(page, 0);
  const auto words = test_support::word_boxes(printed.pdf.string(), page);
  for (const char* word : {"Beforewords", "Segfirst", "Segsecond", "Segfourth", "Afterwords"})
    ASSERT_TRUE(words.count(word)) << word;
  const auto& first = words.at("Segfirst");
  const auto& second = words.at("Segsecond");
  const auto& fourth = words.at("Segfourth");
  const auto& after = words.at("Afterwords");
  // Only the first line takes the indent (1.5 em of 11 pt).
  EXPECT_NEAR(first.x_min - second.x_min, 16.5, 0.5);
  EXPECT_NEAR(fourth.x_min, second.x_min, 0.1);
  // The lines follow each other at the leading (16.5 pt), the empty one keeping its place; the
  // paragraph spacing (11 pt) comes only after the last.
  EXPECT_NEAR(second.y_max - first.y_max, 16.5, 0.3);
  EXPECT_NEAR(fourth.y_max - second.y_max, 33, 0.3);
  EXPECT_NEAR(after.y_max - fourth.y_max, 27.5, 0.3);
  // Each line printed is placed under its own id; the empty one has none.
  const auto& anchors = printed.exported->facts.anchor_pages;
  for (const char* id : {"broken", "broken-seg0", "broken-seg1", "broken-seg3"})
    EXPECT_EQ(anchors.count(id), 1u) << id;
  EXPECT_EQ(anchors.count("broken-seg2"), 0u);
}

// Line feeds ahead of a drop capital's first letter are white space before it: the paragraph is
// set as one, under its own id, with no line of its own for the empty start.
TEST(ParagraphFlow, LineFeedsBeforeADropCapitalMakeNoLines) {
  model::ContentNode capped = paragraph_of("capped", "\n\nCapword opens the chapter.");
  std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(capped)).pro_layout.emplace().drop_cap_lines = 3;
  test_support::PrintedBlocks printed("capped-feeds", {capped});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto& anchors = printed.exported->facts.anchor_pages;
  EXPECT_EQ(anchors.count("capped"), 1u);
  for (const char* id : {"capped-seg0", "capped-seg1", "capped-seg2"}) EXPECT_EQ(anchors.count(id), 0u) << id;
}

// A paragraph the page-break rules move whole to the next page is recorded there: the contents
// and cross-references name the page its first line stands on.
TEST(ParagraphFlow, AParagraphMovedToTheNextPageIsRecordedOnIt) {
  std::vector<model::ContentNode> nodes;
  std::vector<std::string> openers;
  for (int i = 0; i < 40; ++i) {
    std::string opener = "Opener";
    for (int n = i; n >= 0; n /= 26) {
      opener += static_cast<char>('a' + n % 26);
      if (n < 26) break;
    }
    opener += "q";
    openers.push_back(opener);
    nodes.push_back(
        paragraph_of("moved-" + std::to_string(i), opener + " " + flowing_words(20 + (i * 7) % 30)));
  }
  test_support::PrintedBlocks printed("moved-whole", nodes, plain_style());
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  std::vector<std::string> pages;
  const std::string text = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  for (std::size_t at = 0;;) {
    const std::size_t feed = text.find('\f', at);
    pages.push_back(text.substr(at, feed == std::string::npos ? std::string::npos : feed - at));
    if (feed == std::string::npos) break;
    at = feed + 1;
  }
  const auto& anchors = printed.exported->facts.anchor_pages;
  for (std::size_t i = 0; i < openers.size(); ++i) {
    std::uint32_t page = 0;
    for (std::size_t p = 0; p < pages.size() && !page; ++p)
      if (pages[p].find(openers[i]) != std::string::npos) page = static_cast<std::uint32_t>(p + 1);
    ASSERT_GT(page, 0u) << openers[i];
    const std::string id = "moved-" + std::to_string(i);
    ASSERT_EQ(anchors.count(id), 1u) << id;
    EXPECT_EQ(anchors.at(id), page) << id;
  }
}

}  // namespace
}  // namespace sorvel::print
