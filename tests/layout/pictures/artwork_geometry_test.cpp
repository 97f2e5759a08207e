/*
 * Places artwork on a printed page with numbers small enough to check by hand: the fit of a
 * picture in its box, the fit a layer gets with or without bleed, the split of a wide picture over
 * two pages, and the bands of a border. The tests share no state and need no order. picture_in_box
 * fills an ArtworkPlacement, which goes either to fit_artwork_rect for its rectangle or, with the
 * page size, to visible_artwork_parts to be cut at the page edges.
 */
#include <gtest/gtest.h>

#include "src/domain/layout/page/artwork_geometry.hpp"

namespace sorvel::domain {
namespace {

// Leaves position, scale and turn at their defaults; a test that needs them sets them on the
// result.
ArtworkPlacement picture_in_box(double w, double h, ArtworkRect box, ArtworkFit fit) {
  ArtworkPlacement p;
  p.box = box;
  p.picture_width = w;
  p.picture_height = h;
  p.fit = fit;
  return p;
}

TEST(ArtworkGeometry, FitModesAndPositions) {
  const ArtworkRect box{10, 20, 50, 50};
  struct Case {
    ArtworkFit fit;
    std::optional<double> position_x, scale;
    bool quarter_turn;
    ArtworkRect expected;
  };
  for (const Case& c : {
           // Cover takes the larger ratio, max(50 / 100, 50 / 50) = 1, so the picture is 100 wide
           // and 50 hangs over; with no position, half of that, 25, goes to each side. Contain
           // takes the smaller, 0.5, for 50 × 25, and leaves 12.5 above and below.
           Case{ArtworkFit::cover, std::nullopt, std::nullopt, false, {10 - 25, 20, 100, 50}},
           Case{ArtworkFit::cover, 0.0, std::nullopt, false, {10, 20, 100, 50}},
           Case{ArtworkFit::cover, 1.0, std::nullopt, false, {10 - 50, 20, 100, 50}},
           Case{ArtworkFit::cover, 7.0, std::nullopt, false, {10 - 50, 20, 100, 50}},  // held to 1
           Case{ArtworkFit::contain, std::nullopt, std::nullopt, false, {10, 20 + 12.5, 50, 25}},
           Case{ArtworkFit::contain, std::nullopt, std::nullopt, true, {10 + 12.5, 20, 25, 50}},
           Case{ArtworkFit::stretch, std::nullopt, std::nullopt, false, box},
           Case{ArtworkFit::custom, std::nullopt, std::nullopt, false, {10, 20 + 12.5, 50, 25}},
           // Scale 20 is held to 8: 400 × 200, centred and then held over the box.
           Case{ArtworkFit::custom, std::nullopt, 20.0, false, {10 - 175, 20 - 75, 400, 200}},
       }) {
    ArtworkPlacement p = picture_in_box(100, 50, box, c.fit);
    p.position_x = c.position_x;
    p.scale = c.scale;
    p.quarter_turn = c.quarter_turn;
    EXPECT_EQ(fit_artwork_rect(p), c.expected) << static_cast<int>(c.fit);
  }
  // A picture or box without area gives an empty rectangle, even for stretch, which needs no
  // ratio.
  EXPECT_EQ(fit_artwork_rect(picture_in_box(0, 50, box, ArtworkFit::stretch)), ArtworkRect{});
  EXPECT_EQ(fit_artwork_rect(picture_in_box(10, 10, {0, 0, 0, 5}, ArtworkFit::cover)), ArtworkRect{});
  EXPECT_EQ(artwork_fit_from_text("custom"), ArtworkFit::custom);
  // Names are matched with their case; an unknown or absent one means cover.
  EXPECT_EQ(artwork_fit_from_text("Contain"), ArtworkFit::cover);
  EXPECT_EQ(artwork_fit_from_text(std::nullopt), ArtworkFit::cover);
}

// "contain" into the bleed box of a page with bleed would leave paper at the trim: it covers.
TEST(ArtworkGeometry, ALayersFitOnPagesWithAndWithoutBleed) {
  struct Case {
    std::optional<std::string> fit, anchor;
    bool bleed;
    ArtworkFit expected;
  };
  for (const Case& c : {
           // The change to cover needs both a page with bleed and a layer with no anchor or the
           // spread box. An anchor at the trim, margin or custom box keeps contain, and the custom
           // fit stays as it is.
           Case{"contain", std::nullopt, true, ArtworkFit::cover},
           Case{"contain", "spread-box", true, ArtworkFit::cover},
           Case{"contain", std::nullopt, false, ArtworkFit::contain},
           Case{"contain", "trim-box", true, ArtworkFit::contain},
           Case{"contain", "margin-box", true, ArtworkFit::contain},
           Case{"contain", "custom-box", true, ArtworkFit::contain},
           Case{"custom", std::nullopt, true, ArtworkFit::custom},
           Case{std::nullopt, "trim-box", false, ArtworkFit::cover},
       }) {
    model::PrintArtworkLayer layer;
    layer.fit = c.fit;
    layer.anchor = c.anchor;
    EXPECT_EQ(artwork_layer_fit(layer, c.bleed), c.expected) << c.fit.value_or("-") << " " << c.anchor.value_or("-");
  }
}

TEST(ArtworkGeometry, APictureAcrossTheSpread) {
  // 150 wide from x = 50 on a 100 × 100 page: a third on this page, the rest on the facing one.
  ArtworkPlacement p = picture_in_box(150, 100, {50, 0, 150, 100}, ArtworkFit::stretch);
  // The facing page lies to the right, from x = 100 to 200 in the coordinates of this page, so its
  // target starts at 100 and not at 0. Source values are shares of the picture's width: 50 / 150
  // here.
  VisibleArtwork parts = visible_artwork_parts(100, 100, p);
  ASSERT_TRUE(parts.this_page.visible);
  EXPECT_DOUBLE_EQ(parts.this_page.source_x, 0);
  EXPECT_DOUBLE_EQ(parts.this_page.source_width, 1.0 / 3);
  EXPECT_EQ(parts.this_page.target, (ArtworkRect{50, 0, 50, 100}));
  ASSERT_TRUE(parts.facing_page.visible);
  EXPECT_DOUBLE_EQ(parts.facing_page.source_x, 1.0 / 3);
  EXPECT_DOUBLE_EQ(parts.facing_page.source_width, 2.0 / 3);
  EXPECT_EQ(parts.facing_page.target, (ArtworkRect{100, 0, 100, 100}));

  // Inside this page only; below the page nothing at all.
  EXPECT_FALSE(visible_artwork_parts(100, 100, picture_in_box(10, 10, {0, 0, 10, 10}, ArtworkFit::stretch))
                   .facing_page.visible);
  VisibleArtwork below = visible_artwork_parts(100, 100, picture_in_box(10, 10, {0, 120, 10, 10}, ArtworkFit::stretch));
  EXPECT_FALSE(below.this_page.visible);
  EXPECT_FALSE(below.facing_page.visible);
  EXPECT_FALSE(visible_artwork_parts(0, 100, p).this_page.visible);
}

TEST(ArtworkGeometry, BorderBands) {
  const ArtworkRect box{0, 0, 100, 40};
  // Without a given size the band is 0.08 of the shorter side: 0.08 × 40 = 3.2.
  auto corners = border_band_rects(artwork_layout_type("corners"), box, std::nullopt, true);
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_DOUBLE_EQ(corners[0].width, 3.2);
  EXPECT_EQ(corners[3], (ArtworkRect{100 - 3.2, 40 - 3.2, 3.2, 3.2}));
  // A border size past 0.5 is held there: corners of 20 (half the height).
  EXPECT_DOUBLE_EQ(border_band_rects(BorderPreset::corners, box, 0.9, true)[0].width, 20);

  const double t = 3.2;
  // The last argument says where the outer edge lies: right when true, left when false. The inner
  // edge is the opposite one.
  EXPECT_EQ(border_band_rects(BorderPreset::outer_edge, box, std::nullopt, true),
            (std::vector<ArtworkRect>{{100 - t, 0, t, 40}}));
  EXPECT_EQ(border_band_rects(BorderPreset::outer_edge, box, std::nullopt, false),
            (std::vector<ArtworkRect>{{0, 0, t, 40}}));
  EXPECT_EQ(border_band_rects(BorderPreset::inner_edge, box, std::nullopt, true),
            (std::vector<ArtworkRect>{{0, 0, t, 40}}));
  EXPECT_EQ(border_band_rects(BorderPreset::top_and_bottom, box, std::nullopt, true),
            (std::vector<ArtworkRect>{{0, 0, 100, t}, {0, 40 - t, 100, t}}));
  EXPECT_EQ(border_band_rects(artwork_layout_type("unknown"), box, std::nullopt, true).size(), 4u);
  EXPECT_TRUE(border_band_rects(BorderPreset::top, box, 0.0, true).empty());
  // NaN fails each ordered comparison, so a check such as size <= 0 would let it through; it
  // counts as no border.
  EXPECT_TRUE(border_band_rects(BorderPreset::top, box, std::numeric_limits<double>::quiet_NaN(), true).empty());
  EXPECT_TRUE(border_band_rects(BorderPreset::top, {0, 0, 0, 40}, std::nullopt, true).empty());
}

}  // namespace
}  // namespace sorvel::domain
