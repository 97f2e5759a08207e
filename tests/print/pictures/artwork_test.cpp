// Print artwork: where a layer lands on a page (boxes, borders, the halves of a spread, the
// overlay), the raster's resolution and colour adjustments, and its bounded caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include "src/domain/layout/pictures/raster/lanczos.hpp"

#include <cmath>
#include <filesystem>

#include "src/export/print/artwork/artwork_raster.hpp"
#include "src/export/print/pictures/picture_source.hpp"
#include "tests/print/book_fixtures.hpp"

namespace sorvel::print {
namespace {

namespace pw = sorvel::pdfwriter;

// 100 × 150 mm as drawn with 3 mm bleed; margins 15 inside, 18 outside, 20 top and bottom.
constexpr ArtworkPageGeometry kPage{100, 150, 3, 15, 18, 20, 20};

model::PrintArtworkLayer layer(std::string type = "background") {
  model::PrintArtworkLayer l;
  l.id = "l";
  l.layer_type = std::move(type);
  l.scope.mode = "entire-print-edition";
  return l;
}

// A 200 × 100 pixel picture for every asset.
ArtworkImageLoader wide_picture() {
  auto image = std::make_shared<const pw::RgbaImage>(pw::RgbaImage{200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255)});
  return [image](const std::string&, int, bool, bool) { return image; };
}

TEST(ArtworkPlacement, BoxesBordersAndTheHalvesOfASpread) {
  auto picture = layer();
  picture.image_asset_id = "p";
  picture.fit = "contain";
  // Contained into the bleed box of a page with bleed, it covers the page instead.
  auto placed = place_artwork_layer_on(kPage, true, SpreadSide::single, picture, wide_picture());
  ASSERT_TRUE(placed);
  ASSERT_EQ(placed->pieces.size(), 1u);
  EXPECT_EQ(placed->pieces[0].target, (ArtworkRect{0, 0, 100, 150}));
  EXPECT_NEAR(placed->pieces[0].source.width, 100.0 / 300.0, 1e-9);  // 300 mm wide, 100 shown
  // Into the trim box it stays contained (letterboxed), on a verso the trim starts past the bleed.
  picture.anchor = "trim-box";
  placed = place_artwork_layer_on(kPage, false, SpreadSide::single, picture, wide_picture());
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->pieces[0].target, (ArtworkRect{3, 3 + (144 - 48.5) / 2, 97, 48.5}));

  // A border on the outer edge: the right of a recto, the left of a verso.
  auto border = layer("border");
  border.image_asset_id = "p";
  border.border_preset = "outer-edge";
  border.border_size = 0.1;  // 10 mm of the page's shorter side
  EXPECT_EQ(place_artwork_layer_on(kPage, true, SpreadSide::single, border, wide_picture())->overlay_rects,
            (std::vector<ArtworkRect>{{90, 0, 10, 150}}));
  EXPECT_EQ(place_artwork_layer_on(kPage, false, SpreadSide::single, border, wide_picture())->overlay_rects,
            (std::vector<ArtworkRect>{{0, 0, 10, 150}}));

  // A facing-spread layer is not drawn on a single page; on a spread its halves meet at the gutter.
  auto spread = layer();
  spread.image_asset_id = "p";
  spread.layout_type = "facing-spread";
  EXPECT_FALSE(place_artwork_layer_on(kPage, true, SpreadSide::single, spread, wide_picture()));
  auto left = place_artwork_layer_on(kPage, false, SpreadSide::left, spread, wide_picture());
  auto right = place_artwork_layer_on(kPage, true, SpreadSide::right, spread, wide_picture());
  ASSERT_TRUE(left && right);
  const auto& l = left->pieces.at(0);
  const auto& r = right->pieces.at(0);
  EXPECT_DOUBLE_EQ(l.target.x + l.target.width, 100);
  EXPECT_DOUBLE_EQ(r.target.x, 0);
  EXPECT_DOUBLE_EQ(l.source.x + l.source.width, r.source.x) << "the right half goes on where the left stops";
}

