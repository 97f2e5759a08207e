// Odd folios on right-hand pages: every page's folio, as pdftotext reads it off the page, against
// the page's sheet number in the PDF (the first sheet is a right-hand page). The main matter
// begins at the first chapter, after a part page, on a left-hand page, or after front matter of
// any length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <sstream>

#include "tests/export/sample_book_fixture.hpp"
#include "tests/style/small_book_fixture.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

// The last line of text on each page, by sheet from 1.
std::vector<std::string> last_lines(const fs::path& pdf) {
  const std::string info = run_tool("pdfinfo " + shell_quote(pdf.string())).out;
  std::smatch pages;
  if (!std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) return {};
  std::vector<std::string> lines;
  for (int sheet = 1; sheet <= std::stoi(pages[1].str()); ++sheet) {
    const std::string n = std::to_string(sheet);
    const std::string text =
        run_tool("pdftotext -f " + n + " -l " + n + " " + shell_quote(pdf.string()) + " - 2>/dev/null").out;
    std::string last;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
      if (line.find_first_not_of(" \t") != std::string::npos)
        last = line.substr(line.find_first_not_of(" \t"));
    }
    lines.push_back(last);
  }
  return lines;
}

// Arabic folios by sheet, all in one run (folio = sheet less one number); with `sides`, that
// number is even, so every folio stands on a sheet of its own parity.
void expect_odd_folios_on_right_hand_pages(const fs::path& pdf, std::size_t at_least, bool sides = true) {
  const auto lines = last_lines(pdf);
  ASSERT_FALSE(lines.empty());
  static const std::regex arabic(R"(\d{1,4})");
  std::optional<long> offset;
  std::size_t folios = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!std::regex_match(lines[i], arabic)) continue;
    const long sheet = static_cast<long>(i) + 1, folio = std::stol(lines[i]);
    ++folios;
    if (sides) {
      EXPECT_EQ(folio % 2, sheet % 2) << "folio " << folio << " on sheet " << sheet;
    }
    if (!offset) offset = sheet - folio;
    EXPECT_EQ(sheet - folio, *offset) << "folio " << folio << " on sheet " << sheet;
  }
  EXPECT_GE(folios, at_least);
}

class FolioSides : public SampleBookTest {
 protected:
  fs::path export_pdf(const std::string& project, const std::string& name) {
    const fs::path pdf = root_ / (name + ".pdf");
    ok("export_pdf",
       "{\"projectPath\":" + json_string(project) + ",\"outputPath\":" + json_string(pdf.string()) + "}");
    return pdf;
  }
  // The sample's plain style over the small book of front matter, two parts and four chapters.
  std::string small_book(const std::string& name, bool recto_chapters) {
    fs::create_directories(root_ / "shelf");
    auto created = ok("create_project", "{\"name\":" + json_string(name) + ",\"parentDir\":" +
                                            json_string((root_ / "shelf").string()) + "}");
    auto sample = ok("open_project", "{\"path\":" + json_string(project_) + "}");
    json::Value book = small_book_with_design(created["book"], sample["book"]["styleProfiles"][0]);
    if (recto_chapters)
      book.as_object()["exportSettings"].as_object()["print"].as_object().insert_or_assign(
          "rectoChapterStart", json::Value(true));
    ok("save_book", "{\"path\":" + json_string(created["path"].as_string()) +
                        ",\"book\":" + json::write_compact(book) + "}");
    return created["path"].as_string();
  }
};

// The sample's chapters ask for no side: folio 1 is the first chapter's page, on whichever side
// the front matter leaves it, and the folios run on from there.
TEST_F(FolioSides, TheSampleBooksFoliosRunOnFromItsFirstChapter) {
  const fs::path pdf = export_pdf(project_, "sample");
  expect_odd_folios_on_right_hand_pages(pdf, 10, false);
  const auto lines = last_lines(pdf);
  const auto first = std::find(lines.begin(), lines.end(), "1");
  ASSERT_NE(first, lines.end());
  const std::string n = std::to_string(first - lines.begin() + 1);
  EXPECT_NE(run_tool("pdftotext -f " + n + " -l " + n + " " + shell_quote(pdf.string()) + " -")
                .out.find("Prose, Verse and Song"),
            std::string::npos);
}

TEST_F(FolioSides, TheFirstChapterBeginsTheMainMatterAfterItsPart) {
  for (const bool recto : {false, true}) {
    SCOPED_TRACE(recto ? "chapters on right-hand pages" : "chapters on the next page");
    const std::string name = recto ? "recto" : "next";
    const fs::path pdf = export_pdf(small_book(name, recto), name);
    expect_odd_folios_on_right_hand_pages(pdf, 6);
    // The arabic run begins at the first chapter: the part page before it is not yet counted.
    const auto lines = last_lines(pdf);
    std::size_t part_sheet = 0;
    for (std::size_t sheet = 1; sheet <= lines.size() && !part_sheet; ++sheet) {
      const std::string n = std::to_string(sheet);
      // The contents name both parts; the part page only its own.
      const std::string text =
          run_tool("pdftotext -f " + n + " -l " + n + " " + shell_quote(pdf.string()) + " -").out;
      if (text.find("Spring") != std::string::npos && text.find("Autumn") == std::string::npos)
        part_sheet = sheet;
    }
    ASSERT_GT(part_sheet, 0u);
    const std::string& part_folio = lines[part_sheet - 1];
    EXPECT_FALSE(!part_folio.empty() && std::all_of(part_folio.begin(), part_folio.end(), ::isdigit))
        << "folio " << part_folio << " on the part page";
  }
}

}  // namespace
}  // namespace sorvel::test_support
