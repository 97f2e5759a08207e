// A book's tables in the DOCX, judged by LibreOffice and pandoc, which read the file as Word
// documents are read: a table is a table with its header row, not lines of text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "src/export/docx/docx_package.hpp"
#include "tests/persistence/temp_folder.hpp"
#include "tests/support/files.hpp"
#include "tests/support/one_chapter_book.hpp"
#include "tests/support/tool_run.hpp"

namespace sorvel::exporting {
namespace {

using test_support::run_tool;
using test_support::shell_quote;

// Both cases feed the same one-table document to a different outside program, so the counts they
// expect come from write_book: a header row and three body rows, three columns wide.
class DocxTables : public persistence::testing::TempFolderTest {
 protected:
  std::filesystem::path write_book() {
    model::TableBlock ships;
    ships.id = "t1";
    ships.headers = {"Year", "Dutch", "English"};
    // A short row is filled out; a cell's markup characters are its text.
    ships.rows = {{"1600", "983", "144"}, {"1650", "1,412"}, {"<1700>", "R&D", "\"x\""}};
    ships.caption = std::string("Ships through the Sound");
    auto bytes = build_docx_package(test_support::one_chapter_book({ships}), std::nullopt, std::nullopt);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error());
    const auto path = root() / "ships.docx";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a converter opens it.
    std::ofstream(path, std::ios::binary) << std::string(bytes->begin(), bytes->end());
    return path;
  }
};

// Counts matches that do not overlap. The expression needs a name because the iterators keep a
// pointer to it while they walk the text.
int count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

TEST_F(DocxTables, LibreOfficeOpensATableWithItsRowsAndCells) {
  if (run_tool("command -v soffice").status != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const auto docx = write_book();
  const auto out = root() / "html";
  // HOME points into the test's own folder, so LibreOffice keeps its profile there and not in the
  // user's. If the time limit runs out, the non-zero status fails the assertion below.
  const auto run = run_tool("HOME=" + shell_quote((root() / "home").string()) +
                            " timeout 120 soffice --headless --convert-to html --outdir " +
                            shell_quote(out.string()) + " " + shell_quote(docx.string()));
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string html = test_support::slurp(out / "ships.html");
  EXPECT_EQ(count(html, "<table"), 1) << html;
  EXPECT_EQ(count(html, "<tr"), 4) << html;
  // Four rows of three cells, the header's included. The 1650 row supplies only two, so without
  // the filling out there would be 11.
  EXPECT_EQ(count(html, "<td"), 12) << html;
  for (const char* cell : {"Year", "1,412", "&lt;1700&gt;", "R&amp;D"})
    EXPECT_EQ(count(html, std::string(">\\s*") + cell + "\\s*</"), 1) << cell;
  EXPECT_EQ(html.find(" | "), std::string::npos);
  EXPECT_NE(html.find("Ships through the Sound"), std::string::npos);
}

TEST_F(DocxTables, PandocReadsTheHeaderRowAsTheTablesHead) {
  if (run_tool("command -v pandoc").status != 0) GTEST_SKIP() << "pandoc is not installed";
  const auto run = run_tool("pandoc -f docx -t html " + shell_quote(write_book().string()));
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string head = run.out.substr(0, run.out.find("</thead>"));
  ASSERT_NE(run.out.find("</thead>"), std::string::npos) << run.out;
  // A plain "<th" would match "<thead>" as well and give 4.
  EXPECT_EQ(count(head, "<th[ >]"), 3) << run.out;
  EXPECT_EQ(count(run.out, "<tr"), 4) << run.out;
}

}  // namespace
}  // namespace sorvel::exporting
