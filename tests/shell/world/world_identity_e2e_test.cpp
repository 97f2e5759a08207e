// Identity repair in the real window, by real keys at 1280×800: a new book's World is replaced on
// disk by one whose identities clash in five collections (as when two copies met); opened from
// the shelf, the World says so, the author reviews the repair, says which entry one doubtful
// reference means, applies it, and the World opened again after a restart has no clash left.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "model/world/world_document.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

class WorldIdentities : public WritingRoom {
 protected:
  fs::path books() { return dir_ / "home" / "Sorvel"; }
};

template <class List>
std::size_t distinct_ids(const List& list) {
  std::set<std::string> ids;
  for (const auto& item : list) ids.insert(item.id);
  return ids.size();
}

}  // namespace

TEST_F(WorldIdentities, ReviewsAndAppliesTheRepairOfAWorldWhoseIdentitiesClash) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("The Lighthouse"));
  const fs::path book = books() / "The-Lighthouse.bookproj", world = book / "world.json";
  ASSERT_TRUE(create_the_world("The Northern Coast"));
  EXPECT_NE(page_value("worldIdentities"), "clash");
  ASSERT_TRUE(focus_on("world-back", "shift+Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(close_window("The Lighthouse — Sorvel"));

  // Another copy of the World met this one: two Anns, two relations r1, two maps, two pins and
  // two cards of one identity each, and a lamp with none.
  fs::copy_file(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/clashing_identities/world.json", world,
                fs::copy_options::overwrite_existing);
  const std::string clashing = slurp(world);

  start_on_shelf();
  ASSERT_TRUE(focus_on("World"));
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(wait_page("worldIdentities", "clash"));
  ASSERT_TRUE(focus_on("world-repair"));
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  shot("world-identities-clash.png");
  keys("Return");

  // The proposal: what gets a new identity, and a choice for each reference that could mean
  // either Ann. Ann's sibling is Anna: the fourth reference (the relation's other end).
  ASSERT_TRUE(wait_focus("SELECT#identity-choice-0"));
  ASSERT_TRUE(focus_on("identity-choice-3"));
  keys("Down");
  shot("world-identities-choices.png");
  ASSERT_TRUE(focus_on("identity-repair-review"));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#identity-repair-apply"));
  EXPECT_EQ(slurp(world), clashing);  // a review writes nothing
  shot("world-identities-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldIdentities", "repaired"));
  shot("world-identities-repaired.png");

  auto repaired = model::world_from_json_text(slurp(world));
  ASSERT_TRUE(repaired) << repaired.error();
  ASSERT_EQ(repaired->entities.size(), 4u);
  EXPECT_EQ(distinct_ids(repaired->entities), 4u);
  EXPECT_EQ(distinct_ids(repaired->relations), 2u);
  EXPECT_EQ(distinct_ids(repaired->maps), 2u);
  EXPECT_EQ(distinct_ids(repaired->maps[0].pins), 2u);
  EXPECT_EQ(distinct_ids(repaired->boards[0].nodes), 2u);
  EXPECT_NE(repaired->entities[3].id.find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(repaired->entities[0].id, "ann");
  EXPECT_EQ(repaired->relations[1].from, "ann");
  EXPECT_EQ(repaired->relations[1].to, repaired->entities[1].id);  // the choice: Anna
  EXPECT_EQ(repaired->relations[0].from, "ann");                   // the rest stay with Ann
  EXPECT_TRUE(fs::exists(book / "world-snapshots" / "index.json"));

  // A change after the repair saves as any other.
  ASSERT_TRUE(focus_on("Harbour Town", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Harbour Town"));
  ASSERT_TRUE(focus_on("entry-summary", "Tab", 120));
  keys("End");
  type(" Still.");
  for (int i = 0; i < 300 && slurp(world).find(" Still.") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_NE(slurp(world).find(" Still."), std::string::npos);
  ASSERT_TRUE(close_window("The Northern Coast — Sorvel$"));

  // Started again: the World opens without a clash.
  start_on_shelf();
  ASSERT_TRUE(focus_on("World"));
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(wait_page("worldEntries", "4"));
  EXPECT_EQ(page_value("worldIdentities"), "");
  shot("world-identities-reopened.png");
}
