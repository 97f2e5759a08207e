// The paths a promotion receipt names are read from a file inside the book: only relative paths
// inside the book, without "..", backslashes or links, are resolved.
#include "src/persistence/series/origin_receipt_paths.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

class OriginReceiptPathsTest : public testing::TempFolderTest {
 protected:
  fs::path book() const { return root() / "Book.bookproj"; }
  Result<OriginReceiptPaths> check(const std::string& source, std::vector<std::string> assets = {}) {
    model::OriginReceipt receipt;
    receipt.version = 2;
    receipt.source_file = source;
    receipt.asset_directories = std::move(assets);
    return confined_origin_receipt_paths(book(), receipt);
  }
};

TEST_F(OriginReceiptPathsTest, OnlyPathsInsideTheBookResolve) {
  fs::create_directories(book() / "world" / "assets");
  auto inside = check("world/world.json", {"world/assets", "world/new-folder"});
  ASSERT_TRUE(inside.ok()) << inside.error();
  EXPECT_EQ(inside->source_file, book() / "world" / "world.json");
  EXPECT_EQ(inside->asset_directories,
            (std::vector<fs::path>{book() / "world" / "assets", book() / "world" / "new-folder"}));

  fs::create_directories(root() / "elsewhere");
  fs::create_symlink(root() / "elsewhere", book() / "world" / "linked");
  for (const std::string& bad :
       {std::string("/etc/passwd"), std::string("../Other.bookproj/world.json"), std::string("world/../../x"),
        std::string("world\\..\\..\\x"), std::string(""), std::string("."),
        std::string("world/linked/world.json"), std::string("a\0b", 3)}) {
    EXPECT_EQ(check(bad).error(), kReceiptPathOutside) << bad;
    EXPECT_EQ(check("world/world.json", {"world/assets", bad}).error(), kReceiptPathOutside) << bad;
  }
  // A link as the last part is refused too.
  fs::create_symlink(root() / "elsewhere", book() / "world" / "assets-link");
  EXPECT_FALSE(check("world/world.json", {"world/assets-link"}).ok());
}

TEST_F(OriginReceiptPathsTest, ReadingNamesTheReceipt) {
  auto value = json::parse(R"([1,"f","h","t","s"])");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(read_origin_receipt(*value).error(),
            "The original World receipt is unreadable: invalid length 5, expected struct OriginReceipt with "
            "9 elements");
  value = json::parse(
      R"({"version":1,"sourceFile":"world/world.json","sourceSha256":"h","createdAt":"t","seriesId":"s","worldId":"w"})");
  auto receipt = read_origin_receipt(*value);
  ASSERT_TRUE(receipt.ok()) << receipt.error();
  EXPECT_EQ(receipt->world_id, "w");
}

}  // namespace
}  // namespace sorvel::persistence
