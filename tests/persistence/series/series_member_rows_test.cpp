// The series overview's rows: one per member, a broken member carrying the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "json/record.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_member_walks.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

class SeriesMemberRows : public testing::ProjectTest {};

std::string paragraph(const std::string& id, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) text += (i ? " w" : "w") + std::to_string(i);
  return R"({"kind":"paragraph","id":")" + id + R"(","runs":[{"text":")" + text + R"("}]})";
}

TEST_F(SeriesMemberRows, SummariesAndValuesInTheOrderGiven) {
  const fs::path book = make_project(
      "Book",
      testing::book_text(paragraph("p1", 100) + "," + paragraph("p2", 250), R"("publisher":"Owl Press",)"));
  const fs::path gone = root() / "shelf" / "Deleted";
  const std::vector<model::SeriesBookRef> refs = {{gone.string(), 1, {}, {}}, {book.string(), 2, {}, {}}};

  auto summaries = series_book_summaries(refs);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(json::write_compact(summaries[0]),
            R"({"projectPath":")" + gone.string() +
                R"(","position":1,"error":"This book could not be opened. )"
                R"(Check that the project folder still exists and is a valid Sorvel project."})");
  EXPECT_EQ(summaries[1].title, std::optional<std::string>("T"));
  EXPECT_EQ(summaries[1].word_count, std::optional<std::uint64_t>(350));
  EXPECT_TRUE(summaries[1].updated_at && !summaries[1].updated_at->empty());
  EXPECT_FALSE(summaries[1].last_export_at);  // nothing exported yet
  EXPECT_FALSE(summaries[1].error);

  auto values = series_book_values(refs);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_FALSE(values[0].values);
  EXPECT_TRUE(values[0].error);
  EXPECT_EQ(json::write_compact(*values[1].values),
            R"({"author":"","publisher":"Owl Press","language":"en-GB","keywords":[],)"
            R"("trim":{"widthIn":5.5,"heightIn":8.5},"margins":{"topIn":0.875,"bottomIn":0.875,)"
            R"("insideIn":0.875,"outsideIn":0.625}})");
}

TEST_F(SeriesMemberRows, NewestExportIsFoundInSubFoldersAndEmptyFoldersGiveNone) {
  const fs::path book = make_project();
  fs::create_directories(book / "exports" / "empty");
  EXPECT_FALSE(latest_export_time(book));
  ASSERT_TRUE(make_folders(book / "exports" / "a" / "b"));
  ASSERT_TRUE(write_file_atomically(book / "exports" / "a" / "b" / "book.pdf", "pdf"));
  const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(book / "exports" / "a" / "b" / "book.pdf", when);
  auto time = latest_export_time(book);
  ASSERT_TRUE(time);
  const auto expected = fs::file_time_type::clock::to_sys(when);
  EXPECT_EQ(*time, format_timestamp(std::chrono::time_point_cast<std::chrono::nanoseconds>(expected)));
}

TEST_F(SeriesMemberRows, AnExperimentalBranchIsNotAMember) {
  const fs::path book = make_project();
  ASSERT_TRUE(write_file_atomically(book.parent_path() / "branch.json", "{}"));
  auto member = load_member_book(book);
  ASSERT_FALSE(member);
  // The project loader already refuses a folder beside a branch record; either way it is no member.
  EXPECT_TRUE(member.error().starts_with("An experimental branch cannot be a canonical series member.") ||
              member.error().starts_with("This book could not be opened."))
      << member.error();
}

TEST_F(SeriesMemberRows, TheBranchRecordIsLookedForBesideTheProjectHoweverItIsSpelled) {
  const fs::path book = make_project();
  ASSERT_TRUE(write_file_atomically(book.parent_path() / "branch.json", "{}"));
  for (const std::string& spelled : {book.string(), book.string() + "/", book.string() + "//"})
    EXPECT_FALSE(refuse_branch_member(spelled, std::nullopt)) << spelled;
  // A record inside the project folder belongs to no branch copy.
  const fs::path other = make_project("Other");
  fs::remove(book.parent_path() / "branch.json");
  ASSERT_TRUE(write_file_atomically(other / "branch.json", "{}"));
  EXPECT_TRUE(refuse_branch_member(other.string() + "/", std::nullopt));
}

