// The reviewed rename plan: every target checked against the preview, snapshotted, then written
// together.
#include "src/persistence/series/series_rename_plan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "src/persistence/apparatus/apparatus_snapshots.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "tests/persistence/series/rename_plan_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// Adds nothing to the base fixture. Each test builds its own plan with make_rename_plan under
// root(), so the tests share no books, Worlds or registry.
class RenamePlanTest : public testing::ProjectTest {};

TEST_F(RenamePlanTest, WritesEveryTargetAfterItsSnapshot) {
  auto plan = testing::make_rename_plan(root());
  auto counts = apply_series_rename_plan(plan.registry, "s-1", plan.updates, plan.worlds, plan.apparatus);
  ASSERT_TRUE(counts.ok()) << counts.error();
  // Comparing the compact JSON pins the key names and their order as well as the numbers: three
  // books, two Worlds and one apparatus file.
  EXPECT_EQ(json::write_compact(*counts), R"({"books":3,"worlds":2,"apparatus":1})");
  for (const fs::path& project : plan.books) {
    EXPECT_EQ(load_project(project).value().book.metadata.series->name, "Tides of Salt");
    // Exactly one snapshot for each book shows that the plan took it once, and that building the
    // fixture left none behind.
    auto points = list_book_snapshots(project).value();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].reason, "series-rename");
  }
  for (const fs::path& world_file : plan.world_files) {
    EXPECT_EQ(load_world_file(world_file).value()->description, "A Tides of Salt world");
    EXPECT_TRUE(fs::exists(world_file.parent_path() / "world-snapshots"));
  }
  // The single apparatus target belongs to the first book, so only that file is read back.
  EXPECT_TRUE(load_apparatus_file(plan.books[0]).permissions_enabled);
  // Nothing of the transaction stays beside the registry.
  for (const auto& entry : fs::directory_iterator(plan.registry.parent_path()))
    EXPECT_EQ(entry.path().filename(), "series.json");
}

