// The document a print export builds, judged by pdfinfo and pdftotext: its producer, the
// Large Print edition told by the trim size's name, and the book's notes at the back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

class DocumentBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-document-build-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Exports the book and answers the PDF's path.
  fs::path export_book(const model::Book& book, const std::string& name) {
    auto exported = run_pdf_export({book, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    const fs::path pdf = root_ / (name + ".pdf");
    if (exported) std::ofstream(pdf, std::ios::binary) << exported->bytes;
    return pdf;
  }

  fs::path root_;
};

TEST_F(DocumentBuild, TheDocumentNamesItsProducerAndAuthor) {
  const auto pdf = export_book(test_support::short_novel(1, 150), "info");
  const std::string info = run("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("\nCreator:         Sorvel\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nProducer:        Sorvel 1.45.2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nAuthor:          Ada Lindqvist\n"), std::string::npos) << info;
}

// Only an exported file names the book and its author; a preview names neither.
TEST_F(DocumentBuild, APreviewCarriesNoTitleOrAuthor) {
  const auto book = test_support::short_novel(1, 150);
  PdfExportRequest request{book, root_ / "book"};
  request.preview = true;
  auto previewed = run_pdf_export(request);
  ASSERT_TRUE(previewed) << previewed.error();
  const fs::path pdf = root_ / "preview.pdf";
  std::ofstream(pdf, std::ios::binary) << previewed->bytes;
  const std::string info = run("pdfinfo '" + pdf.string() + "'");
  EXPECT_EQ(info.find("\nAuthor:"), std::string::npos) << info;
  EXPECT_EQ(info.find(book.metadata.title), std::string::npos) << info;
  EXPECT_NE(info.find("\nCreator:         Sorvel\n"), std::string::npos) << info;
  const std::string exported = run("pdfinfo '" + export_book(book, "exported").string() + "'");
  EXPECT_NE(exported.find("Title:           " + book.metadata.title + "\n"), std::string::npos) << exported;
}

// The height pdftotext gives the word's box, in points: it follows the size the word is set in.
double word_height(const fs::path& pdf, const std::string& word) {
  const std::string boxes = run("pdftotext -bbox '" + pdf.string() + "' -");
  const std::string tail = ">" + word + "</word>";
  const auto end = boxes.find(tail);
  if (end == std::string::npos) return 0;
  const auto start = boxes.rfind("<word", end);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (std::sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0,
                  &y0, &x1, &y1) != 4)
    return 0;
  return y1 - y0;
}

TEST_F(DocumentBuild, ATrimSizeNamedLargePrintSetsTheBodyLarger) {
  auto book = test_support::short_novel(1, 150);  // an 11 pt body
  model::Paragraph marked;
  marked.id = "marked";
  marked.runs.emplace_back();
  marked.runs.back().text = "Zorvangel keepers count the ships.";
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section)) chapter->nodes.emplace_back(marked);
  const double plain = word_height(export_book(book, "plain"), "Zorvangel");
  ASSERT_GT(plain, 0);
  struct Case {
    const char* trim_name;
    double ratio;  // to the plain body
  };
  for (const auto& c : {Case{"6 x 9 in Large Print", 16.0 / 11.0}, Case{"Large Print", 16.0 / 11.0},
                        Case{"6 x 9 in large print", 1.0}, Case{"Trade 6 x 9 in", 1.0}}) {
    book.export_settings.print.trim_size_name = c.trim_name;
    const double height = word_height(export_book(book, "named"), "Zorvangel");
    EXPECT_NEAR(height / plain, c.ratio, 0.03) << c.trim_name;
  }
}

// The first page (from 1) whose text holds the words; 0 when none does.
int page_with(const fs::path& pdf, const std::string& words) {
  const std::string pages = run("pdfinfo '" + pdf.string() + "' | sed -n 's/^Pages: *//p'");
  for (int p = 1; p <= std::atoi(pages.c_str()); ++p) {
    const std::string n = std::to_string(p);
    if (run("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' -").find(words) != std::string::npos)
      return p;
  }
  return 0;
}

// Generated contents serve a book of four chapters or more and come before a foreword, after
// the title and copyright pages.
// Endnotes kept for the back go to a section of their own, headed "Notes".
TEST_F(DocumentBuild, TheBooksEndnotesAreHeadedNotes) {
  auto book = test_support::short_novel(1, 150);
  model::EndnoteNode note;
  note.id = "n1";
  note.marker = "1";
  note.content = "Quokkanote stands at the back.";
  note.placement = std::string("book_end");
  std::get<model::Chapter>(book.sections.back()).nodes.emplace_back(note);
  const auto pdf = export_book(book, "endnotes");
  const std::string pages = run("pdftotext -layout '" + pdf.string() + "' -");
  const auto note_at = pages.find("Quokkanote");
  ASSERT_NE(note_at, std::string::npos) << pages;
  // The section's own page: from the page break before it to the note.
  const auto feed = pages.rfind('\f', note_at);
  const std::size_t page_start = feed == std::string::npos ? 0 : feed;
  const std::string page = pages.substr(page_start, note_at - page_start);
  EXPECT_NE(page.find("Notes"), std::string::npos) << page;
}

TEST_F(DocumentBuild, GeneratedContentsNeedFourChaptersAndPrecedeAForeword) {
  for (const std::uint32_t chapters : {3u, 4u}) {
    auto book = test_support::short_novel(chapters, 150 * chapters);
    model::FrontMatterBlock foreword;
    foreword.id = "foreword";
    foreword.role = "foreword";
    foreword.title = "Foreword by Maren Holt";
    // The contents list the foreword's title too; its text is on its own page only.
    model::Paragraph text;
    text.id = "foreword-text";
    text.runs.emplace_back();
    text.runs.back().text = "Maren Holt writes before the voyage.";
    foreword.nodes.emplace_back(text);
    book.sections.insert(book.sections.begin() + 2, foreword);  // after the title and copyright pages
    const auto pdf = export_book(book, "contents-" + std::to_string(chapters));
    const int contents = page_with(pdf, "Contents"), foreword_page = page_with(pdf, "Maren Holt writes");
    ASSERT_GT(foreword_page, 0);
    if (chapters < 4) {
      EXPECT_EQ(contents, 0) << chapters << " chapters";
    } else {
      EXPECT_GT(contents, 2) << "after the title and copyright pages";
      EXPECT_LT(contents, foreword_page);
    }
  }
}

}  // namespace
}  // namespace sorvel::print
