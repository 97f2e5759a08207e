// A drawing's size, placed size and pixels come from one reading of it by the renderer per print:
// a large drawing once held a print for half a minute, read some five times over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

// Counts how often the SVG renderer reads a drawing during a whole PDF export. Each test writes
// its drawings into a scratch directory named after the process, registers them as assets of a
// small generated novel, places them in its chapters and runs the export. The renderer's load
// counter is read just before and just after, and the difference must equal the number of distinct
// drawings, however many placings there are. The first test takes one drawing through three kinds
// of placing in separate prints; the second mixes six drawings and the same three kinds in one
// print.
struct Placing {
  const char* name;
  std::function<void(model::Chapter&)> place;
};

TEST(DrawingPreparation, APrintReadsEachDrawingOnceWhereverItIsPlaced) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-drawing-once-" + std::to_string(::getpid()));
  const std::vector<Placing> placings{
      {"plate",
       [](model::Chapter& chapter) {
         model::MapNode map;
         map.id = "map";
         map.asset_id = "drawing";
         map.caption = "The coast";
         chapter.nodes.insert(chapter.nodes.begin(), model::ContentNode{map});
       }},
      {"figure",
       [](model::Chapter& chapter) {
         model::ImageNode image;
         image.id = "figure";
         image.asset_id = "drawing";
         chapter.nodes.insert(chapter.nodes.begin(), model::ContentNode{image});
       }},
      {"opener", [](model::Chapter& chapter) { chapter.header_image_asset_id = std::string("drawing"); }},
  };
  // Raised by 40 before it is written, so the three rows draw in greens 40, 80 and 120 and no two
  // files hold the same bytes.
  int shade = 0;
  for (const auto& placing : placings) {
    SCOPED_TRACE(placing.name);
    fs::remove_all(root);
    fs::create_directories(root / "book" / "assets");
    // A colour of its own, so that no picture converted by an earlier row is taken instead.
    std::ofstream(root / "book" / "assets" / "drawing.svg", std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60mm\" height=\"40mm\" viewBox=\"0 0 60 40\">"
           "<rect width=\"60\" height=\"40\" fill=\"rgb(200,"
        << (shade += 40) << ",30)\"/></svg>";
    auto book = test_support::short_novel(1, 150);
    model::ImageAsset asset;
    asset.id = "drawing";
    asset.filename = "drawing.svg";
    asset.mime_type = "image/svg+xml";
    book.assets.push_back(asset);
    for (auto& section : book.sections)
      if (auto* chapter = std::get_if<model::Chapter>(&section)) placing.place(*chapter);

    // The counter runs on from row to row, so a row is judged by the difference and not by the
    // value.
    const std::uint64_t before = domain::svg_renderer_loads();
    auto exported = run_pdf_export({book, root / "book"});
    const std::uint64_t loads = domain::svg_renderer_loads() - before;
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(loads, 1u);
    const fs::path pdf = root / "book.pdf";
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    // One load would also be counted for a drawing that was read and then left out, so the PDF
    // must list at least one image as well.
    EXPECT_NE(test_support::run("pdfimages -list '" + pdf.string() + "' | tail -n +3"), "")
        << "the drawing prints";
  }
  fs::remove_all(root);
}

// More drawings than a few, each placed in every way on chapter after chapter: each is still read
// once, however many others are asked for between two of its placings.
TEST(DrawingPreparation, ABookOfSeveralDrawingsReadsEachOnce) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-drawings-once-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  constexpr int kDrawings = 6;
  auto book = test_support::short_novel(12, 300);
  // Wraps round the six drawings, so any sum of counters names one of them: id(11 + 5) is 16 % 6,
  // "d4".
  const auto id = [](int d) { return "d" + std::to_string(d % kDrawings); };
  for (int d = 0; d < kDrawings; ++d) {
    std::ofstream(root / "book" / "assets" / (id(d) + ".svg"), std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60mm\" height=\"40mm\" viewBox=\"0 0 60 40\">"
           "<rect width=\"60\" height=\"40\" fill=\"rgb(30,"
        << 40 * d << ",200)\"/></svg>";
    model::ImageAsset asset;
    asset.id = id(d);
    asset.filename = id(d) + ".svg";
    asset.mime_type = "image/svg+xml";
    book.assets.push_back(asset);
  }
  int c = 0;
  for (auto& section : book.sections) {
    auto* chapter = std::get_if<model::Chapter>(&section);
    if (!chapter) continue;
    // The opener moves on by one drawing with each chapter, and the figures below start from it,
    // so the order in which the drawings are asked for differs between neighbouring chapters.
    chapter->header_image_asset_id = id(c);
    for (int j = 0; j < kDrawings; ++j) {
      model::ImageNode image;
      image.id = "figure" + std::to_string(j);
      image.asset_id = id(c + j);
      // Inserted at the front, so the figures stand in the reverse order of the loop, with the map
      // put before them all. Each chapter thus places all six drawings as figures and two of them
      // once more.
      chapter->nodes.insert(chapter->nodes.begin(), model::ContentNode{image});
    }
    model::MapNode map;
    map.id = "map";
    map.asset_id = id(c + 1);
    chapter->nodes.insert(chapter->nodes.begin(), model::ContentNode{map});
    ++c;
  }

  const std::uint64_t before = domain::svg_renderer_loads();
  auto exported = run_pdf_export({book, root / "book"});
  const std::uint64_t loads = domain::svg_renderer_loads() - before;
  ASSERT_TRUE(exported) << exported.error();
  // Six loads for eight placings in each chapter: a drawing dropped between two placings and read
  // again would raise the count.
  EXPECT_EQ(loads, std::uint64_t{kDrawings});
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
