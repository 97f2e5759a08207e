// A chapter whose design chooses another body face is set in that face, and chapters sharing the
// design share one loaded font set (one embedded font): pdffonts lists the faces, pdftohtml tells
// the face of each line of a page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "json/text.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

// The number of lines of pdffonts' table that name the family.
std::size_t font_rows(const std::string& table, const std::string& family) {
  std::size_t rows = 0;
  for (std::size_t at = table.find(family); at != std::string::npos; at = table.find(family, at + 1)) ++rows;
  return rows;
}

// The faces of the page's longer lines (its body text), by pdftohtml's font numbers.
std::set<std::string> body_faces(const fs::path& pdf, std::uint32_t page) {
  const std::string n = std::to_string(page);
  const std::string xml = run("pdftohtml -xml -i -stdout -f " + n + " -l " + n + " '" + pdf.string() + "'");
  static const std::regex font_entry(R"re(<fontspec id="(\d+)"[^>]*family="([^"]*)")re");
  static const std::regex line(R"re(<text [^>]*font="(\d+)"[^>]*>([^<]{40,})</text>)re");
  std::map<std::string, std::string> families;
  for (std::sregex_iterator it(xml.begin(), xml.end(), font_entry), end; it != end; ++it) {
    const std::string family = (*it)[2];
    families[(*it)[1]] = family.substr(family.find('+') + 1);  // without the subset tag
  }
  std::set<std::string> faces;
  for (std::sregex_iterator it(xml.begin(), xml.end(), line), end; it != end; ++it)
    faces.insert(families[(*it)[1]]);
  return faces;
}

TEST(StyleFontsInPrint, ADesignedChapterIsSetInItsOwnFacesLoadedOnce) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-style-fonts-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(4, 4000);
  book.export_settings.print.include_table_of_contents = false;
  model::ChapterDesignOverrides sans;
  sans.style = *json::parse(R"({"typography":{"bodyFontFamily":"Inter"}})");
  book.chapter_designs.push_back({"sans", "Sans", sans});
  model::ChapterDesignOverrides colour;  // a design that changes no face keeps the book's set
  colour.style = *json::parse(R"({"chapterTitleColor":"#204060"})");
  book.chapter_designs.push_back({"colour", "Colour", colour});
  std::vector<std::string> designs = {"", "sans", "colour", "sans"};
  std::size_t c = 0;
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && !designs[c++].empty())
      chapter->chapter_design_id = designs[c - 1];
  ASSERT_EQ(c, 4u);

  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "fonts.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;

  // One Inter body face for both sans chapters: the set is loaded once and kept.
  const std::string all = run("pdffonts '" + pdf.string() + "'");
  EXPECT_EQ(font_rows(all, "Inter-Regular"), 1u) << all;
  EXPECT_EQ(all.find(" no  "), std::string::npos) << "every face embedded:\n" << all;

  // An inner page of each chapter, in that chapter's body face.
  for (std::size_t n = 1; n <= 4; ++n) {
    const auto range = exported->facts.chapter_ranges.at("chapter/chapter-" + std::to_string(n));
    ASSERT_LT(range.first, range.second);
    const auto faces = body_faces(pdf, range.first + 1);
    const std::set<std::string> wanted = {designs[n - 1] == "sans" ? "Inter" : "Gelasio"};
    EXPECT_EQ(faces, wanted) << "chapter " << n;
  }
  fs::remove_all(root);
}

// The text guard covers the font sets kept for designed chapters too: a character that neither
// the design's faces nor any fallback can show ends the export with the guard's report.
TEST(StyleFontsInPrint, TheTextGuardCoversADesignedChaptersOwnFaces) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-style-guard-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(2, 400);
  model::ChapterDesignOverrides sans;
  sans.style = *json::parse(R"({"typography":{"bodyFontFamily":"Inter"}})");
  book.chapter_designs.push_back({"sans", "Sans", sans});
  model::Chapter* designed = nullptr;
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section)) designed = chapter;
  ASSERT_TRUE(designed);
  designed->chapter_design_id = "sans";
  model::Paragraph odd;
  odd.id = "odd";
  odd.runs.emplace_back();
  odd.runs.back().text = "A mark no face has: \uE123.";
  designed->nodes.emplace_back(odd);

  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_FALSE(exported);
  EXPECT_NE(exported.error().find("cannot show these characters"), std::string::npos) << exported.error();
  EXPECT_NE(exported.error().find("(U+E123)"), std::string::npos) << exported.error();
  // The report quotes the text where the character was first set.
  EXPECT_NE(exported.error().find("(U+E123) in “\uE123.”"), std::string::npos) << exported.error();

  // Set by set, the book's own fonts first: a character the book's chapter cannot show is
  // reported alone, with the faces the book's set searched.
  model::Chapter* plain = nullptr;
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter != designed && !plain)
      plain = chapter;
  ASSERT_TRUE(plain);
  model::Paragraph other = odd;
  other.id = "other";
  other.runs.back().text = "Another: \uE124.";
  plain->nodes.emplace_back(other);
  auto both = run_pdf_export({book, root / "book"});
  ASSERT_FALSE(both);
  EXPECT_NE(both.error().find("(U+E124)"), std::string::npos) << both.error();
  EXPECT_EQ(both.error().find("(U+E123)"), std::string::npos) << both.error();
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
