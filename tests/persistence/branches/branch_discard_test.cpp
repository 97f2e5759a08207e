// Discarding and restoring a branch through a review token.
#include "src/persistence/branches/lifecycle/branch_discard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "src/persistence/branches/lifecycle/branch_listing.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/uuid.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

TEST_F(BranchTest, DiscardAndRestoreFollowTheirReview) {
  auto book = make_book();
  auto created = branch_ok(book);
  const std::string id = created.snapshot.identity.id;
  const std::string path = book.string();

  auto review = review_branch_discard(path, registry(), id);
  ASSERT_TRUE(review.ok()) << review.error();
  EXPECT_EQ(review->name, "Dark ending");
  EXPECT_EQ(review->book_title, "T");
  EXPECT_FALSE(review->discarded);

  auto done = set_branch_discarded(path, registry(), id, review->token, true);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(done->discarded);
  EXPECT_FALSE(done->warning);
  EXPECT_EQ(read_branch_state(created.project_path).error(),
            "This branch is discarded. Restore it from the original book before opening or editing it");
  EXPECT_TRUE(list_branches(path, registry())->entries[0].discarded);
  // The same token again, or for the other direction, is stale.
  EXPECT_EQ(set_branch_discarded(path, registry(), id, review->token, false).error(),
            "The branch changed; review discard or restore again");

  auto again = review_branch_discard(path, registry(), id);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->discarded);
  EXPECT_NE(again->token, review->token);
  auto restored = set_branch_discarded(path, registry(), id, again->token, false);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_FALSE(restored->discarded);
  EXPECT_TRUE(read_branch_state(created.project_path).ok());

  // Any edit of the working copy after the review makes its token stale.
  auto before_edit = review_branch_discard(path, registry(), id);
  write_text(std::filesystem::path(created.project_path) / "notes.txt", "n");
  EXPECT_EQ(set_branch_discarded(path, registry(), id, before_edit->token, true).error(),
            "The branch changed; review discard or restore again");

  EXPECT_EQ(review_branch_discard(path, registry(), "not-a-uuid").error(), "Invalid branch identity");
  auto other = make_book("Other");
  EXPECT_EQ(review_branch_discard(other.string(), registry(), id).error(),
            "This branch does not belong to the original book");
}

namespace fs = std::filesystem;

// What the set step sees while the record is being written, through the storage-step hook.
struct Publication {
  static inline fs::path working;
  static inline std::string planted;  // written as the record right before it is published
  static inline std::set<std::string> temporaries;
  static inline bool linked = false;  // the record appeared as a second name of the temporary
  static void hook(const char* step) {
    if (std::string_view(step).ends_with(":linked")) {
      for (const auto& name : temporaries)
        linked = linked || fs::equivalent(working / name, working / ".branch-discarded.json");
      return;
    }
    if (!std::string_view(step).ends_with(":synced")) return;
    for (const auto& entry : fs::directory_iterator(working)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".branch-marker-") && is_uuid(name.substr(15))) temporaries.insert(name);
    }
    if (!planted.empty()) write_text(working / ".branch-discarded.json", planted);
  }
};

TEST_F(BranchTest, TheDiscardRecordIsPublishedWholeAndNeverReplacesOne) {
  auto book = make_book();
  auto created = branch_ok(book);
  const std::string id = created.snapshot.identity.id;
  const fs::path working = created.project_path;
  const fs::path record = working / ".branch-discarded.json";
  const std::string planted = R"({"version":1,"branchId":")" + id + R"(","discardedAt":"planted"})";
  const struct {
    const char* what;
    std::string planted;
  } cases[] = {{"a clear way", ""}, {"another writer's record appears first", planted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(record);
    Publication::working = working;
    Publication::planted = c.planted;
    Publication::temporaries.clear();
    Publication::linked = false;
    auto review = review_branch_discard(book.string(), registry(), id);
    ASSERT_TRUE(review.ok()) << review.error();
    set_storage_step_hook(&Publication::hook);
    auto done = set_branch_discarded(book.string(), registry(), id, review->token, true);
    set_storage_step_hook(nullptr);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_TRUE(done->discarded);
    EXPECT_EQ(Publication::temporaries.size(), 1u) << "written under a .branch-marker-<uuid> name";
    for (const auto& entry : fs::directory_iterator(working)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".branch-marker-")) << "a temporary stayed";
    }
    if (c.planted.empty()) {
      EXPECT_FALSE(done->warning);
      EXPECT_TRUE(Publication::linked) << "published as a hard link of the written temporary";
      EXPECT_EQ(read_text(record).find("planted"), std::string::npos);
    } else {
      // The record already there stays; the failed publication is the warning, since the state
      // read back is the one asked for.
      EXPECT_EQ(read_text(record), c.planted);
      ASSERT_TRUE(done->warning);
      EXPECT_EQ(*done->warning, "File exists (os error 17)");
    }
  }
}

