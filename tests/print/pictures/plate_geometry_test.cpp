// Plate geometry: a picture fitted into its frame, and a spread divided at the gutter.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "src/export/print/pictures/plate_geometry.hpp"

namespace sorvel::print {
namespace {

// The picture is twice as wide as it is high and the frame is square, so the fits differ: contain
// scales by 100/2000 to 100 x 50, cover by 100/1000 to 200 x 100.
PlateRequest wide_picture(PlateFit fit) {
  PlateRequest r;
  r.frame_width = 100;
  r.frame_height = 100;
  r.picture_width = 2000;
  r.picture_height = 1000;
  r.fit = fit;
  return r;
}

TEST(PlateGeometry, FitsContainCoverAndCustomAndKeepsACoveringPictureOnTheFrame) {
  struct Case {
    const char* name;
    std::function<void(PlateRequest&)> change;
    PlateRect expected;
  };
  // Expected values are x, y, width and height, with x or y negative where the picture overhangs
  // the frame. Scale 8 turns the contained 100 x 50 into 800 x 400, centred at x = (100 - 800) / 2
  // = -350. Under cover, x must stay between -100 and 0, or part of the frame would be left bare.
  const std::vector<Case> cases = {
      {"contain", [](auto&) {}, {0, 25, 100, 50}},
      {"cover", [](auto& r) { r.fit = PlateFit::cover; }, {-50, 0, 200, 100}},
      {"custom without scale is contain", [](auto& r) { r.fit = PlateFit::custom; }, {0, 25, 100, 50}},
      {"custom scale 20 acts as 8",
       [](auto& r) { r.fit = PlateFit::custom, r.has_scale = true, r.scale = 20; }, {-350, -150, 800, 400}},
      {"custom scale 0.01 acts as 0.1",
       [](auto& r) { r.fit = PlateFit::custom, r.has_scale = true, r.scale = 0.01; }, {45, 47.5, 10, 5}},
      {"cover offset right is clamped to the left edge",
       [](auto& r) { r.fit = PlateFit::cover, r.has_offset_x = true, r.offset_x = 0.9; }, {0, 0, 200, 100}},
      {"cover offset left is clamped so the right edges meet",
       [](auto& r) { r.fit = PlateFit::cover, r.has_offset_x = true, r.offset_x = -0.9; }, {-100, 0, 200, 100}},
      {"a quarter turn fits the picture upright", [](auto& r) { r.quarter_turns = 1; }, {25, 0, 50, 100}},
      {"a frame without width", [](auto& r) { r.frame_width = 0; }, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Every row changes a fresh request, so no setting carries over from the row before.
    auto request = wide_picture(PlateFit::contain);
    c.change(request);
    const PlateRect got = fit_image_in_frame(request);
    EXPECT_NEAR(got.x, c.expected.x, 1e-9) << c.name;
    EXPECT_NEAR(got.y, c.expected.y, 1e-9) << c.name;
    EXPECT_NEAR(got.width, c.expected.width, 1e-9) << c.name;
    EXPECT_NEAR(got.height, c.expected.height, 1e-9) << c.name;
  }
}

TEST(PlateGeometry, ASpreadDividesAtTheGutter) {
  // Wider than the spread, no split given: centred on the gutter.
  PlateRequest wide;
  wide.frame_width = 200;
  wide.frame_height = 100;
  wide.picture_width = 3000;
  wide.picture_height = 1000;
  wide.fit = PlateFit::cover;
  auto centred = split_spread_image(wide, false, 0);
  EXPECT_DOUBLE_EQ(centred.page_width, 100);
  ASSERT_TRUE(centred.left.visible && centred.right.visible);
  // Cover scales by 0.1 to 300 wide, from -50 to 250 across the spread. The gutter at 100 lies 150
  // into the picture, so the crops, which are fractions of the picture, meet at 0.5.
  EXPECT_DOUBLE_EQ(centred.left.crop.x + centred.left.crop.width, 0.5);
  EXPECT_DOUBLE_EQ(centred.right.crop.x, 0.5);
  EXPECT_EQ(split_spread_image(wide, true, 0.95).left.crop.width, split_spread_image(wide, true, 0.85).left.crop.width);

  // Narrower than the spread, split at 0.15: the first 15 % on the left page.
  PlateRequest narrow = wide;
  narrow.picture_width = 1000;
  narrow.fit = PlateFit::contain;
  // Contained, the picture is 100 x 100; its shares of 15 and 85 both fit a 100-wide page, so
  // nothing is cropped away.
  auto split = split_spread_image(narrow, true, 0.15);
  ASSERT_TRUE(split.left.visible && split.right.visible);
  EXPECT_NEAR(split.left.crop.width, 0.15, 1e-12);
  EXPECT_NEAR(split.right.crop.x, 0.15, 1e-12);
  EXPECT_NEAR(split.right.crop.width, 0.85, 1e-12);
  // The right rectangle is placed in the coordinates of the whole spread, so it starts at 100 or
  // beyond, not at 0.
  EXPECT_GE(split.right.rectangle.x, split.page_width);
}

}  // namespace
}  // namespace sorvel::print