// The Worlds of the plan are written under the World save lock: while another writer holds it,
// nothing of the plan is written.
TEST_F(RenamePlanTest, WorldsWaitForTheWorldSaveLock) {
  auto plan = testing::make_rename_plan(root());
  // The raw texts are kept, not parsed values, so that even a rewrite with the same meaning but
  // other bytes would show.
  const std::string world_before = testing::read_text(plan.world_files[1]);
  const std::string book_before = testing::read_text(plan.books[2] / "book.json");
  // Declared outside the block because get() must come after the lock is released. Called inside
  // it, get() would wait for a plan that itself waits for other_writer.
  std::future<Result<model::SeriesUpdateCounts>> applied;
  {
    WorldSaveLock other_writer;
    ASSERT_TRUE(other_writer.held());
    // The plan has to run on a second thread since it blocks. With std::launch::async named,
    // wait_for reports timeout for a running call; a deferred one would report deferred and never
    // start by itself.
    applied = std::async(std::launch::async, [&] {
      return apply_series_rename_plan(plan.registry, "s-1", plan.updates, plan.worlds, plan.apparatus);
    });
    // The half second does two jobs: it shows the call has not returned, and it gives a wrongly
    // early write time to reach the disk before the files are read.
    EXPECT_EQ(applied.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    // Read without any lock: the plan holds the storage lock while it waits.
    EXPECT_EQ(testing::read_text(plan.world_files[1]), world_before);
    EXPECT_EQ(testing::read_text(plan.books[2] / "book.json"), book_before);
  }
  // other_writer went out of scope at the brace above, so the waiting plan can now take the lock
  // and finish.
  auto counts = applied.get();
  ASSERT_TRUE(counts.ok()) << counts.error();
  EXPECT_EQ(load_world_file(plan.world_files[1]).value()->description, "A Tides of Salt world");
}

TEST_F(RenamePlanTest, RefusesPlansThatNoLongerMatchWithoutWritingAnything) {
  auto plan = testing::make_rename_plan(root());
  // Kept for the last check, which compares the title on disk after all the refusals.
  const std::string stored = load_project(plan.books[1]).value().book.metadata.title;
  struct Case {
    const char* name;
    std::function<void(testing::RenamePlan&)> spoil;
    std::string error;
  };
  // Each case departs from the good plan in one way and gives the whole error text. In "twice" the
  // second path is the first plus a slash, so the duplicate check has to see through a trailing
  // separator. Texts that name a file take it from the unspoiled plan.
  const std::vector<Case> cases = {
      {"nothing", [](auto& p) { p.updates.clear(), p.worlds.clear(), p.apparatus.clear(); },
       "No reviewed manuscript changes were supplied."},
      {"twice", [](auto& p) { p.updates[1].project_path = p.updates[0].project_path + "/"; },
       "The same book appeared twice in the rename plan."},
      {"changed", [](auto& p) { p.updates[2].expected_book.metadata.title = "Other"; },
       plan.updates[2].project_path +
           " changed after the rename preview, so nothing was renamed. Run the preview again."},
      {"other book", [](auto& p) { p.updates[0].book.id = "someone-else"; },
       plan.updates[0].project_path + " now contains a different book, so nothing was renamed."},
      {"foreign world",
       [&](auto& p) { p.worlds[0].world_file = (root() / "elsewhere" / "world.json").string(); },
       "A rename target is not this series' world."},
      {"world changed", [](auto& p) { p.worlds[1].expected_world.name = "Renamed"; },
       plan.worlds[1].world_file +
           " changed after the rename preview, so nothing was renamed. Run the preview again."},
      {"index twice", [](auto& p) { p.apparatus.push_back(p.apparatus[0]); },
       "The same index appeared twice in the rename plan."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one spoiling from leaking into the next, so each error has
    // a single cause.
    testing::RenamePlan spoiled = plan;
    c.spoil(spoiled);
    auto r =
        apply_series_rename_plan(plan.registry, "s-1", spoiled.updates, spoiled.worlds, spoiled.apparatus);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
  // The updates are good here and only the series id is unknown.
  EXPECT_EQ(apply_series_rename_plan(plan.registry, "nope", plan.updates, {}, {}).error(),
            "That series could not be found. It may have been deleted.");
  // One sweep after all the refusals covers every case. The old series name shows that no book was
  // written, and the empty lists show that a refusal comes before the first snapshot.
  for (const fs::path& project : plan.books) {
    EXPECT_EQ(load_project(project).value().book.metadata.series->name, "Tides");
    EXPECT_TRUE(list_book_snapshots(project).value().empty());
  }
  EXPECT_EQ(load_project(plan.books[1]).value().book.metadata.title, stored);
}

TEST_F(RenamePlanTest, AllowedWorldsAndApparatusTargetsComeFromTheMembers) {
  auto plan = testing::make_rename_plan(root());
  const auto members = load_series_list(plan.registry).value().front().books;
  // One world.json for each member, in member order: three allowed files, although the plan itself
  // changes only two Worlds.
  EXPECT_EQ(member_world_files(members),
            (std::vector<fs::path>{plan.books[0] / "world.json", plan.books[1] / "world.json",
                                   plan.books[2] / "world.json"}));
  // A member without an apparatus file is planned against the empty apparatus it loads as.
  auto planned = check_apparatus_updates(members, {{plan.books[1].string(), {}, {}}});
  ASSERT_TRUE(planned.ok()) << planned.error();
  ASSERT_EQ(planned->size(), 1u);
  EXPECT_EQ((*planned)[0].project, plan.books[1]);
  // Checking alone must not create the file it planned against.
  EXPECT_FALSE(fs::exists(plan.books[1] / "apparatus.json"));
  EXPECT_EQ(check_apparatus_updates(members, {{(root() / "Other.bookproj").string(), {}, {}}}).error(),
            "A rename target is no longer part of this series.");
}

}  // namespace
}  // namespace sorvel::persistence
