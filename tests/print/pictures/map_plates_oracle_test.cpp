// Map plates in print, judged by pdfimages (which pages carry the picture) and pdftotext (no
// folio or running head on a plate, the caption at its foot, the text after it on a new page).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <sstream>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

TEST(MapPlates, ASpreadTakesTwoFacingPagesOfItsOwnAndTheTextResumesAfter) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-plates-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(1, 150);
  test_support::add_png_asset(book, root / "book", "coast", test_support::banded_png(900, 300));
  model::MapNode map;
  map.id = "map";
  map.asset_id = "coast";
  map.layout = "spread";
  map.caption = "The coast from Brandt to the lighthouse";
  model::Paragraph after;
  after.id = "after";
  after.runs.emplace_back();
  after.runs.back().text = "Morning came over the water.";
  for (auto& section : book.sections) {
    if (auto* chapter = std::get_if<model::Chapter>(&section)) {
      chapter->nodes.insert(chapter->nodes.begin(), {model::ContentNode{map}, model::ContentNode{after}});
    }
  }
  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "plates.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  auto page_text = [&](int page) {
    return run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() + "' -");
  };

  // The pages pdfimages lists a part of the map on (each half is 300 pixels high; the copyright
  // page's code is smaller).
  std::vector<int> pages;
  const std::string list = run("pdfimages -list '" + pdf.string() + "'");
  const std::regex row(R"(^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+300\s)");
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) pages.push_back(std::stoi(m[1]));
  }
  ASSERT_EQ(pages.size(), 2u) << list;
  EXPECT_EQ(pages[0] % 2, 0) << "the spread starts on a left-hand page";
  EXPECT_EQ(pages[1], pages[0] + 1);

  const std::string left = page_text(pages[0]), right = page_text(pages[1]);
  EXPECT_EQ(left.find_first_not_of(" \n\f"), std::string::npos) << "no folio or running head: " << left;
  EXPECT_NE(right.find("The coast from Brandt"), std::string::npos) << right;
  EXPECT_EQ(right.find("came over the water"), std::string::npos);
  EXPECT_NE(page_text(pages[1] + 1).find("came over the water."), std::string::npos);
  EXPECT_EQ(run("qpdf --check '" + pdf.string() + "' >/dev/null && echo ok"), "ok\n");
  fs::remove_all(root);
}

// A plate whose back is kept empty ends its chapter: the next chapter opens on the page after
// that back, not on it, and carries its folio there.
TEST(MapPlates, AnEmptyPlateBackIsNeverTheNextChaptersOpening) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-plate-back-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(3, 450);  // parts before chapters 1 and 2; chapter 3 follows 2
  test_support::add_png_asset(book, root / "book", "coast", test_support::banded_png(300, 400));
  model::MapNode map;
  map.id = "map";
  map.asset_id = "coast";
  map.blank_reverse = true;
  for (auto& section : book.sections) {
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->id == "chapter-2") {
      chapter->nodes.emplace_back(map);
    }
  }
  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "plate-back.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  auto page_text = [&](std::uint32_t page) {
    return run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() +
               "' -");
  };
  const std::string list = run("pdfimages -list '" + pdf.string() + "'");
  const std::regex row(R"(^\s*(\d+)\s+\d+\s+image\s+300\s+400\s)");
  std::uint32_t plate = 0;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) plate = static_cast<std::uint32_t>(std::stoul(m[1]));
  }
  ASSERT_GT(plate, 0u) << list;
  const auto opening = exported->facts.chapter_ranges.at("chapter/chapter-3").first;
  EXPECT_EQ(opening, plate + 2) << "the plate's back stays empty";
  const std::string back = page_text(plate + 1);
  EXPECT_EQ(back.find_first_not_of(" \n\f"), std::string::npos) << back;
  const auto& record = exported->pages[opening - 1];
  EXPECT_FALSE(record.blank);
  ASSERT_FALSE(record.label.empty());
  EXPECT_NE(page_text(opening).find("\n" + record.label + "\n"), std::string::npos) << page_text(opening);
  fs::remove_all(root);
}

