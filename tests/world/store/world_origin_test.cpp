// Telling a branch's working World from a canonical one before it is written.
#include "src/persistence/world/store/world_origin.hpp"
#include "src/persistence/world/promotion/canonical_world.hpp"
#include "src/persistence/world/promotion/promotion_origin.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/series.hpp"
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

// A registry that is no list of series answers the reader's own message.
TEST_F(WorldOriginTest, ASeriesRegistryThatIsNoListAnswersTheReadersMessage) {
  fs::create_directories(registry().parent_path());
  for (const char* text : {"{}", "7", R"("series")", R"([{"id":"s1"},3])"}) {
    write_text(registry(), text);
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed) << text;
    auto expected = json::read_value<std::vector<model::Series>>(*parsed);
    ASSERT_FALSE(expected) << text;
    auto origin = read_world_origin(registry(), "s1");
    ASSERT_FALSE(origin) << text;
    EXPECT_EQ(origin.error(), expected.error()) << text;
  }
}

// A canonical source carries no branch identity, stands in no branch folder, and is not kept by a
// book that belongs to a branch, even when the World file itself names none.
TEST_F(WorldOriginTest, OnlyAWorldOutsideEveryBranchIsCanonical) {
  constexpr const char* kBranchWorld =
      "An experimental branch World cannot be the canonical source of another branch.";
  const fs::path book = make_book();
  const fs::path copy = branch_ok(book).project_path;
  const fs::path shared = root() / "Saga.sorvelworld";
  fs::create_directories(shared);
  write_text(shared / "world.json", kWorldText);
  const fs::path exported = root() / "Exported";
  fs::create_directories(exported);
  write_text(exported / "world.json", read_text(copy / "world.json"));
  // The working copy carried out of its branch folder, its World stripped of the identity.
  const fs::path moved = root() / "Moved";
  fs::copy(copy, moved, fs::copy_options::recursive);
  edit_json(moved / "world.json", [](json::Value& world) { world.as_object().erase("experimentalBranch"); });
  const fs::path base = root() / "b/base";
  fs::create_directories(base);
  write_text(root() / "b/branch.json", "{}");
  write_text(base / "world.json", kWorldText);

  const std::pair<fs::path, std::string> cases[] = {
      {book / "world.json", ""},
      {shared / "world.json", ""},
      {exported / "world.json", kBranchWorld},
      {copy / "world.json", kBranchWorld},
      {moved / "world.json", kBranchWorld},
      {base / "world.json",
       "This World is part of an immutable branch base. Open the working branch or its original World instead."},
  };
  for (const auto& [world_file, refusal] : cases) {
    auto checked = ensure_canonical_world(world_file);
    EXPECT_EQ(checked ? std::string() : checked.error(), refusal) << world_file;
  }
}

}  // namespace
}  // namespace sorvel::persistence::testing
