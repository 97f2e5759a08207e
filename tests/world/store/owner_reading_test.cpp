// The World owner inspection shared by entry changes and independent copies: which books own a
// World, which of their files it reads, the limits it reads them under, and a revision that
// changes exactly when something it read changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "json/text.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"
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
  // A series whose shared World the book uses; answers that World's file.
  fs::path share_world(const fs::path& book) {
    const fs::path shared = root() / "Saga.sorvelworld";
    fs::create_directories(shared);
    write_text(shared / "world.json", kWorld);
    fs::create_directories(registry().parent_path());
    write_text(registry(), R"([{"id":"s","name":"Saga","books":[{"projectPath":)" +
                               json::write_compact(json::Value(book.string())) +
                               R"(,"position":0}],"worldPath":)" +
                               json::write_compact(json::Value(shared.string())) + "}]");
    return shared / "world.json";
  }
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
  for (const domain::SourceRevision& s : inspection->sources)
    if (s.path == "drafts.json") drafts_listed = !s.revision.has_value();
  EXPECT_TRUE(drafts_listed);
  const std::string revision = *inspection_revision(*inspection);
  EXPECT_EQ(*inspection_revision(*read_world_with_owner(book / "world.json", registry())), revision);

  // A file of another kind in the drafts folder is no manuscript; an unlisted `.json` one stops.
  fs::create_directories(book / "drafts");
  write_text(book / "drafts/notes.txt", "n");
  auto again = read_world_with_owner(book / "world.json", registry());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*inspection_revision(*again), revision);
  write_text(book / "drafts/stray.json", "{}");
  EXPECT_EQ(read_world_with_owner(book / "world.json", registry()).error(),
            "A dormant manuscript is not registered in its draft list: drafts/stray.json");
  fs::remove(book / "drafts/stray.json");

  // A manuscript that is a link to a good one is refused before it is read: by the project's
  // loader for the book that holds the World, by the owner's own reading for a series book.
  fs::rename(book / "book.json", root() / "elsewhere.json");
  fs::create_symlink(root() / "elsewhere.json", book / "book.json");
  EXPECT_EQ(read_world_with_owner(book / "world.json", registry()).error(),
            "Invalid manifest: Project path 'book.json' must stay inside its folder without aliases: "
            "Transaction paths cannot contain symlinks");
  EXPECT_EQ(read_world_with_owner(share_world(book), registry()).error(),
            "Transaction paths cannot contain symlinks");
}

// The inspection hands out the records it read: the World, and for each manuscript its book and
// the runs that link to an entry, so that no caller reads them a second time.
TEST_F(OwnerInspection, CarriesTheWorldAndEachManuscriptsEntryLinks) {
  const fs::path book = fs::canonical(make_project(
      "Dawn",
      testing::book_text(R"({"kind":"paragraph","id":"p1","runs":[{"text":"Bob","worldRef":"e-bob"}]})")));
  write_text(book / "world.json", kWorld);
  auto inspection = read_world_with_owner(book / "world.json", registry());
  ASSERT_TRUE(inspection) << inspection.error();
  EXPECT_EQ(inspection->world.id, "w");
  EXPECT_EQ(inspection->world.name, "W");
  ASSERT_EQ(inspection->owners.size(), 1u);
  const OwnerManuscript& manuscript = inspection->owners[0];
  EXPECT_EQ(manuscript.book.id, "book-1");
  ASSERT_EQ(manuscript.text_locations.size(), 1u);
  EXPECT_EQ(manuscript.text_locations[0].entry_id, "e-bob");
}

// The revision names every folder it read as JSON text; a folder whose name is not Unicode is
// refused rather than written with its bad bytes replaced, which could make two folders one.
TEST_F(OwnerInspection, ARevisionRefusesAFolderWhoseNameIsNotUnicode) {
  const fs::path made = make_project("Dawn");
  const fs::path book = made.parent_path() / "Dawn\xff";
  fs::rename(made, book);
  write_text(book / "world.json", kWorld);
  auto inspection = read_world_with_owner(book / "world.json", registry());
  ASSERT_TRUE(inspection) << inspection.error();
  auto revision = inspection_revision(*inspection);
  ASSERT_FALSE(revision);
  EXPECT_EQ(revision.error(), "path contains invalid UTF-8 characters");
  auto after = inspection_revision_after(*inspection, {});
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "path contains invalid UTF-8 characters");
}

