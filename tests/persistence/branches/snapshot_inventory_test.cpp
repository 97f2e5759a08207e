// The inventory of a branch snapshot: revisions and book files matched exactly, and the side
// files the branch writer rewrites, in inventory order.
#include "src/persistence/branches/snapshot_inventory.hpp"

#include <gtest/gtest.h>

namespace sorvel::persistence {
namespace {

model::SnapshotFile file(std::string owner, std::string path, std::string sha256 = "ab") {
  return model::SnapshotFile{std::move(owner), std::move(path), std::move(sha256), 1};
}

TEST(SnapshotInventory, RevisionsAndBookFilesMatchExactly) {
  // A second record of the same file with the digest sought still counts.
  const std::vector<model::SnapshotFile> files = {
      file("book", "book.json", "00"), file("book", "book.json", "ab"), file("world", "styles.json")};
  EXPECT_TRUE(inventory_has_revision(files, "book", "book.json", "ab"));
  EXPECT_FALSE(inventory_has_revision(files, "book", "book.json", "AB"));
  EXPECT_FALSE(inventory_has_revision(files, "world", "book.json", "ab"));
  EXPECT_TRUE(inventory_lists_book_file(files, "book.json"));
  EXPECT_FALSE(inventory_lists_book_file(files, "styles.json"));  // listed under the World only
}

TEST(SnapshotInventory, SideFilesAreTheBooksOwnJsonFilesInOrder) {
  const std::vector<model::SnapshotFile> files = {
      file("book", "book.json"),       file("book", "styles.json"),         file("book", "manifest.json"),
      file("book", "drafts/alt.json"), file("book", "drafts/old/alt.json"), file("book", "assets/data.json"),
      file("book", "notes.JSON"),      file("world", "world.json"),         file("book", ".json"),
      file("book", "drafts/.json")};
  std::vector<std::string> chosen;
  std::size_t position = 0;
  while (const model::SnapshotFile* side = next_branch_side_file(files, position, "book.json"))
    chosen.push_back(side->path);
  EXPECT_EQ(chosen, (std::vector<std::string>{"styles.json", "drafts/alt.json", "drafts/old/alt.json",
                                              ".json", "drafts/.json"}));
  EXPECT_EQ(position, files.size());
  EXPECT_EQ(next_branch_side_file(files, position, "book.json"), nullptr);
}

}  // namespace
}  // namespace sorvel::persistence
