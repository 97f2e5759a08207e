// Pictures named by a book's assets are read only from inside the project's assets folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/persistence/projects/project_pictures.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

TEST(AssetReads, OnlyPlainNamesInsideTheAssetsFolder) {
  // The process id keeps test runs at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("sorvel-assets-" + std::to_string(::getpid()));
  fs::path project = root / "Book.bookproj";
  fs::create_directories(project / "assets" / "sub");
  // The unnamed stream closes at the end of the statement, so the bytes are written out before the
  // read.
  std::ofstream(project / "assets" / "a.png") << "PICTURE";
  std::ofstream(project / "assets" / "sub" / "b.png") << "NESTED";
  std::ofstream(root / "secret.txt") << "SECRET";
  fs::create_symlink(root / "secret.txt", project / "assets" / "link.png");
  ::mkfifo((project / "assets" / "pipe.png").c_str(), 0600);

  std::vector<model::ImageAsset> assets;
  // The link and the pipe have plain names and lie in the folder, so it is the kind of file that
  // rules them out; a plain blocking open of the pipe would wait for a writer and hang the test.
  for (const char* name : {"a.png", "../../secret.txt", "/etc/passwd", "sub/b.png", "link.png", "pipe.png",
                           "..", "", "missing.png"}) {
    model::ImageAsset asset;
    asset.id = std::string("id:") + name;
    asset.filename = name;
    assets.push_back(asset);
  }
  EXPECT_EQ(read_asset_bytes(project, assets, "id:a.png"), "PICTURE");
  for (const auto& asset : assets) {
    if (asset.filename == "a.png") continue;
    EXPECT_FALSE(read_asset_bytes(project, assets, asset.id)) << asset.filename;
  }
  EXPECT_FALSE(read_asset_bytes(project, assets, "id:unknown"));
  EXPECT_TRUE(is_plain_asset_file_name("cover 2.png"));
  // The length is given because a string made from the pointer alone would end at the NUL and be
  // just "a".
  EXPECT_FALSE(is_plain_asset_file_name(std::string("a\0b", 3)));
  EXPECT_FALSE(is_plain_asset_file_name("a\\b.png"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::persistence
