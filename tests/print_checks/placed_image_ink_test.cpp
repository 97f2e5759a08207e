// The ink a placed picture adds to the print-risk report: read from the project's assets in any
// format the picture decoder reads (a GIF and an SVG drawing here); an asset the book does not hold, or a
// file that is no picture, adds no ink over no area, so its page still has a coverage of 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "src/commands/print/placed_image_ink.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

// One black pixel as a GIF.
const std::string kBlackGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                            ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                            35);

TEST(PlacedImageInk, AGifPictureAddsItsInkAndAnUnreadableOneNoneOverNoArea) {
  std::string pattern = (fs::temp_directory_path() / "sorvel-image-ink-XXXXXX").string();
  const fs::path root = fs::canonical(::mkdtemp(pattern.data()));
  fs::create_directories(root / "assets");
  std::ofstream(root / "assets" / "night.gif", std::ios::binary) << kBlackGif;
  std::ofstream(root / "assets" / "torn.png", std::ios::binary) << "not a picture";
  std::ofstream(root / "assets" / "ink.svg", std::ios::binary)
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" "
         "height=\"4\"/></svg>";
  model::Book book;
  model::ImageAsset asset;
  asset.id = "night";
  asset.filename = "night.gif";
  book.assets.push_back(asset);
  asset.id = "torn";
  asset.filename = "torn.png";
  book.assets.push_back(asset);
  asset.id = "drawing";
  asset.filename = "ink.svg";
  book.assets.push_back(asset);
  domain::ImagePlacementRecord placed{"night", 20, 10, 3, 1, 1};
  domain::ImagePlacementRecord unknown{"elsewhere", 20, 10, 3, 1, 1};
  domain::ImagePlacementRecord torn{"torn", 20, 10, 3, 1, 1};
  domain::ImagePlacementRecord drawing{"drawing", 20, 10, 3, 13, 13};
  const auto inks = placed_image_ink({placed, unknown, torn, drawing}, book, root.string());
  fs::remove_all(root);
  ASSERT_EQ(inks.size(), 4u);
  // A black drawing prints four full inks, as the figure that now prints it shows.
  ASSERT_TRUE(inks[3].has_value());
  EXPECT_GT(inks[3]->mean_ink, 3.9);
  ASSERT_TRUE(inks[0].has_value()) << "a GIF is decoded as the print decodes it";
  EXPECT_GT(inks[0]->mean_ink, 0.9);
  EXPECT_DOUBLE_EQ(inks[0]->area_mm2, 200);
  for (std::size_t i : {1u, 2u}) {
    ASSERT_TRUE(inks[i].has_value()) << i;
    EXPECT_EQ(inks[i]->mean_ink, 0) << i;
    EXPECT_EQ(inks[i]->area_mm2, 0) << i;
  }
}

}  // namespace
}  // namespace sorvel::commands
