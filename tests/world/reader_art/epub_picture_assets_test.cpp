// The pictures an EPUB package carries: only regular files inside the project's assets folder,
// reached without a link and by a name that stays inside it, each with its pixel size.
#include "src/export/epub/figures/epub_picture_assets.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

model::ImageAsset asset(std::string id, std::string filename, std::optional<std::uint32_t> w = {},
                        std::optional<std::uint32_t> h = {}) {
  return {std::move(id), std::move(filename), "image/png", std::nullopt, w, h};
}

TEST(EpubPictureAssets, OnlyPicturesInsideTheProjectWithTheirSizes) {
  const fs::path root = fs::temp_directory_path() / ("epub-pictures-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path project = root / "Book.bookproj";
  fs::create_directories(project / "assets" / "folder.png");
  const std::string png =
      *domain::encode_png(domain::RgbaPicture{6, 4, std::vector<std::uint8_t>(6 * 4 * 4, 200)});
  std::ofstream(project / "assets" / "a.png", std::ios::binary) << png;
  std::ofstream(root / "outside.png", std::ios::binary) << png;
  fs::create_symlink(root / "outside.png", project / "assets" / "link.png");

  const std::vector<model::ImageAsset> assets = {
      asset("1", "a.png", 600),   asset("2", "../../outside.png"), asset("3", "link.png"),
      asset("4", "folder.png"),   asset("5", "missing.png"),       asset("6", "a.png", 9, 9),
      asset("left-out", "a.png"), asset("7", "/etc/passwd"),
  };
  const auto included = epub_picture_assets(assets, project, {"left-out"});
  ASSERT_EQ(included.size(), 2u);
  EXPECT_EQ(included[0].id, "1");
  EXPECT_EQ(included[0].width_px, 6u);  // a stored width alone is replaced with the header's pair
  EXPECT_EQ(included[0].height_px, 4u);
  EXPECT_EQ(included[1].id, "6");
  EXPECT_EQ(included[1].width_px, 9u);  // both stored: kept, the file not opened
  // The file name's extension chooses the format whose header is read; other bytes keep the
  // stored sizes.
  fs::copy_file(project / "assets" / "a.png", project / "assets" / "b.JPG");
  fs::copy_file(project / "assets" / "a.png", project / "assets" / "b.bin");
  fs::copy_file(project / "assets" / "a.png", project / "assets" / "b.PNG");
  const auto named =
      epub_picture_assets({asset("j", "b.JPG", 600), asset("n", "b.bin"), asset("p", "b.PNG")}, project, {});
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0].width_px, 600u);
  EXPECT_EQ(named[0].height_px, std::nullopt);
  EXPECT_EQ(named[1].width_px, std::nullopt);
  EXPECT_EQ(named[2].width_px, 6u);
  EXPECT_FALSE(epub_asset_file_present(project, {}, asset("x", "link.png")));
  EXPECT_FALSE(epub_asset_file_present(project, {}, asset("x", "../../outside.png")));
  EXPECT_TRUE(epub_asset_file_present(project, {}, asset("x", "a.png")));
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::exporting
