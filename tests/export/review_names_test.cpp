/*
 * Checks the rules for naming review copies and export folders and for accepting a first-export
 * record. Tags, slugs and record checks are compared in memory, while the folder test creates real
 * directories under the system's temporary folder and removes them again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "src/export/common/export_folders.hpp"

#include "src/export/review/first_export.hpp"
#include "src/export/review/review_copies.hpp"

namespace sorvel::exporting {
namespace {

TEST(ReviewCopyTag, NameAndAddressStayApartAndSurroundingBlanksDoNotCount) {
  // Joined without a separator these two pairs spell the same bytes and so the same tag.
  EXPECT_NE(review_copy_tag("Ann", "ab@x"), review_copy_tag("Anna", "b@x"));
  EXPECT_EQ(review_copy_tag(" Ann ", " ab@x\t"), review_copy_tag("Ann", "ab@x"));
  EXPECT_NE(review_copy_tag("Ann", ""), review_copy_tag("Ann", "a@x"));
  const std::string tag = review_copy_tag("Ann", "ab@x");
  // Sixteen lower-case hex digits spell a 64-bit value, leading zeros included.
  EXPECT_EQ(tag.size(), 16u);
  EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(ExportFolders, EachCallClaimsANewFolderAndANamelessOrParentlessPathIsRefused) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("sorvel-export-folders-" + std::to_string(::getpid()));
  // Leftovers of an earlier run with the same process id would push the first claim to "-2".
  fs::remove_all(root);
  const fs::path base = root / "exports" / "2025-03-04-launch";
  // The call creates the folder it returns, which is why the same request next gets "-2".
  EXPECT_EQ(unique_export_path(base).value(), base);
  EXPECT_EQ(unique_export_path(base).value(), fs::path(base.string() + "-2"));
  EXPECT_TRUE(fs::is_directory(base.string() + "-2"));
  EXPECT_EQ(unique_export_path("launch").error(), "Export folder needs a parent");
  // A trailing slash leaves the path with an empty file name.
  EXPECT_EQ(unique_export_path(root / "exports" / "").error(), "Export folder needs a name");
  fs::remove_all(root);
}

TEST(Slugs, RunsOfOtherCharactersBecomeOneHyphen) {
  EXPECT_EQ(slugify("Sea Song"), "sea-song");
  EXPECT_EQ(slugify("O'Brien"), "o-brien");
  // Blanks and hyphens at the ends vanish, and the run " -- " in the middle shrinks to one hyphen.
  EXPECT_EQ(slugify("  --Ann -- Lee!  "), "ann-lee");
  EXPECT_EQ(slugify("?!"), "");
}

TEST(FirstExportRecord, RulesOfAStoredRecord) {
  FirstExport good{"book", "Title", "2025-03-01T10:00:00Z", "epub", std::nullopt, std::nullopt, false};
  EXPECT_TRUE(first_export_valid(good));
  // Each change is made to a fresh copy of the good record, so a refusal comes from that one
  // change alone.
  auto with = [&](auto change) {
    FirstExport r = good;
    change(r);
    return first_export_valid(r);
  };
  EXPECT_TRUE(with([](FirstExport& r) { r.at = "2025-03-01 10:00:00.125+02:00"; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.at = "2025-03-01"; }));
  // The shape is right but there is no month 13, so the calendar values are checked too.
  EXPECT_FALSE(with([](FirstExport& r) { r.at = "2025-13-01T10:00:00Z"; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.book_id.clear(); }));
  // A missing page count is accepted, as in the good record, but a given one must be at least 1.
  EXPECT_FALSE(with([](FirstExport& r) { r.page_count = 0; }));
  EXPECT_TRUE(with([](FirstExport& r) { r.page_count = 1; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.cover_filename = "covers/a.png"; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.cover_filename = ".."; }));
  EXPECT_FALSE(with([](FirstExport& r) { r.format = std::string(129, 'x'); }));
}

}  // namespace
}  // namespace sorvel::exporting
