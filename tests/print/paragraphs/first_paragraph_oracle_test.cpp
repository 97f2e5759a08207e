// The profile's look for a chapter's first paragraph, judged by pdftotext: capitals on its first
// line only, or small capitals throughout, and the paragraph after it set as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

// Prints a two-paragraph chapter through PrintedBlocks under a chosen first-paragraph style, then
// reads the PDF back with pdftotext. Capitals are judged from the text lines of the page, small
// capitals from the widths of a word's boxes. The second paragraph is the control in both tests:
// it has to come out the same whatever the first one is given.
const std::string kFirst =
    "the keeper walked the length of the harbour wall every evening counting the boats that had come "
    "home and the ones still out beyond the point and when the light failed he lit the lamp";
const std::string kSecond = "the harbour was quiet that night and nobody came down to the water";

std::vector<model::ContentNode> two_paragraphs() {
  std::vector<model::ContentNode> nodes;
  // Walks pointers rather than copies, so the comparison with &kFirst below picks the id by
  // identity, not by text.
  for (const auto* text : {&kFirst, &kSecond}) {
    model::Paragraph p;
    p.id = text == &kFirst ? "first" : "second";
    p.runs.emplace_back();
    p.runs.back().text = *text;
    nodes.emplace_back(p);
  }
  return nodes;
}

std::function<void(model::Book&)> first_paragraph_style(bool small_caps, bool all_caps_first_line) {
  // Captures by value: the returned function outlives the two parameters.
  return [=](model::Book& book) {
    for (auto& style : book.style_profiles) {
      // Without a drop cap the opening letter stays in its line, so the text can be matched from
      // its first word.
      style.drop_cap.reset();
      style.first_paragraph_style = model::FirstParagraphStyle{false, small_caps, all_caps_first_line};
    }
  };
}

// The text lines of the page, as pdftotext reads them.
std::vector<std::string> page_lines(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  std::istringstream text(test_support::run("pdftotext -f " + p + " -l " + p + " '" + pdf + "' -"));
  std::vector<std::string> lines;
  // Blank lines are dropped so that the entry after the opening line is the next printed line.
  for (std::string line; std::getline(text, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

bool has_lower(const std::string& text) {
  // The unsigned char parameter matters: islower is undefined for negative values, which bytes
  // above 127 can give as plain char.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::islower(c); });
}

// Widths in points of every box of the word on the page (any case), top of the page first.
std::vector<double> word_widths(const std::string& pdf, int page, const std::string& word) {
  std::vector<double> widths;
  for (auto [text, box] : test_support::every_word_box(pdf, page)) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    // The whole box text must match, so a word with punctuation attached would be missed; the two
    // paragraphs have none.
    if (text == word) widths.push_back(box.x_max - box.x_min);
  }
  return widths;
}

TEST(FirstParagraph, CapitalsOnTheFirstLineOnly) {
  test_support::PrintedBlocks printed("first-caps", two_paragraphs(), first_paragraph_style(false, true));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  // "lamp" ends the first paragraph, beyond its capitalised first line.
  const int page = printed.page_with("lamp");
  ASSERT_GT(page, 0);
  const auto lines = page_lines(printed.pdf.string(), page);
  // rfind from position 0 tests for a prefix only.
  const auto opening = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("THE KEEPER", 0) == 0; });
  ASSERT_NE(opening, lines.end()) << "the first line in capitals";
  EXPECT_FALSE(has_lower(*opening)) << *opening;
  ASSERT_NE(std::next(opening), lines.end());
  EXPECT_TRUE(has_lower(*std::next(opening))) << "the second line as written: " << *std::next(opening);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("the harbour was quiet", 0) == 0; }),
            lines.end())
      << "the next paragraph as written";
}

TEST(FirstParagraph, SmallCapitalsSetTheWholeFirstParagraphWider) {
  test_support::PrintedBlocks plain("first-plain", two_paragraphs(), first_paragraph_style(false, false));
  test_support::PrintedBlocks small("first-small", two_paragraphs(), first_paragraph_style(true, false));
  ASSERT_TRUE(plain.exported) << plain.exported.error();
  ASSERT_TRUE(small.exported) << small.exported.error();
  const auto plain_widths = word_widths(plain.pdf.string(), plain.page_with("lamp"), "harbour");
  // Looked up by "quiet", a word of the second paragraph, which small capitals leave alone.
  const auto small_widths = word_widths(small.pdf.string(), small.page_with("quiet"), "harbour");
  // "harbour" stands once in each paragraph, so index 0 is the first paragraph and 1 the second;
  // both must share the page.
  ASSERT_EQ(plain_widths.size(), 2u);
  ASSERT_EQ(small_widths.size(), 2u);
  EXPECT_NEAR(plain_widths[0], plain_widths[1], 0.5) << "the same word, the same width";
  // A full point wider, twice the 0.5 allowed as equal, so measuring noise cannot pass for small
  // capitals.
  EXPECT_GT(small_widths[0], plain_widths[0] + 1) << "in small capitals";
  EXPECT_NEAR(small_widths[1], plain_widths[1], 0.5) << "the next paragraph as usual";
}

}  // namespace
}  // namespace sorvel::print
