// A branch's identity page in print: a name too long for a line is broken to fit the page (judged
// by pdftotext's word boxes), and the generated contents list the page by the short label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/export/print/headings/long_word_breaks.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

TEST(BreakLongLines, CutsOnlyWhatRunsPastTheColumnAndKeepsEveryCharacter) {
  // One millimetre per byte.
  const auto width = [](std::string_view text) { return static_cast<float>(text.size()); };
  const struct {
    std::vector<std::string> lines;
    float column;
    std::vector<std::string> expected;
  } cases[] = {
      {{"short", "fits"}, 5, {"short", "fits"}},
      {{"abcdefghij"}, 4, {"abcd", "efgh", "ij"}},
      {{"ab", "abcdefg"}, 3, {"ab", "abc", "def", "g"}},
      {{"\u00e9\u00e9\u00e9"}, 4, {"\u00e9\u00e9", "\u00e9"}},  // never inside a character
      {{"wide"}, 0.5f, {"w", "i", "d", "e"}},                   // one character at least
      // Never inside a cluster: a letter keeps its combining accent, a flag its two indicators.
      {{"e\u0301e\u0301e\u0301"}, 4, {"e\u0301", "e\u0301", "e\u0301"}},
      {{"\U0001F1EB\U0001F1F7ab"}, 5, {"\U0001F1EB\U0001F1F7", "ab"}},
      {{"kept"}, 0, {"kept"}},                                  // no column: nothing to fit
  };
  for (const auto& c : cases) EXPECT_EQ(break_long_lines(c.lines, c.column, width), c.expected) << c.lines[0];
}

TEST(BranchIdentityPrint, ALongNameIsBrokenToFitAndTheContentsShowTheLabel) {
  std::string name;
  for (int i = 0; i < 8; ++i) name += "Longbranchname";
  test_support::PrintedBlocks printed("branch-identity", {}, [&](model::Book& book) {
    book.metadata.experimental_branch = model::ExperimentalBranch{"branch-1", name, "book", "world"};
    // Four chapters or more get generated contents.
    const auto chapter =
        std::find_if(book.sections.begin(), book.sections.end(),
                     [](const model::Section& s) { return std::holds_alternative<model::Chapter>(s); });
    ASSERT_NE(chapter, book.sections.end());
    model::Chapter copy = std::get<model::Chapter>(*chapter);
    for (int i = 2; i <= 4; ++i) {
      copy.id = "chapter-copy-" + std::to_string(i);
      book.sections.emplace_back(copy);
    }
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("This export was created from an experimental branch.");
  ASSERT_GT(page, 0);
  const std::string size = test_support::run("pdfinfo -f " + std::to_string(page) + " -l " +
                                             std::to_string(page) + " '" + printed.pdf.string() + "'");
  const std::size_t at = size.find(" size: ");
  ASSERT_NE(at, std::string::npos) << size;
  const double page_width = std::stod(size.substr(at + 7));
  std::string joined;
  for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
    EXPECT_LE(box.x_max, page_width) << word;
    EXPECT_GE(box.x_min, 0) << word;
    joined += word;
  }
  EXPECT_NE(joined.find(name), std::string::npos) << joined;  // every letter of the name, in order

  const int contents = printed.page_with("Contents");
  ASSERT_GT(contents, 0);
  const std::string listed =
      test_support::run("pdftotext -f " + std::to_string(contents) + " -l " + std::to_string(contents) +
                        " '" + printed.pdf.string() + "' -");
  EXPECT_NE(listed.find("Experimental branch . ."), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Longbranchname"), std::string::npos) << listed;
}


// The document information of a branch's print names the branch after the title, and a title or
// author outside ASCII reads back whole (pdfinfo decodes the text strings).
TEST(BranchIdentityPrint, TheDocumentInformationNamesTheBranchAfterTheTitle) {
  test_support::PrintedBlocks printed("branch-info", {}, [&](model::Book& book) {
    book.metadata.title = "Fj\u00e4llvind";
    book.metadata.author_name = "\u00c5sa Str\u00f6m";
    book.metadata.experimental_branch = model::ExperimentalBranch{"branch-1", "Second Draft", "book", "world"};
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string info = test_support::run("pdfinfo -enc UTF-8 '" + printed.pdf.string() + "'");
  // A field's value, as pdfinfo lines it up after its name.
  const auto field = [&](const std::string& name) {
    const std::size_t at = info.find(name + ":");
    if (at == std::string::npos) return std::string();
    const std::size_t value = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(value, info.find('\n', value) - value);
  };
  EXPECT_EQ(field("Title"), "Fj\u00e4llvind \u2014 Experimental branch: Second Draft") << info;
  EXPECT_EQ(field("Author"), "\u00c5sa Str\u00f6m") << info;
  EXPECT_EQ(field("Creator"), "Sorvel") << info;
  EXPECT_EQ(field("Producer"), "Sorvel 1.45.2") << info;
}

// A companion book with a branch label writes its title as a text string though it is plain
// ASCII (qpdf's uncompressed form shows the string as written: hexadecimal UTF-16 after FE FF).
TEST(BranchIdentityPrint, ACompanionBranchWritesItsAsciiTitleAsATextString) {
  for (const bool companion : {false, true}) {
    test_support::PrintedBlocks printed(companion ? "companion-info" : "plain-info", {}, [&](model::Book& book) {
      book.metadata.title = "Harbour";
      book.metadata.author_name = "Ann Lee";
      if (companion) {
        book.metadata.world_companion.emplace();
        book.metadata.world_companion->branch_label = "Second Sea";
      }
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const std::string qdf = printed.pdf.string() + ".qdf";
    ASSERT_EQ(test_support::run("qpdf --qdf --object-streams=disable '" + printed.pdf.string() + "' '" + qdf +
                                "' >/dev/null 2>&1; echo $?"),
              "0\n");
    const std::string written = test_support::run("grep -a '/Title' '" + qdf + "'");
    // "Harbour" in UTF-16BE after the byte-order mark.
    const bool text_string = written.find("<feff0048006100720062006f00750072") != std::string::npos;
    EXPECT_EQ(text_string, companion) << written;
  }
}

}  // namespace
}  // namespace sorvel::print
