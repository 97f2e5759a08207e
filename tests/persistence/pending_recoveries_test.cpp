// Interrupted operations are finished when a project is loaded; what cannot be finished keeps
// the project closed.
#include "src/persistence/recovery/pending_recoveries.hpp"

#include <gtest/gtest.h>

#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/files/content_hash.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::book_from;
using testing::book_text;
using testing::read_text;
using testing::write_text;

class Recoveries : public testing::ProjectTest {};

TEST_F(Recoveries, AnInterruptedImageImportIsFinishedByTheNextLoad) {
  const fs::path folder = fs::canonical(make_project());
  const std::string old_book = read_text(folder / "book.json");
  const std::string new_book = model::write_book(book_from(book_text(
      R"({"kind":"image","id":"i","assetId":"a","altText":"","caption":"","widthPct":50.0,"align":"center"})")));
  const fs::path transaction = folder / ".manuscript-import-transaction";
  auto import = [&] {
    return commit_file_transaction(transaction, {{"book", folder}},
                                   {{"book", "assets/picture.png", std::nullopt, "PNG bytes"},
                                    {"book", "book.json", content_hash_hex(old_book), new_book}},
                                   {})
        .ok();
  };
  const int steps = testing::count_steps([&] { import(); });
  ASSERT_GT(steps, 5);
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  for (int k = 1; k < steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    testing::run_killed_at(k, nullptr, import);
    auto loaded = load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    EXPECT_FALSE(fs::exists(transaction));
    const std::string book = read_text(folder / "book.json");
    ASSERT_TRUE(book == old_book || book == new_book);
    EXPECT_EQ(fs::exists(folder / "assets" / "picture.png"), book == new_book);
  }
}

TEST_F(Recoveries, NothingPendingLoadsAndAnImmutableBaseIsRefused) {
  const fs::path folder = make_project();
  auto none = check_pending_recoveries(folder);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);

  const fs::path base = root() / "branch" / "base";
  fs::create_directories(base);
  write_text(root() / "branch" / "branch.json", "{}");
  fs::rename(folder, base / "book");
  fs::create_directories(base / "book" / ".manuscript-import-transaction");
  auto loaded = load_project(base / "book");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(
      loaded.error_text(),
      "Invalid manifest: This folder is part of an immutable branch base. Open the working branch instead.");
  EXPECT_TRUE(fs::exists(base / "book" / ".manuscript-import-transaction"));
}

TEST_F(Recoveries, BranchRecoveryOwnersAreChecked) {
  const fs::path book = fs::canonical(make_project());
  fs::create_directories(root() / "world");
  const fs::path world = fs::canonical(root() / "world");
  Owners good{book.string(), (world / "world.json").string(), "book.json", "b", "w", std::nullopt};
  ASSERT_TRUE(check_recovery_owners(good).ok());
  struct Case {
    const char* what;
    Owners owners;
    std::string expected;
  };
  auto with = [&](auto change) {
    Owners o = good;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"a book folder not in canonical form", with([&](Owners& o) { o.book_root = book.string() + "/."; }),
       "Recovery owners must use canonical folders"},
      {"a World file other than world.json",
       with([&](Owners& o) { o.world_file = (world / "w.json").string(); }),
       "Invalid recovery owner identity"},
      {"an empty book id", with([](Owners& o) { o.book_id.clear(); }), "Invalid recovery owner identity"},
      {"a World file without folder", with([](Owners& o) { o.world_file = "world.json"; }),
       "Recovery World parent is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_recovery_owners(c.owners);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), c.expected);
  }

  // Without the branch store nothing can be proven: the marker stays and the load is refused.
  BranchRecoveryRecord record{1, "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e", good};
  write_text(book / ".branch-recovery.json", json::write_pretty(record));
  auto loaded = load_project(book);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error_text(),
            "Invalid manifest: Finish pending branch recovery before editing this book or World");
  EXPECT_TRUE(fs::exists(book / ".branch-recovery.json"));

  // With every owner's marker in place and the journal gone, the markers are removed.
  write_text(world / ".branch-recovery.json", json::write_pretty(record));
  auto owners = check_recovery_owners(good);
  ASSERT_TRUE(owners.ok());
  record.id = "1b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e";
  EXPECT_EQ(read_recovery_owners(record, *owners).error(),
            "Another recovery owns this folder; registration retained");
  record.id = "0b5e9c1e-55a4-4d7e-9a39-2d9a7c1f0d3e";
  ASSERT_TRUE(read_recovery_owners(record, *owners).ok());
  EXPECT_FALSE(fs::exists(book / ".branch-recovery.json"));
  EXPECT_FALSE(fs::exists(world / ".branch-recovery.json"));
  EXPECT_TRUE(load_project(book).ok());
}

TEST_F(Recoveries, ProjectFolderStateHoldsTheLock) {
  auto state = check_project_folder_state(root() / "not-there");
  ASSERT_TRUE(state.ok());
  EXPECT_TRUE(storage_lock_held());
}

}  // namespace
}  // namespace sorvel::persistence