// A plate met on a fresh page takes that page, a page coloured by the design included: no
// empty page is left before it.
TEST(MapPlates, APlateOnAFreshColouredPageTakesThatPage) {
  const std::string tag = "plate-fresh";
  model::MapNode map;
  map.id = "map";
  map.asset_id = "coast";
  map.caption = "Platecaption under the coast";
  model::SceneBreak page_break;
  page_break.id = "turn";
  page_break.style_variant = "page";
  // (The chapter's first paragraph opens with a drop capital; the one after it is found by its word.)
  const std::vector<model::ContentNode> nodes{
      test_support::paragraph("opening", "Opening words of the chapter."),
      test_support::paragraph("before", "Beforeplate words."), page_break, map,
      test_support::paragraph("after", "Afterplate words.")};
  for (const bool coloured : {false, true}) {
    test_support::PrintedBlocks printed(tag + (coloured ? "-c" : "-w"), nodes, [&](model::Book& book) {
      test_support::add_png_asset(
          book,
          fs::temp_directory_path() /
              (std::string("sorvel-") + tag + (coloured ? "-c" : "-w") + "-" + std::to_string(::getpid())) /
              "book",
          "coast", test_support::banded_png(300, 200));
      if (!coloured) return;
      auto& decoration = book.style_profiles.front().page_decoration.emplace();
      decoration.background_scope = "book";
      decoration.background_color = "#203040";  // dark: the page opens with a light ink
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int before = printed.page_with("Beforeplate");
    ASSERT_GT(before, 0);
    EXPECT_EQ(printed.page_with("Platecaption"), before + 1) << (coloured ? "coloured" : "white");
    EXPECT_EQ(printed.page_with("Afterplate"), before + 2) << (coloured ? "coloured" : "white");
  }
}

// A page started only to bring a plate to the side it asks for is left as bare as the plate's
// own: no folio, no running head.
TEST(MapPlates, APageLeftToBringAPlateToItsSideCarriesNothing) {
  int fillers = 0;
  for (const char* side : {"recto", "verso"}) {
    const std::string tag = std::string("plate-side-") + side;
    model::MapNode map;
    map.id = "map";
    map.asset_id = "coast";
    map.begin_on = side;
    map.caption = "Sidecaption under the coast";
    const std::vector<model::ContentNode> nodes{test_support::paragraph("opening", "Opening words."),
                                                test_support::paragraph("before", "Beforeplate words."), map,
                                                test_support::paragraph("after", "Afterplate words.")};
    test_support::PrintedBlocks printed(tag, nodes, [&](model::Book& book) {
      book.export_settings.print.include_running_headers = true;
      test_support::add_png_asset(
          book, fs::temp_directory_path() / ("sorvel-" + tag + "-" + std::to_string(::getpid())) / "book", "coast",
          test_support::banded_png(300, 200));
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int before = printed.page_with("Beforeplate"), plate = printed.page_with("Sidecaption");
    ASSERT_GT(before, 0);
    ASSERT_GT(plate, before) << side;
    EXPECT_EQ(plate % 2, std::string(side) == "recto" ? 1 : 0) << side;
    if (plate != before + 2) continue;
    ++fillers;
    const std::string p = std::to_string(before + 1);
    const std::string text =
        run("pdftotext -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -");
    EXPECT_EQ(text.find_first_not_of(" \n\f"), std::string::npos) << side << " page " << p << ": " << text;
  }
  EXPECT_EQ(fillers, 1) << "one of the two sides needs a page of its own";
}

// A picture's transparent parts show the plate's own background, read as the box's fill reads
// it: blanks around the colour's text change neither.
TEST(MapPlates, TransparencyShowsThePlatesBackground) {
  const std::string tag = "plate-ground";
  model::MapNode map;
  map.id = "map";
  map.asset_id = "clear";
  map.background_color = " #ffee00";
  const std::vector<model::ContentNode> nodes{test_support::paragraph("opening", "Opening words."),
                                              test_support::paragraph("before", "Beforeplate words."), map,
                                              test_support::paragraph("after", "Afterplate words.")};
  test_support::PrintedBlocks printed(tag, nodes, [&](model::Book& book) {
    const std::uint32_t side = 300;
    test_support::add_png_asset(
        book, fs::temp_directory_path() / ("sorvel-" + tag + "-" + std::to_string(::getpid())) / "book", "clear",
        *domain::encode_png(
            domain::RgbaPicture{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4, 0)}));
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  ASSERT_GT(printed.page_with("Beforeplate"), 0);
  const int plate = printed.page_with("Beforeplate") + 1;
  const auto page = test_support::rendered_page(printed.pdf.string(), plate, 36);
  ASSERT_GT(page.width, 0u);
  // The middle of the page lies inside the picture, which is clear all over.
  const auto* centre = page.at(page.width / 2, page.height / 2);
  EXPECT_NEAR(centre[0], 0xff, 3);
  EXPECT_NEAR(centre[1], 0xee, 3);
  EXPECT_NEAR(centre[2], 0x00, 3);
}

// The block after a plate opens a page of its own before anything of it is set, so that its own
// space before stands at the top of that page; the page shows its folio again.
TEST(MapPlates, TheBlockAfterAPlateStartsItsPageBeforeItsSpaceBefore) {
  const std::string tag = "plate-space";
  std::map<float, test_support::WordBox> seen;
  for (const float space : {0.0f, 4.0f}) {
    const std::string own = tag + (space > 0 ? "-4" : "-0");
    model::MapNode map;
    map.id = "map";
    map.asset_id = "coast";
    auto after = test_support::paragraph("after", "Afterplate words.");
    if (space > 0) std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(after)).space_before_em = space;
    const std::vector<model::ContentNode> nodes{test_support::paragraph("opening", "Opening words of the chapter."),
                                                map, after};
    test_support::PrintedBlocks printed(own, nodes, [&](model::Book& book) {
      test_support::add_png_asset(
          book, fs::temp_directory_path() / ("sorvel-" + own + "-" + std::to_string(::getpid())) / "book", "coast",
          test_support::banded_png(300, 200));
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Afterplate");
    ASSERT_GT(page, 0);
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    ASSERT_TRUE(boxes.count("Afterplate"));
    seen[space] = boxes.at("Afterplate");
    const auto& record = printed.exported->pages[static_cast<std::size_t>(page) - 1];
    ASSERT_FALSE(record.label.empty());
    EXPECT_TRUE(boxes.count(record.label)) << "the page after the plate shows its folio";
  }
  // Four lines of the 10-point body lower (in points from the top).
  EXPECT_GT(seen[4.0f].y_min - seen[0.0f].y_min, 3.0 * 10.0);
}

}  // namespace
}  // namespace sorvel::print