TEST_F(SeriesMemberRows, LinksInTheExportsFolderAreFollowedToFoldersAndCountedOtherwise) {
  const fs::path book = make_project();
  const fs::path exports = book / "exports";
  ASSERT_TRUE(make_folders(exports));
  ASSERT_TRUE(make_folders(root() / "elsewhere" / "deep"));
  const auto now = fs::file_time_type::clock::now();
  const auto at = [&](std::chrono::minutes ago) {
    return format_timestamp(
        std::chrono::time_point_cast<std::chrono::nanoseconds>(fs::file_time_type::clock::to_sys(now - ago)));
  };
  ASSERT_TRUE(write_file_atomically(exports / "old.pdf", "pdf"));
  fs::last_write_time(exports / "old.pdf", now - std::chrono::minutes(180));
  ASSERT_TRUE(write_file_atomically(root() / "elsewhere" / "deep" / "new.epub", "epub"));
  fs::last_write_time(root() / "elsewhere" / "deep" / "new.epub", now - std::chrono::minutes(60));
  fs::create_directory_symlink(root() / "elsewhere", exports / "more");
  fs::create_directory_symlink(exports, exports / "loop");  // walked once all the same
  EXPECT_EQ(latest_export_time(book), at(std::chrono::minutes(60)));

  // A link to a file counts with its own time as the listing gives it.
  fs::create_symlink(exports / "old.pdf", exports / "latest.pdf");
  const auto when = std::chrono::duration_cast<std::chrono::nanoseconds>(
      fs::file_time_type::clock::to_sys(now - std::chrono::minutes(30)).time_since_epoch());
  const struct timespec times[2] = {
      {0, UTIME_OMIT}, {static_cast<time_t>(when.count() / 1'000'000'000), when.count() % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (exports / "latest.pdf").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(latest_export_time(book), at(std::chrono::minutes(30)));

  // An exports folder that is itself a link is followed like the links inside it.
  const fs::path linked = make_project("Linked");
  fs::remove_all(linked / "exports");
  fs::create_directory_symlink(root() / "elsewhere", linked / "exports");
  EXPECT_EQ(latest_export_time(linked), at(std::chrono::minutes(60)));
}

// The overview walks read the registry, keep stable position order and never write it back.
TEST_F(SeriesMemberRows, TheOverviewWalksFollowPositionOrder) {
  const fs::path one = make_project("One"), two = make_project("Two");
  const fs::path registry = root() / "home" / ".sorvel" / "series.json";
  ASSERT_TRUE(write_series_registry(
      registry,
      {{"s", "S", {{"/gone", 2, {}, {}}, {two.string(), 1, {}, {}}, {one.string(), 1, {}, {}}}, {}}}));
  const std::string stored = testing::read_text(registry);
  auto summaries = summarize_series_walk(registry, "s");
  ASSERT_TRUE(summaries) << summaries.error();
  auto values = collect_series_match_walk(registry, "s");
  ASSERT_TRUE(values) << values.error();
  std::vector<std::string> order, value_order;
  for (const auto& row : *summaries) order.push_back(row.project_path);
  for (const auto& row : *values) value_order.push_back(row.project_path);
  EXPECT_EQ(order, (std::vector<std::string>{two.string(), one.string(), "/gone"}));
  EXPECT_EQ(value_order, order);
  EXPECT_TRUE((*summaries)[2].error && (*values)[2].error);
  EXPECT_EQ(testing::read_text(registry), stored);
  for (const auto& error :
       {summarize_series_walk(registry, "S").error(), collect_series_match_walk(registry, "S").error()})
    EXPECT_EQ(error, "That series could not be found. It may have been deleted.");
}

}  // namespace
}  // namespace sorvel::persistence
