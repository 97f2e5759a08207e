// The bounded file reads and the branch-base guard that the seed-book check stands on.
#include <gtest/gtest.h>

#include <filesystem>

#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::TempFolderTest;
using testing::write_text;

class FileGuards : public TempFolderTest {};

TEST_F(FileGuards, ReadsOnlyRegularFilesWithinTheLimit) {
  // The two sizes sit on each side of the limit of 4 used below: 4 bytes are read, 5 are refused.
  write_text(root() / "four", "1234");
  write_text(root() / "five", "12345");
  // The link leads to a file that would itself be read, so its refusal comes from being a link.
  fs::create_symlink(root() / "four", root() / "link");
  fs::create_directory(root() / "folder");

  auto four = read_file_limited(root() / "four", 4);
  ASSERT_TRUE(four.ok()) << four.error();
  EXPECT_EQ(*four, "1234");
  const char* refused = "Portable World file exceeds the supported size limit or is not a regular file.";
  for (const char* name : {"five", "link", "folder"}) {
    auto bytes = read_file_limited(root() / name, 4);
    ASSERT_FALSE(bytes.ok()) << name;
    EXPECT_EQ(bytes.error(), refused) << name;
  }

  // A missing file is not an error here: the read succeeds with an empty optional. Something that
  // exists but is not a regular file still fails.
  auto missing = read_optional_regular_file(root() / "missing");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  for (const char* name : {"link", "folder"}) {
    auto bytes = read_optional_regular_file(root() / name);
    ASSERT_FALSE(bytes.ok()) << name;
    EXPECT_EQ(bytes.error(), "Expected a regular portable World JSON file.") << name;
  }
}

TEST_F(FileGuards, ABranchBaseIsRefusedAlsoThroughALink) {
  // What marks a branch base is a folder named base with branch.json beside it, not inside it.
  const fs::path base = root() / "branch" / "base";
  fs::create_directories(base / "Book.bookproj");
  write_text(root() / "branch" / "branch.json", "{}");
  fs::create_directories(root() / "plain" / "Base");
  write_text(root() / "plain" / "branch.json", "{}");
  fs::create_directories(root() / "other" / "base");
  // The alias path names neither branch nor base, so the guard can find the base only by resolving
  // the link.
  fs::create_directory_symlink(base / "Book.bookproj", root() / "alias");

  const char* refusal =
      "This World is part of an immutable branch base. Open the working branch or its original World "
      "instead.";
  // No world.json is created in these folders, and not-yet/deeper does not exist at all. The guard
  // must therefore answer for a path that is yet to be written.
  for (const fs::path& path : {base / "Book.bookproj" / "world.json", root() / "alias" / "world.json",
                               base / "not-yet" / "deeper" / "world.json"}) {
    auto checked = ensure_outside_branch_base(path);
    ASSERT_FALSE(checked.ok()) << path;
    EXPECT_EQ(checked.error(), refusal) << path;
  }
  // Another case of the name, or a "base" without branch.json beside it, is an ordinary folder.
  for (const fs::path& path :
       {root() / "plain" / "Base" / "world.json", root() / "other" / "base" / "world.json"}) {
    EXPECT_TRUE(ensure_outside_branch_base(path).ok()) << path;
  }
}

}  // namespace
}  // namespace sorvel::persistence
