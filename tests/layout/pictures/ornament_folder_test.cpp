// The ornament folder is set once per process, so the test that sets it has a program of its
// own: the tests of the built-in ornaments look them up with no folder set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::domain {
namespace {

TEST(OrnamentFiles, IdentifiersFilesAndTints) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("sorvel-ornaments-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  set_ornament_folder(folder);
  set_ornament_folder("/elsewhere");  // the first folder stays
  EXPECT_EQ(ornament_folder(), folder);
  {
    std::ofstream out(folder / "leaf_2-a.png", std::ios::binary);
    RgbaPicture p{3, 2, std::vector<std::uint8_t>(3 * 2 * 4)};
    for (std::size_t i = 0; i < p.pixels.size(); i += 4) p.pixels[i] = 10;
    p.pixels[3] = 200;
    out << *encode_png(p);
  }
  EXPECT_FALSE(ornament_file_path(""));
  EXPECT_FALSE(ornament_file_path("leaf/../x"));
  EXPECT_FALSE(ornament_file_path("missing"));
  EXPECT_TRUE(ornament_file_path("leaf_2-a"));
  EXPECT_EQ(ornament_pixel_size("leaf_2-a"), (PixelSize{3, 2}));
  // The size comes from the header: a file far longer than any picture read whole still answers.
  fs::copy_file(folder / "leaf_2-a.png", folder / "long.png");
  fs::resize_file(folder / "long.png", 40'000'000);
  EXPECT_EQ(ornament_pixel_size("long"), (PixelSize{3, 2}));

  auto tinted = tinted_ornament_image("leaf_2-a", "#0F0");
  ASSERT_TRUE(tinted);
  for (std::size_t i = 0; i < tinted->pixels.size(); i += 4) {
    EXPECT_EQ(tinted->pixels[i + 1], 255);  // green ink everywhere, under transparent pixels too
    EXPECT_EQ(tinted->pixels[i + 3], i == 0 ? 200 : 0);
  }
  auto png = ornament_png_bytes("leaf_2-a", std::nullopt);
  ASSERT_TRUE(png);
  EXPECT_EQ(decode_raster_rgba(*png)->pixels[0], 0);  // black without an ink
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::domain