TEST(ArtworkPlacement, AnOverlayIsPlacedWithoutAPictureButAPictureLessLayerIsNot) {
  auto wash = layer("overlay");
  EXPECT_FALSE(place_artwork_layer_on(kPage, true, SpreadSide::single, wash, wide_picture()));
  wash.overlay = model::PrintArtworkOverlay{"#abc", 0.5, "top", std::nullopt};
  wash.opacity = 0.5;
  auto placed = place_artwork_layer_on(kPage, true, SpreadSide::single, wash, wide_picture());
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->pieces.empty());
  EXPECT_EQ(placed->overlay_kind, std::optional<std::uint8_t>(1));  // "top"
  EXPECT_EQ(placed->overlay_rects, (std::vector<ArtworkRect>{{0, 0, 100, 150}}));
  EXPECT_EQ(placed->overlay_reference, (ArtworkRect{0, 0, 100, 150}));
  EXPECT_EQ(placed->overlay_colour[0], 0xaa);
  EXPECT_EQ(placed->overlay_colour[2], 0xcc);
  EXPECT_DOUBLE_EQ(placed->overlay_alpha, 0.25);
  EXPECT_EQ(placed->overlay_feather, 0);
  // Without a text-safe frame the wash keeps the margin box clear (a recto: inside margin left).
  EXPECT_EQ(placed->inner_area, (ArtworkRect{15, 20, 100 - 15 - 18, 150 - 40}));

  // The feather is held to 0..1, an unknown fade is kind 0, and a text-safe frame is measured in
  // fractions of the trim from the trim's corner (past the bleed on a verso).
  wash.overlay = model::PrintArtworkOverlay{"#abc", 0.5, "sideways", 3.0};
  wash.text_safe_frame = model::PrintArtworkRect{0.1, 0.25, 0.5, 0.5};
  placed = place_artwork_layer_on(kPage, false, SpreadSide::single, wash, wide_picture());
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->overlay_kind, std::optional<std::uint8_t>(0));
  EXPECT_EQ(placed->overlay_feather, 1);
  EXPECT_DOUBLE_EQ(placed->inner_area.x, 3 + 0.1 * 97);
  EXPECT_DOUBLE_EQ(placed->inner_area.y, 3 + 0.25 * 144);
  EXPECT_DOUBLE_EQ(placed->inner_area.width, 0.5 * 97);
  EXPECT_DOUBLE_EQ(placed->inner_area.height, 0.5 * 144);

  wash.overlay->colour = "#ggg";
  EXPECT_FALSE(place_artwork_layer_on(kPage, true, SpreadSide::single, wash, wide_picture()));
}

TEST(ArtworkRaster, ResolutionFollowsThePictureWithinItsLimits) {
  ArtworkPlacement sharp;
  sharp.image = std::make_shared<const pw::RgbaImage>(pw::RgbaImage{3000, 10, {}});
  sharp.pieces = {{{0, 0, 1, 1}, {0, 0, 100, 100}}};  // 762 dpi asked
  EXPECT_DOUBLE_EQ(artwork_raster_dpi({sharp}, {0, 0, 210, 297}), 300);
  ArtworkPlacement plain;
  EXPECT_DOUBLE_EQ(artwork_raster_dpi({plain}, {0, 0, 100, 100}), 96);
  const double dpi = artwork_raster_dpi({sharp}, {0, 0, 900, 900});
  EXPECT_NEAR(std::pow(900 / 25.4 * dpi, 2), 40'000'000, 1);
}

