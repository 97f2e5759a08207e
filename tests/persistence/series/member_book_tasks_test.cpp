// The tasks on every member book of a series: one outcome per member in position order, a
// broken member never stopping the others.
#include "src/persistence/series/member_book_tasks.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_member_walks.hpp"
#include "src/persistence/series/series_tasks.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnopenable =
    "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
    "project.";

model::StyleProfile profile(std::string id, std::string name) {
  model::StyleProfile p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

class MemberBookTasks : public testing::ProjectTest {
 protected:
  fs::path registry() const { return root() / "home" / ".sorvel" / "series.json"; }

  fs::path book(const std::string& name, std::vector<model::StyleProfile> profiles = {},
                const std::string& metadata = "", const std::string& sections = "") {
    model::Book b = testing::book_from(testing::book_text("", metadata));
    b.metadata.title = name;
    b.style_profiles = std::move(profiles);
    if (!sections.empty()) b.sections = json::read_text<std::vector<model::Section>>(sections).value();
    auto created = create_project_folder(root() / "shelf", name, b, false);
    EXPECT_TRUE(created.ok());
    return created.ok() ? created->folder : fs::path();
  }
  void series(std::vector<std::pair<fs::path, std::uint32_t>> members) {
    model::Series s{"s", "Saga", {}, std::nullopt};
    for (auto& [path, position] : members)
      s.books.push_back({path.string(), position, std::nullopt, std::nullopt});
    ASSERT_TRUE(write_series_registry(registry(), {s}));
  }
  static model::Book loaded(const fs::path& project) {
    auto b = load_member_book(project);
    EXPECT_TRUE(b.ok()) << (b ? "" : b.error());
    return b ? b->book : model::Book{};
  }
  static std::vector<std::string> titles(const std::optional<std::vector<model::AlsoByEntry>>& list) {
    std::vector<std::string> out;
    for (const auto& e : list.value_or(std::vector<model::AlsoByEntry>{})) out.push_back(e.title);
    return out;
  }
};

TEST_F(MemberBookTasks, StylePushReplacesInPlaceOrAppendsAndSkipsTheSource) {
  const fs::path source = book("Source", {profile("house", "House v2")});
  const fs::path has = book("Has", {profile("house", "House v1"), profile("other", "Other")});
  const fs::path lacks = book("Lacks", {profile("other", "Other")});
  const fs::path gone = root() / "shelf" / "Gone.bookproj";
  // The source is listed under another text of its folder.
  series({{lacks, 3}, {fs::path(source.parent_path() / "." / source.filename()), 2}, {has, 1}, {gone, 4}});

  auto outcomes = push_series_style_walk(registry(), "s", source.string(), "house");
  ASSERT_TRUE(outcomes.ok()) << outcomes.error();
  ASSERT_EQ(outcomes->size(), 3u);
  EXPECT_EQ(json::write_compact(*outcomes), R"([{"projectPath":")" + has.string() +
                                                R"(","ok":true},{"projectPath":")" + lacks.string() +
                                                R"(","ok":true},{"projectPath":")" + gone.string() +
                                                R"(","ok":false,"error":")" + kUnopenable + R"("}])");
  const model::Book replaced = loaded(has);
  ASSERT_EQ(replaced.style_profiles.size(), 2u);
  EXPECT_EQ(replaced.style_profiles[0].name, "House v2");  // its place kept
  EXPECT_EQ(replaced.active_style_profile_id, "house");
  const model::Book appended = loaded(lacks);
  ASSERT_EQ(appended.style_profiles.size(), 2u);
  EXPECT_EQ(appended.style_profiles[1].id, "house");
  EXPECT_EQ(appended.active_style_profile_id, "house");
  EXPECT_FALSE(appended.updated_at.empty());
  EXPECT_EQ(loaded(source).style_profiles.size(), 1u);

  EXPECT_EQ(push_series_style_walk(registry(), "s", has.string(), "missing").error(),
            "That style profile could not be found in the source book.");
  EXPECT_EQ(push_series_style_walk(registry(), "s", (root() / "x").string(), "house").error(),
            "The source book is not part of this series.");
  EXPECT_EQ(push_series_style_walk(registry(), "s", gone.string(), "house").error(),
            "The source book could not be opened, so no styles were pushed.");
  EXPECT_EQ(push_series_style_walk(registry(), "t", source.string(), "house").error(), kSeriesNotFound);
}

