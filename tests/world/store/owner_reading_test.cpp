// The World owner inspection shared by entry changes and independent copies: which books own a
// World, which of their files it reads, the limits it reads them under, and a revision that
// changes exactly when something it read changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "json/text.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

const std::string kWorld =
    R"({"id":"w","name":"W","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z"})";

class OwnerInspection : public testing::ProjectTest {
 protected:
  fs::path registry() const { return root() / "home/.sorvel/series.json"; }
};

TEST_F(OwnerInspection, ReadsTheBookThatHoldsTheWorldWithEveryDraft) {
  const fs::path book = fs::canonical(make_project("Dawn"));
  write_text(book / "world.json", kWorld);
  auto inspection = read_world_with_owner(book / "world.json", registry());
  ASSERT_TRUE(inspection) << inspection.error();
  ASSERT_EQ(inspection->owners.size(), 1u);
  EXPECT_EQ(inspection->owners[0].draft_id, "draft-1");
  // A book without a draft list still has it as a source, read as missing.
  bool drafts_listed = false;
  for (const SourceRevision& s : inspection->sources)
    if (s.path == "drafts.json") drafts_listed = !s.revision.has_value();
  EXPECT_TRUE(drafts_listed);
  const std::string revision = inspection_revision(*inspection);
  EXPECT_EQ(inspection_revision(*read_world_with_owner(book / "world.json", registry())), revision);

  // A file of another kind in the drafts folder is no manuscript; an unlisted `.json` one stops.
  fs::create_directories(book / "drafts");
  write_text(book / "drafts/notes.txt", "n");
  auto again = read_world_with_owner(book / "world.json", registry());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(inspection_revision(*again), revision);
  write_text(book / "drafts/stray.json", "{}");
  EXPECT_EQ(read_world_with_owner(book / "world.json", registry()).error(),
            "A dormant manuscript is not registered in its draft list: drafts/stray.json");
  fs::remove(book / "drafts/stray.json");

  // A manuscript that is a link to a good one is refused before it is read.
  fs::rename(book / "book.json", root() / "elsewhere.json");
  fs::create_symlink(root() / "elsewhere.json", book / "book.json");
  EXPECT_EQ(read_world_with_owner(book / "world.json", registry()).error(),
            "Transaction paths cannot contain symlinks");
}

// The owning book's manifest is read strictly: a key given twice is refused, not settled by the
// later copy.
TEST_F(OwnerInspection, AManifestThatRepeatsAKeyIsRefused) {
  const fs::path book = fs::canonical(make_project("Dawn"));
  write_text(book / "world.json", kWorld);
  std::string manifest = testing::read_text(book / "manifest.json");
  manifest.insert(1, "\"version\":\"9\",");
  write_text(book / "manifest.json", manifest);
  auto read = read_world_with_owner(book / "world.json", registry());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().rfind("Duplicate JSON object key at \"/version\".", 0), 0u) << read.error();
}

TEST_F(OwnerInspection, ReadsTheWorldUpToItsLimitAndNoFurther) {
  const fs::path folder = root() / "Lore";
  fs::create_directories(folder);
  EXPECT_EQ(read_world_with_owner(folder / "World.json", registry()).error(),
            "Choose an authoring world.json file for entry merging.");
  write_text(folder / "world.json", kWorld + std::string(33'554'432 - kWorld.size(), ' '));
  auto inspection = read_world_with_owner(folder / "world.json", registry());
  ASSERT_TRUE(inspection) << inspection.error();
  EXPECT_TRUE(inspection->owners.empty());  // no manifest, no series
  write_text(folder / "world.json", kWorld + std::string(33'554'433 - kWorld.size(), ' '));
  EXPECT_EQ(read_world_with_owner(folder / "world.json", registry()).error(),
            "Merge source exceeds its size limit: " + fs::canonical(folder / "world.json").string());
}

TEST_F(OwnerInspection, ABookOfASeriesWithASharedWorldDoesNotOwnItsOwnWorld) {
  const fs::path book = fs::canonical(make_project("Dawn"));
  write_text(book / "world.json", kWorld);
  const fs::path shared = root() / "Saga.sorvelworld";
  fs::create_directories(shared);
  write_text(shared / "world.json", kWorld);
  fs::create_directories(registry().parent_path());
  write_text(registry(), R"([{"id":"s","name":"Saga","books":[{"projectPath":)" +
                             json::write_compact(json::Value(book.string())) +
                             R"(,"position":0}],"worldPath":)" +
                             json::write_compact(json::Value(shared.string())) + "}]");
  auto own = read_world_with_owner(book / "world.json", registry());
  ASSERT_TRUE(own) << own.error();
  EXPECT_TRUE(own->owners.empty());
  auto series = read_world_with_owner(shared / "world.json", registry());
  ASSERT_TRUE(series) << series.error();
  ASSERT_EQ(series->owners.size(), 1u);
  EXPECT_EQ(series->roots.at(series->owners[0].owner), book);
  ASSERT_TRUE(series->registry_revision);
}

}  // namespace
}  // namespace sorvel::persistence
