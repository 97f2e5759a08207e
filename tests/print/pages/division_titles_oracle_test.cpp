// A back-matter page without a title of its own is named in the book's language, in its running
// heads and in the contents, judged by pdftotext.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

// Exports the same book once per language and scans its pages in order, looking for the expected
// name in the text of the contents pages and of the pages after the section opens.
TEST(DivisionTitlesInPrint, AnUntitledSectionIsNamedInTheBooksLanguage) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-division-titles-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  struct Case {
    const char* language;
    const char* name;
  };
  for (const auto& c : {Case{"de-DE", "Über den Autor"}, Case{"en-US", "About the Author"}}) {
    auto book = test_support::short_novel(4, 4000);  // four chapters: the contents are generated
    book.metadata.language = c.language;
    model::BackMatterBlock back;
    back.id = "about";
    back.role = "about_author";
    // Copied before the emplace_back below, while the last section is still a chapter; std::get
    // would throw on any other kind of section. No title is set on the block, which is the case
    // under test.
    back.nodes = std::get<model::Chapter>(book.sections.back()).nodes;  // long enough for inner pages
    book.sections.emplace_back(back);
    auto exported = run_pdf_export({book, root / "book"});
    ASSERT_TRUE(exported) << exported.error();
    const fs::path pdf = root / "titles.pdf";
    // The temporary stream closes at the end of this statement, so the whole PDF is on disk before
    // pdftotext opens it.
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    // Reset for each language, so a match in the German pass cannot satisfy the English one.
    bool in_contents = false, in_heads = false, opened = false;
    for (std::uint32_t p = 1; p <= exported->pages.size(); ++p) {
      const auto& page = exported->pages[p - 1];
      const std::string n = std::to_string(p);
      const std::string text = run("pdftotext -layout -f " + n + " -l " + n + " '" + pdf.string() + "' -");
      const bool named = text.find(c.name) != std::string::npos;
      if (page.section_id == "contents") in_contents = in_contents || named;
      // Pages carrying the id count as the opening and are not searched for a head, so the name
      // printed there as a heading cannot pass for one. If the section opened on page 9 alone,
      // pages 11 and 13 would be searched and 10 and 12 skipped.
      if (page.section_id == "about") opened = true;
      // Right-hand pages after the opening name the section; left-hand ones the book.
      else if (opened && p % 2 == 1 && !page.blank)
        in_heads = in_heads || named;
    }
    EXPECT_TRUE(in_contents) << c.language;
    EXPECT_TRUE(in_heads) << c.language;
  }
  fs::remove_all(root);
}

// A part's or volume's page prints its title: the display name is the contents' and the
// navigation's.
TEST(DivisionTitlesInPrint, APartOrVolumePagePrintsItsTitleNotItsDisplayName) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-division-pages-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  for (const bool volume : {false, true}) {
    auto book = test_support::short_novel(1, 400);
    const std::string id = volume ? "v1" : "p1";
    if (volume) {
      model::Volume division;
      division.id = id;
      // The two words share a beginning but neither contains the other, so a search for one cannot
      // match the other.
      division.title = "Quilltitle";
      division.display_name = "Quillname";
      book.sections.insert(book.sections.begin(), model::Section{division});
    } else {
      model::Part division;
      division.id = id;
      division.title = "Quilltitle";
      division.display_name = "Quillname";
      book.sections.insert(book.sections.begin(), model::Section{division});
    }
    auto exported = run_pdf_export({book, root / "book"});
    ASSERT_TRUE(exported) << exported.error();
    const fs::path pdf = root / "division.pdf";
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    std::string text;
    // Only pages with the division's id are read, so a display name printed elsewhere does not
    // count against it.
    for (std::uint32_t p = 1; p <= exported->pages.size(); ++p)
      if (exported->pages[p - 1].section_id == id)
        text += run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf.string() +
                    "' -");
    // This also guards the next check: if no page had the id, the text would be empty and the
    // absence of the display name would prove nothing.
    EXPECT_NE(text.find("Quilltitle"), std::string::npos) << id << ":\n" << text;
    EXPECT_EQ(text.find("Quillname"), std::string::npos) << id << ":\n" << text;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