TEST_F(MemberBookTasks, ASeriesOfOnlyTheSourceHasNoOutcomes) {
  const fs::path source = book("Alone", {profile("house", "House")});
  series({{source, 1}});
  auto outcomes = push_series_style_walk(registry(), "s", source.string(), "house");
  ASSERT_TRUE(outcomes.ok());
  EXPECT_TRUE(outcomes->empty());
  // Its expected "Also by" list is empty, like its absent one: not stale.
  auto stale = stale_books_walk(registry(), root() / "no-shared-blocks.json", "s");
  ASSERT_TRUE(stale.ok()) << stale.error();
  EXPECT_EQ(json::write_compact(*stale),
            R"([{"projectPath":")" + source.string() + R"(","staleSharedBlocks":[],"alsoByStale":false}])");
}

TEST_F(MemberBookTasks, AlsoByListsTheOtherMembersThatOpened) {
  const fs::path one = book("One", {}, R"("series":{"name":"Saga","position":1},)");
  const fs::path two = book("Two", {}, R"("storeLinks":[{"platform":"p","url":"u"}],)");
  const fs::path three = book("Three");
  const fs::path gone = root() / "shelf" / "Gone.bookproj";
  series({{three, 3}, {gone, 2}, {one, 1}, {two, 4}});

  auto before = stale_books_walk(registry(), root() / "none.json", "s");
  ASSERT_TRUE(before.ok());
  ASSERT_EQ(before->size(), 4u);
  EXPECT_TRUE((*before)[0].also_by_stale);
  EXPECT_EQ((*before)[1].error, std::optional<std::string>(kUnopenable));
  EXPECT_FALSE((*before)[1].also_by_stale);

  auto outcomes = series_apply_also_by_task(registry(), "s");
  ASSERT_TRUE(outcomes.ok()) << outcomes.error();
  ASSERT_EQ(outcomes->size(), 4u);
  EXPECT_TRUE((*outcomes)[0].ok);
  EXPECT_EQ((*outcomes)[1], (model::SeriesBookOutcome{gone.string(), false, std::string(kUnopenable)}));
  EXPECT_EQ(titles(loaded(one).also_by), (std::vector<std::string>{"Three", "Two"}));
  EXPECT_EQ(titles(loaded(three).also_by), (std::vector<std::string>{"One", "Two"}));
  const model::Book second = loaded(two);
  EXPECT_EQ(titles(second.also_by), (std::vector<std::string>{"One", "Three"}));
  EXPECT_EQ(json::write_compact((*second.also_by)[0]), R"({"title":"One","series":"Saga"})");
  EXPECT_EQ(json::write_compact((*loaded(one).also_by)[1]),
            R"({"title":"Two","storeLinks":[{"platform":"p","url":"u"}]})");

  // The books are opened in the order given, each its book or why it did not open.
  const auto opened = open_member_books({{gone.string(), 1, {}, {}}, {one.string(), 2, {}, {}}});
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].error(), kUnopenable);
  EXPECT_EQ(opened[1]->book.metadata.title, "One");

  auto after = stale_books_walk(registry(), root() / "none.json", "s");
  ASSERT_TRUE(after.ok());
  for (const auto& row : *after) EXPECT_FALSE(row.also_by_stale) << row.project_path;
}

TEST_F(MemberBookTasks, MetadataSyncWritesEachMembersPositionAndTheMemberCount) {
  const fs::path one = book("One");
  const fs::path two = book("Two");
  const fs::path gone = root() / "shelf" / "Gone.bookproj";
  series({{two, 4}, {gone, 2}, {one, 1}});

  auto outcomes = sync_series_metadata_walk(registry(), "s", "");
  ASSERT_TRUE(outcomes.ok()) << outcomes.error();
  EXPECT_EQ(json::write_compact(*outcomes), R"([{"projectPath":")" + one.string() +
                                                R"(","ok":true},{"projectPath":")" + gone.string() +
                                                R"(","ok":false,"error":")" + kUnopenable +
                                                R"("},{"projectPath":")" + two.string() + R"(","ok":true}])");
  // The name as the command gave it, even empty; the position as stored; every member counted.
  EXPECT_EQ(json::write_compact(*loaded(two).metadata.series), R"({"name":"","position":4,"totalBooks":3})");
  auto points = list_book_snapshots(two);
  ASSERT_TRUE(points.ok());
  ASSERT_EQ(points->size(), 1u);
  EXPECT_NE(points->front().file.find("-series-sync"), std::string::npos);

  // The same step for one member alone.
  EXPECT_TRUE(sync_member_metadata({one.string(), 7, std::nullopt, std::nullopt}, "Saga", 9).ok);
  EXPECT_EQ(json::write_compact(*loaded(one).metadata.series),
            R"({"name":"Saga","position":7,"totalBooks":9})");
  // The match step gives the source's own entry no outcome and changes nothing there.
  const model::Book before = loaded(one);
  EXPECT_FALSE(apply_match_to_book({one.string(), 1, std::nullopt, std::nullopt}, one.string(), before,
                                   {model::MatchField::author})
                   .has_value());
  EXPECT_EQ(loaded(one), before);
}

