// RTF and EPUB manuscripts that LibreOffice and pandoc write (not packages made here) import to
// the chapters and text that pandoc itself reads back from the same files.
#include <gtest/gtest.h>

#include <fstream>

#include "src/import/formats/epub_importer.hpp"
#include "src/import/formats/rtf_manuscript.hpp"
#include "tests/import/run_command.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

const char* kManuscript = R"(# Chapter One

It was a *dark* and **stormy** night, and the café stood empty.

She said “enough” — and left… at once.

## A scene

The second scene begins here.

# Chapter Two

Morning came at last.
)";

using testing::nonblank_lines;
using testing::run_command;

// Chapter titles, headings and paragraph texts in reading order.
std::vector<std::string> book_lines(const model::Book& book) {
  std::vector<std::string> lines;
  for (const auto& section : book.sections) {
    const auto& chapter = std::get<model::Chapter>(section);
    lines.push_back(chapter.title);
    for (const auto& node : chapter.nodes) {
      if (const auto* heading = std::get_if<model::Heading>(&node)) lines.push_back(heading->text);
      if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) {
        std::string text;
        for (const auto& run : paragraph->runs) text += run.text;
        lines.push_back(text);
      }
    }
  }
  return lines;
}

class OfficeOracle : public persistence::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    if (run_command("command -v pandoc").empty() || run_command("command -v soffice").empty())
      GTEST_SKIP() << "pandoc and LibreOffice are needed";
    std::ofstream(root() / "novel.md") << kManuscript;
    run_command("cd '" + root().string() + "' && pandoc -f markdown -o novel.docx novel.md");
  }

  std::filesystem::path libreoffice(const std::string& format) {
    run_command("cd '" + root().string() + "' && HOME='" + (root() / "home").string() +
                "' timeout 120 soffice --headless --convert-to " + format + " --outdir lo novel.docx >/dev/null 2>&1");
    return root() / "lo" / ("novel." + format);
  }

  std::vector<std::string> pandoc_reads(const std::filesystem::path& file, const std::string& format) {
    return nonblank_lines(run_command("pandoc -f " + format + " -t plain --wrap=none '" + file.string() + "'"));
  }
};

TEST_F(OfficeOracle, RtfWrittenByLibreOfficeReadsAsPandocReadsIt) {
  const auto rtf = libreoffice("rtf");
  ASSERT_TRUE(std::filesystem::exists(rtf));
  auto read = read_rtf_manuscript(rtf, root() / "stage", nullptr);
  ASSERT_TRUE(read) << read.error();
  std::vector<std::string> titles;
  for (const auto& section : read->book.sections) titles.push_back(std::get<model::Chapter>(section).title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Chapter One", "Chapter Two"}));
  EXPECT_EQ(book_lines(read->book), pandoc_reads(rtf, "rtf"));
}

TEST_F(OfficeOracle, EpubWrittenByLibreOfficeAndPandocReadsAsPandocReadsIt) {
  const auto by_libreoffice = libreoffice("epub");
  run_command("cd '" + root().string() + "' && pandoc -f markdown -o novel.epub novel.md");
  for (const auto& epub : {by_libreoffice, root() / "novel.epub"}) {
    SCOPED_TRACE(epub.string());
    ASSERT_TRUE(std::filesystem::exists(epub));
    auto result = import_epub(epub, root() / "stage", nullptr);
    ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
    const auto& book = std::get<model::Book>(result);
    // LibreOffice writes its headings as styled paragraphs, one page per chapter: each page is
    // a section of its own, as pandoc also reads no heading there.
    std::vector<std::string> titles;
    for (const auto& section : book.sections) titles.push_back(std::get<model::Chapter>(section).title);
    const std::vector<std::string> expected_titles =
        epub == by_libreoffice ? std::vector<std::string>{"", ""} : std::vector<std::string>{"Chapter One", "Chapter Two"};
    EXPECT_EQ(titles, expected_titles);
    // Pandoc's plain text may open with the title page; every line we read follows in order.
    const auto read_back = pandoc_reads(epub, "epub");
    const auto ours = book_lines(book);
    std::size_t at = 0;
    for (const auto& line : ours) {
      if (line.empty()) continue;
      while (at < read_back.size() && read_back[at] != line) ++at;
      EXPECT_LT(at, read_back.size()) << "not read by pandoc: " << line;
    }
    EXPECT_GE(ours.size(), 6u);
  }
}

}  // namespace
}  // namespace sorvel::importers
