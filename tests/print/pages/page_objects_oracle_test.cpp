// The author's page objects and the page colour in the exported PDF, judged by pdfimages,
// pdftotext, pdftoppm and qpdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::run;

TEST(PrintPageObjects, PicturesTextFramesAndThePageColourPrintWhereTheAuthorPutThem) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-page-objects-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(1, 600);
  test_support::add_png_asset(book, root / "book", "stamp", test_support::banded_png(90, 60));
  model::PrintPageObject::Image stamp;
  stamp.id = "stamp";
  stamp.page = 3;
  stamp.asset_id = "stamp";
  stamp.x = stamp.y = 0.1f;
  stamp.width = 0.3f;
  stamp.height = 0.2f;
  model::PrintPageObject::Text pinned;
  pinned.id = "pinned";
  pinned.page = 4;
  pinned.wrap = "front";
  pinned.runs = {model::TextRun{}};
  pinned.runs[0].text = "Pinned words here";
  pinned.x = pinned.y = 0.1f;
  pinned.width = 0.6f;
  pinned.height = 0.1f;
  pinned.size_pt = 10;
  model::PrintPageObject::Source folio;  // the folio of page 5 sent behind the text, halved
  folio.id = "@folio";
  folio.page = 5;
  folio.scale_x = folio.scale_y = 0.5f;
  folio.layer = "back";
  book.export_settings.print.page_objects = {stamp, pinned, folio};
  ASSERT_FALSE(book.style_profiles.empty());
  auto& decoration = book.style_profiles.front().page_decoration.emplace();
  decoration.background_scope = "book";
  decoration.background_color = "#203040";

  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "objects.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  const std::string p = "'" + pdf.string() + "'";
  EXPECT_NE(run("qpdf --check " + p + " 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
  EXPECT_NE(run("pdfimages -list -f 3 -l 3 " + p).find("   90    60 "), std::string::npos);
  EXPECT_NE(run("pdftotext -f 4 -l 4 " + p + " -").find("Pinned words here"), std::string::npos);
  EXPECT_EQ(run("pdftotext -f 3 -l 3 " + p + " -").find("Pinned words"), std::string::npos);

  // Every page dark blue to its edge, with light ink on it.
  for (int page = 1; page <= static_cast<int>(exported->pages.size()); ++page) {
    const auto rendered = test_support::rendered_page(pdf.string(), page, 24);
    ASSERT_GT(rendered.width, 0u);
    const unsigned char* corner = rendered.at(1, 1);
    EXPECT_NEAR(corner[0], 0x20, 2) << page;
    EXPECT_NEAR(corner[1], 0x30, 2) << page;
    EXPECT_NEAR(corner[2], 0x40, 2) << page;
  }
  // At 72 dpi: at 36 the thin strokes of 11 pt text reach full brightness or not by where the
  // page's pixel grid happens to fall.
  const auto body = test_support::rendered_page(pdf.string(), 6, 72);
  std::size_t light = 0;
  for (std::size_t y = 0; y < body.height; ++y)
    for (std::size_t x = 0; x < body.width; ++x) light += body.at(x, y)[0] > 200 ? 1 : 0;
  EXPECT_GT(light, 100u);
  fs::remove_all(root);
}

// The height pdftotext gives the first word `word` of the PDF, in points; 0 when absent.
double word_height(const std::string& pdf, const std::string& word) {
  const std::string text = run("pdftotext -bbox '" + pdf + "' -");
  const std::size_t at = text.find(">" + word + "</word>");
  if (at == std::string::npos) return 0;
  const std::size_t start = text.rfind("<word", at);
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  if (std::sscanf(text.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x_min,
                  &y_min, &x_max, &y_max) != 4)
    return 0;
  return y_max - y_min;
}

// A Large Print edition reads every text frame into its chapter, never below 16 pt; any other
// edition keeps a frame that does not flow with the text where the author pinned it.
TEST(PrintPageObjects, ALargePrintEditionReadsEveryTextFrameIntoItsChapter) {
  struct Case {
    const char* trim_size_name;
    bool on_its_page;
    double min_height, max_height;
  } cases[] = {
      {"6 x 9 in", true, 5, 13},
      {"Large Print 6 x 9 in", false, 16, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trim_size_name);
    const fs::path root = fs::temp_directory_path() / ("sorvel-large-frames-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "book" / "assets");
    auto book = test_support::short_novel(1, 600);
    book.export_settings.print.trim_size_name = c.trim_size_name;
    model::PrintPageObject::Text pinned;
    pinned.id = "pinned";
    pinned.page = 4;
    pinned.wrap = "front";
    pinned.reading_section = "chapter-1";
    pinned.reading_after = "chapter-1-p1";
    pinned.runs = {model::TextRun{}};
    pinned.runs[0].text = "Zephyrous";
    pinned.x = pinned.y = 0.1f;
    pinned.width = 0.6f;
    pinned.height = 0.1f;
    pinned.size_pt = 9;
    book.export_settings.print.page_objects = {pinned};

    auto exported = run_pdf_export({book, root / "book"});
    ASSERT_TRUE(exported) << exported.error();
    const fs::path pdf = root / "frames.pdf";
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    const std::string all = run("pdftotext '" + pdf.string() + "' -");
    const std::size_t first = all.find("Zephyrous");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(all.find("Zephyrous", first + 1), std::string::npos);  // printed once
    if (c.on_its_page) {
      EXPECT_NE(run("pdftotext -f 4 -l 4 '" + pdf.string() + "' -").find("Zephyrous"), std::string::npos);
    }
    const double height = word_height(pdf.string(), "Zephyrous");
    EXPECT_GE(height, c.min_height);
    EXPECT_LE(height, c.max_height);
    fs::remove_all(root);
  }
}

}  // namespace
}  // namespace sorvel::print
