// A book opens and saves at any size, so every feature that reads its file does too: the shelf,
// the preview record, suggested edits, branches, the manuscript import, snapshots and drafts.
#include <gtest/gtest.h>

#include "src/import/saved_project.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/preview_record.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/shelf/shelf_book_view.hpp"
#include "src/persistence/shelf/shelf_reads.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/suggestion_store/suggestion_context.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

class LargeBook : public testing::ProjectTest {};

// White space after the book takes its file past the largest size read for a book file.
TEST_F(LargeBook, EveryReaderOfTheBookFileReadsItWhole) {
  const fs::path folder = make_project();
  testing::write_text(folder / "book.json",
                      testing::book_text() + std::string(size_cap(FileKind::Book) + 16, ' '));
  testing::write_text(folder / "world.json", R"({"id":"w1","name":"Marsh","createdAt":"c","updatedAt":"u"})");
  ASSERT_TRUE(load_project(folder).ok());

  auto meta = read_shelf_book_meta(folder);
  EXPECT_TRUE(meta.ok()) << meta.error();
  auto counts = read_book_counts(folder);
  EXPECT_TRUE(counts.ok()) << counts.error();
  EXPECT_TRUE(take_preview_fingerprint(folder).has_value());
  {
    auto suggestions = open_suggestion_store(folder);
    EXPECT_TRUE(suggestions.ok()) << suggestions.error();
  }
  auto owners = resolve_branch_owners(folder.string(), root() / "no-series.json");
  EXPECT_TRUE(owners.ok()) << owners.error();
  auto imported = importers::load_saved_project(folder);
  EXPECT_TRUE(imported.ok()) << imported.error();

  auto snapshot = snapshot_saved_book(folder, "large");
  EXPECT_TRUE(snapshot.ok()) << snapshot.error();
  auto drafts = create_draft(folder, std::string("Second"));
  EXPECT_TRUE(drafts.ok()) << drafts.error();
  fs::remove_all(folder / "drafts");
}

// A World opens at any size too, so the owners of its book, which every branch command resolves
// first, read and hash it whole.
TEST_F(LargeBook, TheBranchOwnersReadTheWorldWhole) {
  const fs::path folder = make_project();
  const std::string world = R"({"id":"w1","name":"Marsh","createdAt":"c","updatedAt":"u"})" +
                            std::string(size_cap(FileKind::Record) + 16, ' ');
  testing::write_text(folder / "world.json", world);
  auto owners = resolve_branch_owners(folder.string(), root() / "no-series.json");
  ASSERT_TRUE(owners.ok()) << owners.error();
  EXPECT_EQ(owners->world_name, "Marsh");
  EXPECT_EQ(owners->world_sha256, content_hash_hex(world));
}

}  // namespace
}  // namespace sorvel::persistence
