/*
 * Checks that find_world_file_entry answers, call by call, the next recorded file whose role is
 * "world" and whose name is "world.json", as a pointer into the caller's own list, and null when
 * none is left.
 */
#include "src/domain/world_steps/world_file_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel::domain {
namespace {

// Indexes 2 and 4 match. Index 1 differs in the case of one letter and index 3 in a space after
// the role.
TEST(WorldFileEntry, FindsTheExactRoleAndNameAndResumes) {
  std::vector<RecordedFile> files = {
      {"book", "world.json", "b"},    {"world", "World.json", "w1"}, {"world", "world.json", "w2"},
      {"world ", "world.json", "w3"}, {"world", "world.json", "w4"},
  };
  // The walk remembers its place between calls.
  RecordedFileWalk walk{files};
  RecordedFile* first = find_world_file_entry(walk);
  ASSERT_EQ(first, &files[2]);
  // The entry change writes through what it found.
  first->bytes = "new";
  EXPECT_EQ(files[2].bytes, "new");
  EXPECT_EQ(find_world_file_entry(walk), &files[4]);
  EXPECT_EQ(find_world_file_entry(walk), nullptr);
  // A finished walk stays finished and does not start over.
  EXPECT_EQ(find_world_file_entry(walk), nullptr);
}

TEST(WorldFileEntry, NothingWithoutAMatch) {
  std::vector<RecordedFile> files = {
      {"book", "book.json", ""}, {"world", "WORLD.JSON", ""}, {"World", "world.json", ""}};
  RecordedFileWalk walk{files};
  EXPECT_EQ(find_world_file_entry(walk), nullptr);
  RecordedFileWalk empty{};
  EXPECT_EQ(find_world_file_entry(empty), nullptr);
}

// The same search over another record of a recorded file, by the two members it names.
TEST(WorldFileEntry, AnyRecordByTheMembersItNames) {
  struct Change {
    std::string owner;
    std::string path;
    std::string after;
  };
  std::vector<Change> changes = {
      {"book", "book.json", ""}, {"world", "World.json", ""}, {"world", "world.json", ""}};
  RecordedFileWalkOf<Change> walk{changes};
  // The member pointers say which fields stand for role and name.
  EXPECT_EQ(find_world_file_entry(walk, &Change::owner, &Change::path), &changes[2]);
  EXPECT_EQ(find_world_file_entry(walk, &Change::owner, &Change::path), nullptr);
}

}  // namespace
}  // namespace sorvel::domain
