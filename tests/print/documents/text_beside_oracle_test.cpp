// Body text written on a thread beside the composition gives the same file as text written in
// place: a long book with headings, running heads, drop caps, small capitals, emoji, a word too
// long for the shaped-piece cache and a chapter set in a design's own faces, exported both ways
// and compared by qpdf's uncompressed form (the save's date and ids set aside) and pdftotext.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "json/text.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

model::TextRun text_run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

model::Book varied_book() {
  auto book = test_support::short_novel(6, 12000);
  book.export_settings.print.include_table_of_contents = false;
  model::ChapterDesignOverrides sans;
  sans.style = *json::parse(R"({"typography":{"bodyFontFamily":"Inter"}})");
  book.chapter_designs.push_back({"sans", "Sans", sans});
  std::size_t c = 0;
  for (auto& section : book.sections) {
    auto* chapter = std::get_if<model::Chapter>(&section);
    if (!chapter) continue;
    if (++c == 3) chapter->chapter_design_id = "sans";
    model::Heading heading;
    heading.id = chapter->id + "-heading";
    heading.level = 2;
    heading.text = "A heading of the office and the fjord";
    chapter->nodes.insert(chapter->nodes.begin() + 4, heading);
    model::TextRun caps = text_run("small capitals in the flow");
    caps.small_caps = true;
    model::Paragraph marked;
    marked.id = chapter->id + "-marked";
    marked.runs = {text_run("The keeper wrote "), caps,
                   text_run(" and drew a wave \U0001F30A beside the office's final figures; then "
                            "harbourmasterscorrespondencewithallthelighthousesofthecoastandtheislands"
                            " ran past the margin.")};
    chapter->nodes.insert(chapter->nodes.begin() + 6, marked);
  }
  return book;
}

// qpdf's form of the file with the save's date and ids left out: the same for the same drawing.
std::string comparable(const fs::path& pdf) {
  return run("qpdf --qdf --object-streams=disable '" + pdf.string() +
             "' - | LC_ALL=C sed -E 's/\\/(CreationDate|ModDate) *\\([^)]*\\)//g; "
             "s/\\/ID *\\[<[0-9a-fA-F]*> *<[0-9a-fA-F]*>\\]//; "
             "s/(xmp:[A-Za-z]*Date|xmpMM:[A-Za-z]*ID)>[^<]*</\\1></g'");
}

fs::path exported(const model::Book& book, const fs::path& root, bool beside) {
  if (beside)
    ::unsetenv("SORVEL_TEXT_BESIDE");
  else
    ::setenv("SORVEL_TEXT_BESIDE", "0", 1);
  auto result = run_pdf_export({book, root / "book"});
  ::unsetenv("SORVEL_TEXT_BESIDE");
  EXPECT_TRUE(result) << (result ? "" : result.error());
  const fs::path pdf = root / (beside ? "beside.pdf" : "in-place.pdf");
  if (result) std::ofstream(pdf, std::ios::binary) << result->bytes;
  return pdf;
}

TEST(TextBesideInPrint, AVariedBookIsTheSameFileWrittenBesideOrInPlace) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-text-beside-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  const model::Book book = varied_book();
  const fs::path in_place = exported(book, root, false);
  const fs::path beside = exported(book, root, true);

  const std::string expected = comparable(in_place);
  ASSERT_GT(expected.size(), 100'000u) << "qpdf read the file";
  EXPECT_TRUE(expected == comparable(beside)) << "the files differ beyond their date and ids";
  EXPECT_EQ(run("qpdf --check '" + beside.string() + "' >/dev/null && echo clean"), "clean\n");
  const std::string text = run("pdftotext -layout '" + beside.string() + "' -");
  EXPECT_EQ(text, run("pdftotext -layout '" + in_place.string() + "' -"));
  // The book is long enough to be written beside, and what was added to it is set.
  EXPECT_GT(std::count(text.begin(), text.end(), '\f'), 20);
  EXPECT_NE(text.find("A heading of the office"), std::string::npos);
  // The emoji are drawn as pictures (the book has no others).
  const std::string pictures = run("pdfimages -list '" + beside.string() + "' | tail -n +3 | wc -l");
  EXPECT_GE(std::stoi(pictures.empty() ? "0" : pictures), 6) << pictures;
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
