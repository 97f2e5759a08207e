// How the cover checks reach a project's artwork: a file is found by the book's first asset of the
// id, and measured from its header as the EPUB preflight measures pictures, so that a picture
// whose header names its size counts by that size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/commands/print/print_commands.hpp"
#include "src/domain/print_checks/cover_wrap/cover_checks.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

TEST(CoverArtFiles, AssetsAreFoundByIdAndMeasuredFromTheirHeaders) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-cover-art-" + std::to_string(::getpid()));
  fs::create_directories(root / "assets");
  // A PNG's signature and the start of its header chunk: its size, and nothing after it.
  const std::string header =
      std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(1600) + be32(2560);
  std::ofstream(root / "assets" / "front.png", std::ios::binary) << header;
  model::Book book;
  for (const char* file : {"front.png", "other.png"}) {
    model::ImageAsset asset;
    asset.id = "front";
    asset.filename = file;
    book.assets.push_back(asset);
  }
  // The book, the project folder and the id give the file's path under the assets folder.
  using Found = std::optional<fs::path>;
  const fs::path assets = fs::canonical(root) / "assets";
  EXPECT_EQ(domain::read_project_asset(book, root, std::string("front")), Found(assets / "front.png"));
  EXPECT_EQ(domain::read_project_asset(book, root, std::string("back")), std::nullopt);
  EXPECT_EQ(domain::read_project_asset(book, root, std::nullopt), std::nullopt);
  // A name that is absolute or climbs out of the folder counts as absent, even when a file is there.
  std::ofstream(root / "front.png", std::ios::binary) << header;
  for (const char* outside : {"../front.png", "covers/../../front.png", "/etc/passwd"}) {
    book.assets.front().filename = outside;
    EXPECT_EQ(domain::read_project_asset(book, root, std::string("front")), std::nullopt) << outside;
  }
  // A name inside a subfolder of the assets is in the assets folder, and is read and measured.
  fs::create_directories(root / "assets" / "covers");
  fs::copy_file(root / "assets" / "front.png", root / "assets" / "covers" / "front.png");
  book.assets.front().filename = "covers/front.png";
  const Found found = domain::read_project_asset(book, root, std::string("front"));
  EXPECT_EQ(found, Found(assets / "covers" / "front.png"));
  const auto& files = domain::project_cover_art_files();
  auto read = files.read(*found);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(files.measure(*read), std::make_pair(1600u, 2560u));
  const auto size = files.measure(header);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, std::make_pair(1600u, 2560u));
  fs::remove_all(root);
}

// An entry of the asset's name that is not a readable file is there but cannot be measured: the
// checks say so, and do not call the file missing.
TEST(CoverArtFiles, AFolderUnderTheAssetsNameIsThereButUnreadable) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-cover-folder-" + std::to_string(::getpid()));
  fs::create_directories(root / "assets" / "front.png");
  model::Book book;
  model::ImageAsset asset;
  asset.id = "front";
  asset.filename = "front.png";
  book.assets.push_back(asset);
  book.metadata.cover_image_asset_id = "front";
  EXPECT_EQ(domain::read_project_asset(book, root, std::string("front")),
            std::optional<fs::path>(fs::canonical(root) / "assets" / "front.png"));
  const auto report = domain::cover_wrap_checklist_items(book, root, 300);
  ASSERT_FALSE(report.findings.empty());
  EXPECT_EQ(report.findings[0].rule_id, "cover-artwork-unreadable");
  EXPECT_EQ(report.findings[0].location, std::optional<std::string>("front cover"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::commands