TEST_F(MemberBookTasks, StaleSharedBlocksAreTheChangedPlacements) {
  const std::string placed =
      R"([{"kind":"back_matter","id":"bm","role":"about","sharedBlockId":"sb","nodes":[]},)"
      R"({"kind":"back_matter","id":"gone","role":"about","sharedBlockId":"deleted","nodes":[]}])";
  const fs::path member = book("Placed", {}, "", placed);
  series({{member, 1}});
  const fs::path blocks = root() / "shared-blocks.json";
  testing::write_text(
      blocks, R"([{"id":"sb","name":"n","role":"about","nodes":[{"kind":"paragraph","id":"p","runs":[]}],)"
              R"("updatedAt":"t","contentHash":"h"}])");
  auto rows = stale_books_walk(registry(), blocks, "s");
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ((*rows)[0].stale_shared_blocks, std::vector<std::string>{"bm"});
  testing::write_text(blocks, "{");
  EXPECT_EQ(stale_books_walk(registry(), blocks, "s").error(),
            "Your shared blocks file appears to be damaged and could not be read.");
}

TEST_F(MemberBookTasks, BatchExportReportsEachMember) {
  model::ReleasePreset preset{"Launch", {}, false};
  const ReleasePackExport never = [](const model::Book&, const fs::path&, const model::ReleasePreset&)
      -> Result<std::vector<model::ReleaseArtifact>> { return make_error("not called"); };
  // The formats are judged before the registry is read.
  EXPECT_EQ(export_series_walk(registry(), "unknown", preset, false, never).error(),
            "No formats selected for the release pack.");

  const fs::path good = book("Good");
  const fs::path failing = book("Failing");
  const fs::path gone = root() / "shelf" / "Gone.bookproj";
  series({{good, 1}, {failing, 2}, {gone, 3}});
  auto read =
      json::read_text<model::ReleasePreset>(R"({"name":"Launch","formats":["print_pdf"],"watermark":false})");
  ASSERT_TRUE(read.ok()) << read.error();
  preset = *read;
  std::vector<bool> watermarks;
  const ReleasePackExport fake =
      [&](const model::Book& b, const fs::path&,
          const model::ReleasePreset& used) -> Result<std::vector<model::ReleaseArtifact>> {
    watermarks.push_back(used.watermark);
    if (b.metadata.title == "Failing") return make_error("Cannot create release pack folder: x");
    return std::vector<model::ReleaseArtifact>{{"print", true, "/p.pdf"}, {"epub", false, "e"}};
  };
  // Every member is told as its row is finished, the unopened one too.
  std::vector<std::string> finished;
  const ExportRowDone row_done = [&](const model::SeriesExportRow& row, std::size_t index,
                                     std::size_t total) {
    finished.push_back(std::to_string(index) + "/" + std::to_string(total) + " " +
                       fs::path(row.project_path).stem().string());
  };
  auto outcomes = export_series_walk(registry(), "s", preset, true, fake, row_done);
  ASSERT_TRUE(outcomes.ok()) << outcomes.error();
  EXPECT_EQ(finished, (std::vector<std::string>{"0/3 Good", "1/3 Failing", "2/3 Gone"}));
  ASSERT_EQ(outcomes->size(), 3u);
  EXPECT_FALSE((*outcomes)[0].ok);  // one artifact failed
  EXPECT_EQ((*outcomes)[0].artifacts.size(), 2u);
  EXPECT_FALSE((*outcomes)[0].error);
  EXPECT_EQ((*outcomes)[1].error, std::optional<std::string>("Cannot create release pack folder: x"));
  EXPECT_TRUE((*outcomes)[1].artifacts.empty());
  EXPECT_EQ((*outcomes)[2].error, std::optional<std::string>(kUnopenable));
  EXPECT_EQ(watermarks, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace sorvel::persistence