// The owning book's manifest is parsed as every stored file is: a key given twice keeps its
// later copy.
TEST_F(OwnerInspection, AManifestThatRepeatsAKeyReadsAsAnyStoredFile) {
  const fs::path book = fs::canonical(make_project("Dawn"));
  std::string manifest = testing::read_text(book / "manifest.json");
  manifest.insert(1, "\"version\":\"9\",");
  write_text(book / "manifest.json", manifest);
  auto read = read_world_with_owner(share_world(book), registry());
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->owners.empty());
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
            "Merge source exceeds its size limit: " + (folder / "world.json").string());
}

// The World, the manifest, the active manuscript and the draft list are four sources; every
// dormant draft is one more, up to 2,048 in all.
TEST_F(OwnerInspection, ReadsAtMost2048Sources) {
  const fs::path book = fs::canonical(make_project("Dawn"));
  write_text(book / "world.json", kWorld);
  fs::create_directories(book / "drafts");
  const std::string manuscript = testing::read_text(book / "book.json");
  const auto with_dormant = [&](int count) {
    std::string drafts = R"({"version":1,"activeDraftId":"draft-1","drafts":[{"id":"draft-1","name":"One"})";
    for (int i = 0; i < count; ++i) {
      const std::string id = "d" + std::to_string(i);
      drafts += R"(,{"id":")" + id + R"(","name":"N"})";
      if (!fs::exists(book / "drafts" / (id + ".json")))
        write_text(book / "drafts" / (id + ".json"), manuscript);
    }
    write_text(book / "drafts.json", drafts + "]}");
  };
  with_dormant(2'044);
  auto full = read_world_with_owner(book / "world.json", registry());
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->sources.size(), 2'048u);
  with_dormant(2'045);
  EXPECT_EQ(read_world_with_owner(book / "world.json", registry()).error(),
            "This merge exceeds the 2,048-source review limit.");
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

// The inspection only reads: a book with an interrupted copy is refused, its journal left for the
// recovery that owns it.
TEST_F(OwnerInspection, RefusesABookWithPendingWorkWithoutRecoveringIt) {
  const fs::path book = fs::canonical(make_project("Dawn"));
  write_text(book / "world.json", kWorld);
  fs::create_directories(book / ".world-independent-copy");
  write_text(book / ".world-independent-copy/journal.json", R"({"version":3,"entries":[],"directories":[]})");
  EXPECT_EQ(read_world_with_owner(book / "world.json", registry()).error(),
            "An interrupted independent copy needs recovery. Reopen its destination World before editing.");
  EXPECT_TRUE(fs::exists(book / ".world-independent-copy/journal.json"));
}

class BranchOwnerInspection : public testing::BranchTest {};

// A branch's working World is owned by its branch book alone, whether or not the World file names
// the branch; the same file carried out of its branch is an exported branch World.
TEST_F(BranchOwnerInspection, ABranchWorldIsOwnedByItsBranchBookAlone) {
  const fs::path book = make_book();
  auto created = branch(book);
  ASSERT_TRUE(created) << created.error();
  const fs::path working = fs::canonical(created->project_path);
  const fs::path world_file = working / "world.json";
  auto inspection = read_world_with_owner(world_file, registry());
  ASSERT_TRUE(inspection) << inspection.error();
  ASSERT_EQ(inspection->owners.size(), 1u);
  EXPECT_EQ(inspection->roots.at(inspection->owners[0].owner), working);

  auto document = json::parse(testing::read_text(world_file));
  ASSERT_TRUE(document);
  const bool named = document->find("experimentalBranch") != nullptr;
  if (named) {
    const fs::path exported = root() / "Exported";
    fs::create_directories(exported);
    write_text(exported / "world.json", testing::read_text(world_file));
    EXPECT_EQ(read_world_with_owner(exported / "world.json", registry()).error(),
              "This is an exported branch World. Import it into its matching branch or restore the complete "
              "branch archive before opening it as an authoring World.");
    document->as_object().erase("experimentalBranch");
    write_text(world_file, json::write_pretty(*document));
  }
  auto unnamed = read_world_with_owner(world_file, registry());
  ASSERT_TRUE(unnamed) << unnamed.error();
  ASSERT_EQ(unnamed->owners.size(), 1u);
  EXPECT_TRUE(unnamed->owners[0].branch.has_value());
}

}  // namespace
}  // namespace sorvel::persistence