// A record is read whole, whatever its size: one too large to be a record is still just not a
// readable record, never a size complaint.
TEST_F(BranchTest, ADiscardRecordOfAnySizeIsReadWhole) {
  auto book = make_book();
  auto created = branch_ok(book);
  const fs::path record = fs::path(created.project_path) / ".branch-discarded.json";
  write_text(record, "{");
  fs::resize_file(record, 64ull * 1024 * 1024 + 1);
  EXPECT_EQ(read_branch_discard_record(created.project_path, created.snapshot.identity.id).error(),
            "Invalid branch discard record");
}

TEST_F(BranchTest, TheDiscardRecordFoundAtTheInspectionRefusesBeforeAnythingIsWritten) {
  auto book = make_book();
  auto created = branch_ok(book);
  const std::string id = created.snapshot.identity.id;
  const fs::path record = fs::path(created.project_path) / ".branch-discarded.json";
  const std::string own = R"({"version":1,"branchId":")" + id + R"(","discardedAt":"x"})";
  const std::string changed = "The branch changed; review discard or restore again";
  const struct {
    const char* what;
    bool folder;
    std::string text;  // the record put there after the review; none when empty and no folder
    bool discard;
    std::string refusal;  // of the set; also of a review made then, unless it is `changed`
  } cases[] = {
      {"a record appeared since the review", false, own, true, changed},
      {"a record naming another branch", false, R"({"version":1,"branchId":"other","discardedAt":"x"})", true,
       "Branch discard identity does not match"},
      {"a record that is a folder", true, "", false, "Invalid branch discard record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(record);
    auto review = review_branch_discard(book.string(), registry(), id);
    ASSERT_TRUE(review.ok()) << review.error();
    if (c.folder) {
      fs::create_directory(record);
    } else {
      write_text(record, c.text);
    }
    EXPECT_EQ(set_branch_discarded(book.string(), registry(), id, review->token, c.discard).error(), c.refusal);
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(record));
    } else {
      EXPECT_EQ(read_text(record), c.text);
    }
    if (c.refusal != changed) {
      EXPECT_EQ(review_branch_discard(book.string(), registry(), id).error(), c.refusal);
    }
  }
  // Asked to discard a branch that is already discarded, with a fresh token.
  fs::remove_all(record);
  write_text(record, own);
  auto review = review_branch_discard(book.string(), registry(), id);
  ASSERT_TRUE(review.ok()) << review.error();
  EXPECT_EQ(set_branch_discarded(book.string(), registry(), id, review->token, true).error(), changed);
  EXPECT_EQ(read_text(record), own);
}

TEST_F(BranchTest, TheInspectionFollowsNoLinkAndRefusesAnyRecoveryRecord) {
  auto book = make_book();
  auto created = branch_ok(book);
  const std::string id = created.snapshot.identity.id;
  const fs::path working = created.project_path;
  const fs::path storage = book.parent_path() / ".sorvel-branches";

  // Any entry named .branch-recovery.json in the working copy refuses, a damaged one too.
  for (const char* content : {"{", "{}"}) {
    write_text(working / ".branch-recovery.json", content);
    EXPECT_EQ(review_branch_discard(book.string(), registry(), id).error(),
              "Finish pending branch recovery before discarding or restoring")
        << content;
  }
  fs::remove(working / ".branch-recovery.json");
  ASSERT_TRUE(review_branch_discard(book.string(), registry(), id).ok());

  // The branch store reached through a link is not the book's.
  const fs::path moved = book.parent_path() / "elsewhere";
  fs::rename(storage, moved);
  fs::create_directory_symlink(moved, storage);
  EXPECT_EQ(review_branch_discard(book.string(), registry(), id).error(),
            "Transaction paths cannot contain symlinks");
  fs::remove(storage);
  fs::rename(moved, storage);
}

}  // namespace
}  // namespace sorvel::persistence::testing
