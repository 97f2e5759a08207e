// The flip-book in the outer margin, as poppler reads the printed PDF: one frame a page on the
// chosen sides, none where the author hid it, at the outer edge halfway down the page.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/export/sample_book_fixture.hpp"
#include "tests/style/small_book_fixture.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

int page_count(const fs::path& pdf) {
  std::smatch pages;
  const std::string info = run_tool("pdfinfo " + shell_quote(pdf.string())).out;
  return std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(pages[1].str()) : 0;
}

// Sheets (from 1) holding a picture of the frames' size, as `pdfimages -list` names them.
std::map<int, int> frames_by_sheet(const fs::path& pdf) {
  std::map<int, int> frames;
  std::istringstream rows(run_tool("pdfimages -list " + shell_quote(pdf.string())).out);
  for (std::string row; std::getline(rows, row);) {
    std::istringstream fields(row);
    int page = 0, number = 0, width = 0, height = 0;
    std::string type;
    if (fields >> page >> number >> type >> width >> height && type == "image" && width == 192 &&
        height == 192)
      ++frames[page];
  }
  return frames;
}

// Whether the 12 mm band beside the outer edge holds ink halfway down the sheet.
bool ink_at_outer_edge(const fs::path& pdf, int sheet, bool right) {
  const RenderedPage page = rendered_page(pdf.string(), sheet, 72);
  if (page.width == 0) return false;
  const double px_per_mm = 72 / 25.4;
  const std::size_t from = right ? page.width - static_cast<std::size_t>(13.5 * px_per_mm)
                                 : static_cast<std::size_t>(1.5 * px_per_mm);
  const std::size_t to = from + static_cast<std::size_t>(12 * px_per_mm);
  const std::size_t top = page.height / 2 - static_cast<std::size_t>(6 * px_per_mm);
  for (std::size_t y = top; y < top + static_cast<std::size_t>(12 * px_per_mm); ++y)
    for (std::size_t x = from; x < to; ++x)
      if (page.at(x, y)[0] < 128) return true;
  return false;
}

class FlipbookFrames : public SampleBookTest {
 protected:
  // A new book with the small book's text in the sample's design and the given animation.
  fs::path print_with(const std::string& name, const std::string& animation,
                      const std::string& sections = small_book_sections()) {
    fs::create_directories(root_ / "shelf");
    auto created = ok("create_project", "{\"name\":" + json_string(name) + ",\"parentDir\":" +
                                            json_string((root_ / "shelf").string()) + "}");
    auto sample = ok("open_project", "{\"path\":" + json_string(project_) + "}");
    json::Value book = small_book_with_design(created["book"], sample["book"]["styleProfiles"][0]);
    auto own_sections = json::parse(sections);
    EXPECT_TRUE(own_sections);
    book.as_object().insert_or_assign("sections", *own_sections);
    auto parsed = json::parse(animation);
    EXPECT_TRUE(parsed);
    book.as_object()["exportSettings"].as_object()["print"].as_object().insert_or_assign("flipbookAnimation",
                                                                                         *parsed);
    ok("save_book", "{\"path\":" + json_string(created["path"].as_string()) +
                        ",\"book\":" + json::write_compact(book) + "}");
    const fs::path pdf = root_ / (name + ".pdf");
    ok("export_pdf", "{\"projectPath\":" + json_string(created["path"].as_string()) +
                         ",\"outputPath\":" + json_string(pdf.string()) + "}");
    return pdf;
  }
};