TEST(ArtworkRaster, AdjustmentsAndBlur) {
  std::vector<std::uint8_t> pixel{10, 200, 90, 77};
  adjust_artwork_pixels(pixel, 0, -1, 0);  // no contrast: every channel at the middle
  EXPECT_EQ(pixel, (std::vector<std::uint8_t>{128, 128, 128, 77}));
  pixel = {10, 200, 90, 255};
  adjust_artwork_pixels(pixel, 0, 0, -1);  // no saturation: grey of the same lightness
  EXPECT_EQ(pixel[0], pixel[1]);
  EXPECT_EQ(pixel[1], pixel[2]);

  // A sharp black-white edge: a blur below half a pixel leaves it; a large one softens it.
  pw::RgbaImage edge{40, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 4; ++c) edge.rgba.push_back(c == 3 || x >= 20 ? 255 : 0);
  auto kept = edge;
  blur_artwork_pixels(kept, 0.4);
  EXPECT_EQ(kept.rgba, edge.rgba);
  auto soft = edge;
  blur_artwork_pixels(soft, 20);
  EXPECT_EQ(soft.width, 40u);
  EXPECT_GT(soft.rgba[19 * 4], 60);
  EXPECT_LT(soft.rgba[20 * 4], 200);

  // A wide blur (sigma 50: above 8) works on a copy shrunk seven times with the triangle filter,
  // blurred with sigma 50/7, and enlarged back with the triangle filter.
  pw::RgbaImage step{210, 3, {}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 210; ++x)
      for (int c = 0; c < 4; ++c) step.rgba.push_back(c == 3 ? 255 : x >= 105 ? 192 : 64);
  const domain::RgbaPicture small = domain::resize_triangle({210, 3, step.rgba}, 30, 1);
  pw::RgbaImage small_blurred{small.width, small.height, small.pixels};
  blur_artwork_pixels(small_blurred, 50.0 / 7);
  const domain::RgbaPicture expected =
      domain::resize_triangle({small_blurred.width, small_blurred.height, small_blurred.rgba}, 210, 3);
  blur_artwork_pixels(step, 50);
  EXPECT_EQ(step.rgba, expected.pixels);
}

TEST(ArtworkRaster, RastersAreSharedPerPageKindAndTheCacheStaysSmall) {
  PictureSource pictures(std::filesystem::temp_directory_path(), {});
  auto wash = layer("overlay");
  wash.overlay = model::PrintArtworkOverlay{"#000000", 1.0, "bottom", 1.0};
  auto chapter_only = wash;
  chapter_only.id = "c";
  chapter_only.scope.mode = "chapter-opening";
  ArtworkCache cache;
  ArtworkRenderer renderer({wash, chapter_only}, pictures, kPage, cache);
  domain::ArtworkPageRole page;
  page.right_page = true;
  auto first = renderer.render_artwork_raster(page, SpreadSide::single, {255, 255, 255});
  ASSERT_TRUE(first);
  EXPECT_EQ(renderer.render_artwork_raster(page, SpreadSide::single, {255, 255, 255}), first);
  // 96 dpi over the page; the wash is black at the foot and clear at the head.
  EXPECT_EQ(first->pixels.width, static_cast<std::uint32_t>(std::lround(100 / 25.4 * 96)));
  EXPECT_EQ(first->pixels.rgb.front(), 255);
  EXPECT_EQ(first->pixels.rgb.back(), 0);
  page.blank_page = true;
  EXPECT_FALSE(renderer.render_artwork_raster(page, SpreadSide::single, {255, 255, 255})) << "blank pages keep no artwork unless asked";
  page.blank_page = false;
  for (std::uint8_t paper = 0; paper < 10; ++paper) renderer.render_artwork_raster(page, SpreadSide::single, {paper, paper, paper});
  EXPECT_LE(renderer.cached_rasters(), ArtworkRenderer::kRastersKept);
}

// The driver's cache outlives a pass: the next pass draws the pictures the first one read, turned
// as it turned them, without reading the file again; a pass with a cache of its own reads it.
TEST(ArtworkRaster, TheDriversCacheKeepsThePicturesForTheNextPass) {
  const auto project =
      std::filesystem::temp_directory_path() / ("sorvel-artwork-cache-" + std::to_string(::getpid()));
  std::filesystem::remove_all(project);
  std::filesystem::create_directories(project / "assets");
  model::Book book;
  test_support::add_png_asset(book, project, "art", test_support::banded_png(8, 4));
  ArtworkCache cache;
  std::shared_ptr<const pw::RgbaImage> read;
  {
    PictureSource pictures(project, book.assets);
    ArtworkRenderer first_pass({}, pictures, kPage, cache);
    read = first_pass.load_artwork_image("art", 1, false, false);
  }
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 4u) << "a quarter turn";
  std::filesystem::remove_all(project);
  PictureSource pictures(project, book.assets);
  ArtworkRenderer second_pass({}, pictures, kPage, cache);
  EXPECT_EQ(second_pass.load_artwork_image("art", 1, false, false), read);
  ArtworkCache own;
  ArtworkRenderer alone({}, pictures, kPage, own);
  EXPECT_FALSE(alone.load_artwork_image("art", 1, false, false));
}

