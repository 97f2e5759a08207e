// Cover-wrap geometry for both printers, papers and bindings, and the refusal of page
// geometry that cannot hold a page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/domain/layout/cover/cover_wrap.hpp"
#include "src/domain/layout/page/page_geometry.hpp"

namespace sorvel::domain {
namespace {

model::Book book(const char* channel, const char* paper, const char* binding = "paperback") {
  model::Book b;
  auto& print = b.export_settings.print;
  print.channel = channel;
  print.paper = paper;
  print.binding = binding;
  print.page_settings.trim_width_in = 6;
  print.page_settings.trim_height_in = 9;
  b.metadata.title = "  The Long Road ";
  b.metadata.author_name = "Ana Pop";
  return b;
}

TEST(CoverWrap, SpineWidthsByPrinterAndPaper) {
  EXPECT_NEAR(cover_spine_width_in(201, paper_code_from_word("white"), false), 0.454904, 1e-12);
  EXPECT_NEAR(cover_spine_width_in(426, paper_code_from_word("cream"), true), 1.0, 1e-12);
  EXPECT_EQ(cover_spine_width_in(300, paper_code_from_word("groundwood"), true), 0);
  EXPECT_EQ(paper_code_from_word(std::nullopt), 0);
  EXPECT_EQ(paper_code_from_word("ivory"), 0);
  EXPECT_EQ(paper_code_from_word("premium_color"), 3);
  // Groundwood is not printed by IngramSpark: its spine is 0 and the sheet is still laid out (the
  // paper rule refuses the export, not the geometry).
  const auto groundwood = cover_wrap_dimensions(book("ingram", "groundwood"), 300);
  EXPECT_EQ(groundwood.spine.width, 0);
  for (const char* word : {"ingram", "ingramspark"})
    EXPECT_TRUE(cover_wrap_dimensions(book(word, "white"), 300).ingramspark);
  for (const char* word : {"IngramSpark", "kdp"})
    EXPECT_FALSE(cover_wrap_dimensions(book(word, "white"), 300).ingramspark);
}

TEST(CoverWrap, SpineTextStartsWhereTheSpineIsWideEnough) {
  // KDP white: the page rule holds from 79 pages (counted 80), the width only from 101.
  EXPECT_FALSE(cover_wrap_dimensions(book("kdp", "white"), 79).spine_text);
  EXPECT_FALSE(cover_wrap_dimensions(book("kdp", "white"), 100).spine_text);
  auto wide = cover_wrap_dimensions(book("kdp", "white"), 101);
  ASSERT_TRUE(wide.spine_text);
  EXPECT_EQ(*wide.spine_text, std::make_pair(std::string("The Long Road"), std::string("Ana Pop")));
  auto nameless = book("kdp", "white");
  nameless.metadata.title = " ";
  nameless.metadata.author_name = "";
  EXPECT_FALSE(cover_wrap_dimensions(nameless, 400).spine_text);
}

TEST(CoverWrap, RectanglesOfThePaperbackAndTheHardback) {
  const CoverWrapLayout paperback = cover_wrap_dimensions(book("kdp", "white"), 201);
  const auto& g = paperback.geometry;
  double L = g.outer_allowance_in + g.panel_width_in;
  EXPECT_EQ(paperback.spine, (Rect{L, 0, g.spine_span_in, g.height_in}));
  EXPECT_EQ(paperback.front_side, (Rect{L + g.spine_span_in, 0, L, g.height_in}));
  EXPECT_EQ(paperback.spine_text_box.width, g.spine_span_in);  // the whole spine
  EXPECT_NEAR(paperback.barcode_box.x, L - 0.25 - 2.0, 1e-12);
  EXPECT_NEAR(paperback.barcode_box.y, g.outer_allowance_in + 0.25, 1e-12);
  EXPECT_NEAR(paperback.front_side.x + paperback.front_side.width, g.width_in, 1e-9);

  auto hardback = cover_wrap_dimensions(book("ingramspark", "white", "hardback"), 444);
  ASSERT_TRUE(hardback.hardback);
  EXPECT_NEAR(hardback.spine_text_box.width, hardback.geometry.spine_span_in - 2 * 0.25, 1e-12);
  EXPECT_NEAR(hardback.spine_text_box.x, hardback.spine.x + 0.25, 1e-12);
}

TEST(CoverWrap, CoverAssetsAndSpineFill) {
  auto b = book("kdp", "white");
  b.assets.resize(2);
  b.assets[0].id = "front";
  b.assets[1].id = "spine";
  b.metadata.cover_image_asset_id = "front";
  b.metadata.back_cover_image_asset_id = "gone";
  b.metadata.spine_image_asset_id = "missing";
  b.metadata.spine_color = "#336699";
  auto layout = cover_wrap_dimensions(b, 300);
  EXPECT_EQ(layout.front_cover_asset_id, "front");
  EXPECT_FALSE(layout.back_cover_asset_id);
  EXPECT_EQ(layout.spine_fill, SpineFill::colour);  // artwork that names no asset does not count
  EXPECT_TRUE(layout.spine_text);
  b.metadata.spine_image_asset_id = "spine";
  layout = cover_wrap_dimensions(b, 300);
  EXPECT_EQ(layout.spine_fill, SpineFill::artwork);
  EXPECT_FALSE(layout.spine_text);
}

TEST(PageGeometry, RefusesPagesThatCannotHoldText) {
  model::PageSettings page{6, 9, 0.75f, 0.75f, 0.875f, 0.625f};
  auto good = page_geometry_from_settings(page, model::BleedSettings{true, 3.175f});
  ASSERT_TRUE(good);
  EXPECT_NEAR(good->text_width_mm(), 4.5 * 25.4, 1e-3);
  EXPECT_FLOAT_EQ(good->bleed_mm, 3.175f);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    model::PageSettings page;
    std::optional<model::BleedSettings> bleed;
    std::string message;
  };
  const std::string trim =
      "The trim size must be a positive number of inches in both directions to set the pages.";
  const std::string margins =
      "The page margins must be zero or a positive number of inches to set the pages.";
  for (const auto& c : std::vector<Case>{
           {{0, 9, 0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt, trim},
           {{6, -9, 0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt, trim},
           {{nan, 9, 0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt, trim},
           {{6, inf, 0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt, trim},
           {{6, 9, -0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt, margins},
           {{6, 9, 0.5f, nan, 0.5f, 0.5f}, std::nullopt, margins},
           {{6, 9, 0.5f, 0.5f, 3, 3},
            std::nullopt,
            "The page margins leave no room for text: make them smaller than the trim size."},
           {{6, 9, 0.5f, 0.5f, 0.5f, 0.5f},
            model::BleedSettings{true, -1},
            "The bleed must be zero or a positive number of millimetres to set the pages."},
       }) {
    auto result = page_geometry_from_settings(c.page, c.bleed);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
  // A disabled bleed is not read.
  EXPECT_TRUE(page_geometry_from_settings(page, model::BleedSettings{false, nan}));
}

}  // namespace
}  // namespace sorvel::domain