TEST_F(FlipbookFrames, OneFrameAPageOnTheChosenSidesAtTheOuterEdge) {
  struct Case {
    const char* name;
    const char* animation;
    bool odd, even;  // which sheets carry a frame
  };
  const Case cases[] = {
      {"both", R"({"preset":"butterfly","placement":"both"})", true, true},
      {"right", R"({"preset":"galloping-horse","placement":"right"})", true, false},
      {"left", R"({"preset":"hatching-dinosaur","placement":"left"})", false, true},
      {"nameInAnotherCase", R"({"preset":"Butterfly","placement":"both"})", false, false},
      {"unknownSide", R"({"preset":"butterfly","placement":"outside"})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = print_with(c.name, c.animation);
    const int sheets = page_count(pdf);
    ASSERT_GT(sheets, 6);
    const auto frames = frames_by_sheet(pdf);
    for (int sheet = 1; sheet <= sheets; ++sheet) {
      const bool expected = sheet % 2 == 1 ? c.odd : c.even;
      EXPECT_EQ(frames.count(sheet) ? frames.at(sheet) : 0, expected ? 1 : 0) << "sheet " << sheet;
    }
  }
  // The frame sits in the outer margin: right on a right-hand page, left on a left-hand one.
  const fs::path both = root_ / "both.pdf";
  EXPECT_TRUE(ink_at_outer_edge(both, 3, true));
  EXPECT_TRUE(ink_at_outer_edge(both, 4, false));
}

TEST_F(FlipbookFrames, HiddenOnChapterOpeningsAndOnFrontAndBackMatter) {
  const fs::path all = print_with("all", R"({"preset":"rising-rocket","placement":"both"})");
  const fs::path hidden =
      print_with("hidden", R"({"preset":"rising-rocket","placement":"both",)"
                           R"("hideOnChapterOpeners":true,"hideOnFrontAndBackMatter":true})");
  const auto every = frames_by_sheet(all), fewer = frames_by_sheet(hidden);
  ASSERT_EQ(page_count(all), page_count(hidden));
  // The small book has a title page, a dedication and an about-the-author page, and four chapters.
  EXPECT_EQ(static_cast<int>(every.size()), page_count(all));
  EXPECT_LE(fewer.size() + 3 + 4, every.size());
  EXPECT_GT(fewer.size(), 0u);
  for (const auto& [sheet, count] : fewer) EXPECT_EQ(count, 1) << "sheet " << sheet;
}

// Matter is the pages of front- and back-matter sections and of the contents: a part before the
// first chapter is not, nor is a chapter that follows back matter.
TEST_F(FlipbookFrames, OnlyTheMatterSectionsPagesAreMatter) {
  std::string sections = small_book_sections(4);
  // The page about the author moves between the two parts, so a part and chapters follow it.
  const std::size_t about = sections.find(R"(,{"kind":"back_matter")");
  const std::string back = sections.substr(about + 1, sections.size() - about - 2);
  sections.erase(about, sections.size() - about - 1);
  sections.insert(sections.find(R"({"kind":"Part","id":"part2")"), back + ",");
  const fs::path pdf =
      print_with("matter", R"({"preset":"rising-rocket","placement":"both","hideOnFrontAndBackMatter":true})",
                 sections);
  const auto frames = frames_by_sheet(pdf);
  const int sheets = page_count(pdf);
  ASSERT_GT(sheets, 6);
  std::set<int> matter;
  for (int sheet = 1; sheet <= sheets; ++sheet) {
    const std::string text = run_tool("pdftotext -layout -f " + std::to_string(sheet) + " -l " +
                                      std::to_string(sheet) + " " + shell_quote(pdf.string()) + " -")
                                 .out;
    const bool is_matter = text.find("The Harbour Book") != std::string::npos ||
                           text.find("keepers of the harbour wall") != std::string::npos ||
                           text.find("lives by the sea") != std::string::npos ||
                           text.find("Contents") != std::string::npos;
    if (is_matter) matter.insert(sheet);
    EXPECT_EQ(frames.count(sheet) ? frames.at(sheet) : 0, is_matter ? 0 : 1) << "sheet " << sheet << "\n"
                                                                              << text;
  }
  EXPECT_EQ(matter.size(), 4u);
}

}  // namespace
}  // namespace sorvel::test_support