// The spread mode is the caller's and part of the raster's key: a facing-spread layer shows
// nothing on a single page and its own half on each page of a spread.
TEST(ArtworkRaster, TheSpreadModeChoosesTheHalfAndKeysTheRaster) {
  PictureSource pictures(std::filesystem::temp_directory_path(), {});
  auto fade = layer("overlay");
  fade.layout_type = "facing-spread";
  fade.overlay = model::PrintArtworkOverlay{"#000000", 1.0, "bottom", 1.0};
  ArtworkCache cache;
  ArtworkRenderer renderer({fade}, pictures, kPage, cache);
  domain::ArtworkPageRole page;
  page.right_page = true;
  EXPECT_FALSE(renderer.render_artwork_raster(page, SpreadSide::single, {255, 255, 255}));
  const auto left = renderer.render_artwork_raster(page, SpreadSide::left, {255, 255, 255});
  const auto right = renderer.render_artwork_raster(page, SpreadSide::right, {255, 255, 255});
  ASSERT_TRUE(left);
  ASSERT_TRUE(right);
  EXPECT_NE(left, right);
  EXPECT_EQ(renderer.render_artwork_raster(page, SpreadSide::left, {255, 255, 255}), left);
  EXPECT_EQ(renderer.render_artwork_raster(page, SpreadSide::right, {255, 255, 255}), right);
}

// The wash is painted over each rectangle the layer covers (a border's strips, not what lies
// between them) and fades over the layer's own box: a spread's fade runs across both pages.
TEST(ArtworkRaster, TheWashCoversTheLayersRectanglesAndFadesOverItsBox) {
  PictureSource pictures(std::filesystem::temp_directory_path(), {});
  const std::array<std::uint8_t, 3> white{255, 255, 255};
  domain::ArtworkPageRole page;
  page.right_page = true;
  const auto pixel = [](const ArtworkRaster& r, std::uint32_t x, std::uint32_t y) {
    return r.pixels.rgb[(std::size_t{y} * r.pixels.width + x) * 3];
  };

  auto strips = layer("border");
  strips.border_preset = "top-and-bottom";
  strips.border_size = 0.1;  // 10 mm strips at the head and the foot
  strips.overlay = model::PrintArtworkOverlay{"#000000", 1.0, std::nullopt, std::nullopt};
  ArtworkCache cache;
  ArtworkRenderer bordered({strips}, pictures, kPage, cache);
  const auto framed = bordered.render_artwork_raster(page, SpreadSide::single, white);
  ASSERT_TRUE(framed);
  const std::uint32_t w = framed->pixels.width, h = framed->pixels.height;
  EXPECT_EQ(pixel(*framed, w / 2, 0), 0) << "the head strip";
  EXPECT_EQ(pixel(*framed, w / 2, h - 1), 0) << "the foot strip";
  EXPECT_EQ(pixel(*framed, w / 2, h / 2), 255) << "between the strips the paper shows";

  // "edges" over the whole spread: clear at the gutter, where the spread's centre is, and full at
  // the outer edge of each page.
  auto spread = layer("overlay");
  spread.layout_type = "facing-spread";
  spread.overlay = model::PrintArtworkOverlay{"#000000", 1.0, "edges", 1.0};
  ArtworkCache spread_cache;
  ArtworkRenderer renderer({spread}, pictures, kPage, spread_cache);
  const auto left = renderer.render_artwork_raster(page, SpreadSide::left, white);
  ASSERT_TRUE(left);
  const std::uint32_t mid = left->pixels.height / 2;
  EXPECT_GE(pixel(*left, left->pixels.width - 1, mid), 250) << "the gutter";
  EXPECT_LE(pixel(*left, 0, mid), 5) << "the outer edge";

  // A facing-spread layer counts for the spread only with a readable picture or a colour that
  // is not blank.
  EXPECT_TRUE(renderer.has_spread_art(page));
  spread.overlay->colour = "  ";
  ArtworkCache blank_cache;
  EXPECT_FALSE(ArtworkRenderer({spread}, pictures, kPage, blank_cache).has_spread_art(page));
}

}  // namespace
}  // namespace sorvel::print
