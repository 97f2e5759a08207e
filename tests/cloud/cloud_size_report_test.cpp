// The size report of a book before a cloud upload: six categories in their order, the largest
// files, and the refusals of what is not a book folder.
#include "src/persistence/cloud/archive/cloud_size_report.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/series/series_list.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace ca = sorvel::persistence::cloud_archive;

// Fills a book folder with files of known sizes, has build_cloud_size_report measure it, and
// checks the figures, the order and the refusals. The shared fixture supplies book_, which already
// holds some files, and root(), where things beside the book go. Results are read by position:
// categories by their fixed index, largestFiles by rank, so a reordering breaks these checks even
// when the sums are right. Files have to be in place before the call, as the report is a one-time
// answer.
class CloudSizeReportTest : public CloudBookTest {};

TEST_F(CloudSizeReportTest, CountsEachFileInItsFirstCategoryAndListsTheLargest) {
  fs::create_directories(book_ / "fonts");
  fs::create_directories(book_ / "snapshots");
  fs::create_directories(book_ / "apparatus-snapshots");
  fs::create_directories(book_ / "cache");
  // The sizes differ so that a figure points to its source: 5000 can only be the font, 300 the
  // drafts file.
  write_text(book_ / "fonts" / "serif.ttf", std::string(5000, 'f'));
  write_text(book_ / "drafts.json", std::string(300, 'd'));
  write_text(book_ / "snapshots" / "one.json", std::string(200, 's'));
  write_text(book_ / "apparatus-snapshots" / "two.json", std::string(100, 'a'));
  // The largest file on disk. Were the cache counted, its 9000 bytes would push the font's 5000
  // from the first rank checked below.
  write_text(book_ / "cache" / "left-out.bin", std::string(9000, 'c'));
  // Sixteen files alone exceed the fifteen entries the list may hold, and their equal size of four
  // bytes puts the tie order to the test.
  for (int i = 0; i < 16; ++i) write_text(book_ / "notes" / ("n" + std::to_string(i) + ".txt"), "same");
  auto report = ca::build_cloud_size_report(book_);
  ASSERT_TRUE(report.ok()) << report.error().detail;
  EXPECT_TRUE(report->cacheExcluded);
  std::vector<std::string> kinds;
  for (const auto& c : report->categories) kinds.push_back(c.kind);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"manuscript", "media", "exports", "drafts", "history", "other"}));
  EXPECT_EQ(report->categories[1].bytes, 5000u);
  EXPECT_EQ(report->categories[2].files, 0u);
  EXPECT_EQ(report->categories[3].bytes, 300u);
  // Both snapshot folders fall into history, one file from each.
  EXPECT_EQ(report->categories[4].files, 2u);
  EXPECT_EQ(report->categories[0].files, 3u);  // book, styles and manifest
  // Totals are compared with the sums over the categories, so a file that reaches the total but no
  // category, or the reverse, shows up here.
  std::uint64_t sum = 0, files = 0;
  for (const auto& c : report->categories) sum += c.bytes, files += c.files;
  EXPECT_EQ(report->sourceBytes, sum);
  EXPECT_EQ(report->fileCount, files);
  ASSERT_EQ(report->largestFiles.size(), 15u);
  EXPECT_EQ(report->largestFiles[0].path, "fonts/serif.ttf");
  // Equal sizes come in path order: n0, n1, n10, n11 ...
  std::vector<std::string> tail;
  // Four is the length of "same". Paths compare as text: n1.txt comes before n10.txt because a
  // full stop sorts before the digit 0.
  for (const auto& f : report->largestFiles)
    if (f.bytes == 4) tail.push_back(f.path);
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail[0], "notes/n0.txt");
  EXPECT_EQ(tail[1], "notes/n1.txt");
  EXPECT_EQ(tail[2], "notes/n10.txt");
  // The key order the front end reads; each entry is the size report's own record.
  EXPECT_EQ(json::write_compact(*report).rfind("{\"sourceBytes\":", 0), 0u);
  const model::SizeReportFile& largest = report->largestFiles[0];
  const model::SizeReportCategory& manuscript = report->categories[0];
  EXPECT_EQ(json::write_compact(largest), R"({"path":"fonts/serif.ttf","bytes":)" + std::to_string(largest.bytes) + "}");
  // rfind with position 0 matches at the very start or not at all, so this checks the opening keys
  // and leaves the rest of the record open.
  EXPECT_EQ(json::write_compact(manuscript).rfind(R"({"kind":")" + manuscript.kind + R"(","bytes":)", 0), 0u);
}

TEST_F(CloudSizeReportTest, CountsTheSeriesPackageOnceWhateverCopyTheBookHolds) {
  const fs::path world = root() / "Tides.sorvelworld";
  fs::create_directories(world / "world");
  write_text(world / "world.json", R"({"id":"w1","name":"Tides","createdAt":"c","updatedAt":"u"})");
  write_text(world / "world" / "coast.png", std::string(700, 'p'));
  model::Series series{
      "0b8e3a52-6d1f-4c2a-9e4b-7c3d2f1a0e9b", "Tides", {{book_.string(), 1, {}, {}}}, world.string()};
  // The report call receives book_ alone. This entry, holding both the book's path and the World's
  // path, joins the two and must be written first.
  ASSERT_TRUE(write_series_registry(root() / "home" / ".sorvel" / "series.json", {series}).ok());
  // An old copy of the marker folder left in the book from an earlier download.
  fs::create_directories(book_ / ".sorvel-series-world-v1" / "world");
  // Same relative path as the World's file but another size, so the media sum tells the cases
  // apart: 700 for the World's file, 9000 for the old copy, 9700 for both.
  write_text(book_ / ".sorvel-series-world-v1" / "world" / "coast.png", std::string(9000, 'o'));
  auto plain = ca::build_cloud_size_report(book_);
  ASSERT_TRUE(plain.ok()) << plain.error().detail;
  EXPECT_EQ(plain->categories[1].bytes, 700u);  // the World's media, counted once
  EXPECT_LT(plain->largestFiles[0].bytes, 9000u) << "the old copy is not counted";
  std::vector<std::string> paths;
  for (const auto& f : plain->largestFiles) paths.push_back(f.path);
  // The World's file is listed under the marker folder's path inside the book, not under its real
  // place in Tides.sorvelworld.
  EXPECT_NE(std::find(paths.begin(), paths.end(), ".sorvel-series-world-v1/world/coast.png"), paths.end());
}

TEST_F(CloudSizeReportTest, RefusesLinksAndFoldersThatAreNoBook) {
  const fs::path link = root() / "linked.bookproj";
  // The link leads to a good book, so the refusal is due to the link itself and not to what lies
  // behind it.
  fs::create_directory_symlink(book_, link);
  auto linked = ca::build_cloud_size_report(link);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().detail, "Choose the original project folder, not a symbolic link.");
  fs::create_directories(root() / "plain");
  auto plain = ca::build_cloud_size_report(root() / "plain");
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().detail, "Choose a Sorvel .bookproj folder.");
}

}  // namespace
}  // namespace sorvel::persistence::testing
