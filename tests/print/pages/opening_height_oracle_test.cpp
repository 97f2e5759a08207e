// A chapter that runs on below the one before it keeps its whole opening together: the header
// picture never stands at the foot of one page with the title overleaf. Judged by pdfimages
// (the pages the pictures print on) and pdftotext (the pages the titles print on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::run;

TEST(OpeningHeight, AHeaderPictureStaysOnThePageOfItsTitle) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-opening-height-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(24, 24 * 90);
  test_support::add_png_asset(book, root / "book", "head", test_support::banded_png(600, 450));
  book.style_profiles.front().chapter_start_new_page = false;
  // Only the openings name the chapters: no running heads, no contents.
  book.export_settings.print.include_running_headers = false;
  book.export_settings.print.include_table_of_contents = false;
  book.style_profiles.front().show_chapter_pov = true;
  int k = 0;
  for (auto& section : book.sections) {
    auto* chapter = std::get_if<model::Chapter>(&section);
    if (!chapter) continue;
    char title[32];
    std::snprintf(title, sizeof title, "Qzlantern%02d", ++k);
    chapter->title = title;
    chapter->header_image_asset_id = "head";
    chapter->pov = "Agnes";
    chapter->subtitle = "A crossing";
    // Chapters of different lengths, so that the openings fall at every height of the page.
    if (k % 3 == 1 && chapter->nodes.size() > 1) chapter->nodes.pop_back();
  }
  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "openings.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;

  std::map<int, int> pictures, titles;  // by page
  std::istringstream list(run("pdfimages -list '" + pdf.string() + "'"));
  std::string line;
  while (std::getline(list, line)) {
    int page = 0, number = 0, width = 0, height = 0;
    char type[16];
    if (std::sscanf(line.c_str(), "%d %d %15s %d %d", &page, &number, type, &width, &height) == 5 && width == 600)
      ++pictures[page];
  }
  for (int p = 1; p <= static_cast<int>(exported->pages.size()); ++p) {
    const std::string text = run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" +
                                 pdf.string() + "' -");
    for (std::size_t at = text.find("Qzlantern"); at != std::string::npos; at = text.find("Qzlantern", at + 1))
      ++titles[p];
  }
  int counted = 0;
  for (const auto& [page, count] : titles) counted += count;
  ASSERT_GE(counted, k) << "every title printed";
  EXPECT_EQ(pictures, titles) << "each page holds as many header pictures as chapter titles";
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
