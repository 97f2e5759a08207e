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
  const auto files = cover_art_files(root);
  EXPECT_EQ(domain::read_project_asset(book, files, std::string("front")),
            std::optional<std::string>("front.png"));
  EXPECT_EQ(domain::read_project_asset(book, files, std::string("back")), std::nullopt);
  book.assets.front().filename = "../front.png";
  EXPECT_EQ(domain::read_project_asset(book, files, std::string("front")), std::nullopt);
  // A name inside a subfolder of the assets is in the assets folder, and is read and measured.
  fs::create_directories(root / "assets" / "covers");
  fs::copy_file(root / "assets" / "front.png", root / "assets" / "covers" / "front.png");
  book.assets.front().filename = "covers/front.png";
  EXPECT_EQ(domain::read_project_asset(book, files, std::string("front")),
            std::optional<std::string>("covers/front.png"));
  auto read = files.read("covers/front.png");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(files.measure(*read), std::make_pair(1600u, 2560u));
  for (const char* outside : {"/etc/passwd", "covers/../../front.png"})
    EXPECT_FALSE(files.present(outside)) << outside;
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
  const auto files = cover_art_files(root);
  EXPECT_EQ(domain::read_project_asset(book, files, std::string("front")),
            std::optional<std::string>("front.png"));
  const auto report = domain::cover_wrap_checklist_items(book, 300, files);
  ASSERT_FALSE(report.findings.empty());
  EXPECT_EQ(report.findings[0].rule_id, "cover-artwork-unreadable");
  EXPECT_EQ(report.findings[0].location, std::optional<std::string>("front cover"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::commands
