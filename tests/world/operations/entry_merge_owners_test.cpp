// The owners an entry-merge recovery finds, compared with those its marker names: recovery goes
// on only when the folders, the World and the owning books are the same.
#include "src/domain/world/operations/entry_merge_owners.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

using model::EntryMergeRecoveryRecord;

// Starts from one set of found owners, builds a marker that agrees with it, and lets each row
// alter that marker, so a refusal traces back to a single change. marker_matches_inspection and
// check_entry_merge_owners must give the same verdict on a row. The second also takes the folder
// that started recovery, and reports a wrong folder with the same error as a wrong marker.
const EntryMergeOwners kFound{
    {{"world", "/home/a/World"}, {"book-0", "/home/a/Book.bookproj"}}, "world-1", {{"book-0", "book-1"}}};

// Values are given in member order, so reordering the record's members would shift them. The maps
// are copied, which leaves kFound untouched when a row edits its marker.
EntryMergeRecoveryRecord marker() {
  return {1, "0c7d8e3a-2f6b-4b8e-9a51-3d2e1f0a9b77", kFound.roots, kFound.world_id, kFound.book_ids};
}

TEST(EntryMergeOwners, TheMarkerMustNameExactlyTheOwnersFound) {
  struct Row {
    const char* name;
    void (*change)(EntryMergeRecoveryRecord&);
    bool matches;
  };
  // Extra separators are forgiven, but "." and ".." are refused rather than resolved, even where
  // they lead back to the same folder. The NUL row passes its length, 15, because a plain literal
  // would end at the NUL and equal the real folder.
  const Row rows[] = {
      {"the owners found", [](EntryMergeRecoveryRecord&) {}, true},
      {"a final separator", [](EntryMergeRecoveryRecord& m) { m.roots["world"] = "/home/a/World/"; }, true},
      {"a doubled separator", [](EntryMergeRecoveryRecord& m) { m.roots["world"] = "/home/a//World"; }, true},
      {"another World", [](EntryMergeRecoveryRecord& m) { m.world_id = "world-2"; }, false},
      {"a moved book", [](EntryMergeRecoveryRecord& m) { m.roots["book-0"] = "/home/a/Old.bookproj"; },
       false},
      {"a folder outside the owners", [](EntryMergeRecoveryRecord& m) { m.roots["book-1"] = "/etc"; }, false},
      {"an owner fewer", [](EntryMergeRecoveryRecord& m) { m.roots.erase("book-0"); }, false},
      {"a relative folder", [](EntryMergeRecoveryRecord& m) { m.roots["world"] = "home/a/World"; }, false},
      {"a folder through ..",
       [](EntryMergeRecoveryRecord& m) { m.roots["world"] = "/home/a/Book.bookproj/../World"; }, false},
      {"a folder through .", [](EntryMergeRecoveryRecord& m) { m.roots["world"] = "/home/a/./World"; },
       false},
      {"a folder of another letter case",
       [](EntryMergeRecoveryRecord& m) { m.roots["world"] = "/home/a/world"; }, false},
      {"a folder with a NUL",
       [](EntryMergeRecoveryRecord& m) { m.roots["world"] = std::string("/home/a/World\0x", 15); }, false},
      {"the folders under swapped keys",
       [](EntryMergeRecoveryRecord& m) { std::swap(m.roots["world"], m.roots["book-0"]); }, false},
      {"another book id", [](EntryMergeRecoveryRecord& m) { m.book_ids["book-0"] = "book-2"; }, false},
      {"a book more", [](EntryMergeRecoveryRecord& m) { m.book_ids["book-1"] = "book-3"; }, false},
      {"no books", [](EntryMergeRecoveryRecord& m) { m.book_ids.clear(); }, false},
  };
  for (const Row& row : rows) {
    EntryMergeRecoveryRecord m = marker();
    row.change(m);
    EXPECT_EQ(marker_matches_inspection(m, kFound), row.matches) << row.name;
    // The folder given here is one of the found roots, so the marker alone decides the result.
    Result<void> checked = check_entry_merge_owners(m, kFound, "/home/a/World");
    EXPECT_EQ(checked.ok(), row.matches) << row.name;
    if (!checked) {
      EXPECT_EQ(checked.error(), kEntryMergeOwnersChanged) << row.name;
    }
  }
}

TEST(EntryMergeOwners, TheFolderThatStartedRecoveryMustBeAnOwner) {
  EXPECT_TRUE(roots_contain_folder(kFound.roots, "/home/a/Book.bookproj"));
  EXPECT_TRUE(roots_contain_folder(kFound.roots, "/home/a/World/"));
  // The parent of both owners is not itself an owner: a root has to match as a whole, not by
  // prefix.
  EXPECT_FALSE(roots_contain_folder(kFound.roots, "/home/a"));
  EXPECT_FALSE(roots_contain_folder(kFound.roots, "/home/a/World/../World"));
  EXPECT_FALSE(roots_contain_folder(kFound.roots, "World"));
  // This marker agrees with the owners found, so the error comes from the starting folder alone.
  EXPECT_EQ(check_entry_merge_owners(marker(), kFound, "/home/b/Book.bookproj").error(),
            kEntryMergeOwnersChanged);
}

}  // namespace
}  // namespace sorvel::domain
