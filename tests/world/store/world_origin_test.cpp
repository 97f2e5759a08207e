// Telling a branch's working World from a canonical one before it is written.
#include "src/persistence/world/store/world_origin.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

class WorldOriginTest : public BranchTest {};

TEST_F(WorldOriginTest, ABranchCopyAnswersItsBookOnlyForItsOwnWorldFile) {
  const fs::path copy = branch_ok(make_book()).project_path;
  auto stored = json::parse(read_text(copy / "world.json"));
  ASSERT_TRUE(stored) << stored.error();
  ASSERT_NE(stored->find("experimentalBranch"), nullptr);
  auto identity = json::read_value<model::ExperimentalBranch>(*stored->find("experimentalBranch"));
  ASSERT_TRUE(identity) << identity.error();

  auto own = resolve_world_branch_book(copy / "world.json", nullptr, *identity);
  ASSERT_TRUE(own) << own.error();
  ASSERT_TRUE(own->has_value());
  EXPECT_EQ((*own)->book.metadata.experimental_branch, *identity);

  // The same World under another name in the working copy is not the branch's World.
  for (const char* name : {"World.json", "world.json.bak", "other.json"}) {
    fs::copy_file(copy / "world.json", copy / name);
    auto other = resolve_world_branch_book(copy / name, nullptr, *identity);
    ASSERT_FALSE(other) << name;
    EXPECT_EQ(other.error(), "The World does not match its experimental branch.") << name;
  }
}

}  // namespace
}  // namespace sorvel::persistence::testing
