// Manuscripts that pandoc writes (not hand-made packages) import to the chapters and text that
// pandoc itself reads back from the same file.
#include <gtest/gtest.h>

#include <fstream>

#include "src/import/docx_importer/docx_importer.hpp"
#include "src/import/formats/odt_importer.hpp"
#include "tests/import/run_command.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

// Uses pandoc as the reference reader for packages that pandoc itself wrote. The manuscript below
// is converted to DOCX and then to ODT; each package is read once by pandoc as plain text, cut
// into blocks at blank lines, and once by the importer under test. The importer's paragraphs,
// flattened to text, must turn up among pandoc's blocks in the same order. Chapter titles, the
// paragraph count and the presence of a note, a table and a list are checked on their own.
const char* kManuscript = R"(# Chapter One

It was a *dark* and **stormy** night, and the rain fell.[^1]

- a list item
- another item

The second paragraph has a [link](https://example.invalid/).

| Name | Age |
|------|-----|
| Ann  | 30  |

# Chapter Two

Morning came at last.

> A quoted line from a letter.

## A smaller heading

The end of the story.

[^1]: Except at intervals.
)";

using testing::run_command;

// Lines of one block are joined by a single space and lose their leading blanks, so "a\n  b\n\nc"
// gives "a b" and "c". Runs of blank lines add no empty blocks.
std::vector<std::string> blocks_of(const std::string& text) {
  std::vector<std::string> blocks;
  std::string current;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline ends at the text's end; start then becomes size + 1, which
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (!current.empty()) blocks.push_back(current);
      current.clear();
    } else {
      // Dropping the indentation lets an indented quotation in pandoc's output match the bare
      // paragraph text.
      current += (current.empty() ? "" : " ") + line.substr(line.find_first_not_of(" \t"));
    }
    start = end + 1;
  }
  // Text that does not end in a blank line still has its last block open here.
  if (!current.empty()) blocks.push_back(current);
  return blocks;
}

std::string paragraph_text(const model::Paragraph& paragraph) {
  std::string text;
  // A note reference reads as its marker, which pandoc writes in brackets.
  for (const auto& run : paragraph.runs) text += run.footnote_ref ? "[" + run.text + "]" : run.text;
  return text;
}

class PandocOracle : public persistence::testing::TempFolderTest {};

TEST_F(PandocOracle, PackagesWrittenByPandocReadAsPandocReadsThem) {
  if (run_command("command -v pandoc").empty()) GTEST_SKIP() << "pandoc is not installed";
  std::ofstream(root() / "novel.md") << kManuscript;
  for (const std::string format : {"docx", "odt"}) {
  SCOPED_TRACE(format);
  const auto docx = root() / ("novel." + format);
  run_command("pandoc -f markdown -o '" + docx.string() + "' '" + (root() / "novel.md").string() + "'");
  ASSERT_TRUE(std::filesystem::exists(docx));
  // No input format is given, so pandoc goes by the file extension, docx or odt.
  const auto plain = blocks_of(run_command("pandoc -t plain --wrap=none '" + docx.string() + "'"));

  std::filesystem::create_directories(root() / "stage");
  auto result = format == "docx" ? import_docx(docx, root() / "stage", ChapterSplit::Automatic, nullptr)
                                 : import_odt(docx, root() / "stage", ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  const auto& book = std::get<model::Book>(result);
  std::vector<std::string> titles;
  // std::get throws for a section that is not a chapter, so front or back matter would fail the
  // test here.
  for (const auto& section : book.sections) titles.push_back(std::get<model::Chapter>(section).title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Chapter One", "Chapter Two"}));

  // Every paragraph we read is a paragraph pandoc reads, in the same order.
  std::size_t at = 0;
  // Counted because the order check alone would pass for a book with no paragraphs.
  std::size_t paragraphs = 0;
  for (const auto& section : book.sections) {
    for (const auto& node : std::get<model::Chapter>(section).nodes) {
      const auto* paragraph = std::get_if<model::Paragraph>(&node);
      // Headings, lists, tables and notes are passed over here.
      if (!paragraph) continue;
      ++paragraphs;
      const std::string text = paragraph_text(*paragraph);
      while (at < plain.size() && plain[at] != text) ++at;
      // The position never moves back: a paragraph that is missing or out of order runs it to the
      // end, and the paragraphs after it then fail too.
      EXPECT_LT(at, plain.size()) << "not read by pandoc: " << text;
    }
  }
  // In the DOCX the quoted line is a block quotation; the ODT reader keeps it a paragraph.
  EXPECT_EQ(paragraphs, format == "docx" ? 4u : 5u);
  const auto& one = std::get<model::Chapter>(book.sections[0]);
  // Each of the three must survive as its own node type in the first chapter, in both formats,
  // rather than be flattened into paragraphs.
  EXPECT_TRUE(std::any_of(one.nodes.begin(), one.nodes.end(),
                          [](const auto& n) { return std::holds_alternative<model::FootnoteNode>(n); }));
  EXPECT_TRUE(std::any_of(one.nodes.begin(), one.nodes.end(),
                          [](const auto& n) { return std::holds_alternative<model::TableBlock>(n); }));
  EXPECT_TRUE(std::any_of(one.nodes.begin(), one.nodes.end(),
                          [](const auto& n) { return std::holds_alternative<model::ListBlock>(n); }));
  }
}

}  // namespace
}  // namespace sorvel::importers
