// Merging two entries of a World in the real window, by real keys at 1280×800: from an empty home
// a new book and a new World, two entries and a relation between them; "Merge with…" on one,
// the review of every place that names them and its one choice (the relation that would join the
// merged entry to itself), the merge applied, then undone from "Merges and deletions…": the World
// file holds its earlier bytes again and the encyclopedia shows both entries.
#include <gtest/gtest.h>

#include <string>

#include "model/world/world_document.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

class WorldEntryMerge : public WritingRoom {
 protected:
  fs::path books() { return dir_ / "home" / "Sorvel"; }
  void add_entry(const std::string& name, const std::string& kind, const std::string& summary, int count) {
    keys("ctrl+shift+n");
    ASSERT_TRUE(wait_focus("INPUT#new-entry-name"));
    type(name);
    keys("Tab");
    type(kind);
    ASSERT_TRUE(wait_focus("INPUT#new-entry-kind"));
    keys("Return");
    ASSERT_TRUE(wait_page("worldEntries", std::to_string(count)));
    ASSERT_TRUE(wait_focus("TEXTAREA#entry-summary"));
    type(summary);
  }
};

}  // namespace

TEST_F(WorldEntryMerge, MergesTwoEntriesAfterItsReviewAndUndoesTheMerge) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("The Lighthouse"));
  const fs::path book = books() / "The-Lighthouse.bookproj", world = book / "world.json";
  ASSERT_TRUE(create_the_world("The Northern Coast"));

  add_entry("Ann Quill", "character", "The keeper of the light.", 1);
  ASSERT_FALSE(HasFatalFailure());
  add_entry("Anne Quill", "character", "Keeps the lamp lit.", 2);
  ASSERT_FALSE(HasFatalFailure());
  // Anne Quill was made by Ann Quill, the only other entry.
  ASSERT_TRUE(focus_on("relation-kind"));
  type("made");
  keys("Down Tab");
  ASSERT_TRUE(wait_focus("SELECT#relation-other"));
  keys("a Tab");
  ASSERT_TRUE(wait_focus("INPUT#relation-label"));
  keys("Return");
  ASSERT_TRUE(wait_world(world, "\"kind\": \"made_by\"")) << slurp(world);
  ASSERT_TRUE(wait_world(world, "Keeps the lamp lit."));

  // "Merge with…" on Anne Quill's page: Ann Quill is the one other entry, Anne Quill stays.
  ASSERT_TRUE(focus_on("entry-merge", "shift+Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_focus("SELECT#merge-other"));
  ASSERT_TRUE(focus_on("entry-merge-review-button"));
  keys("Return");
  ASSERT_TRUE(wait_page("entryChangeReview", "merge"));
  // Their differing names and texts are choices, and so is the relation between them, which
  // would join the merged entry to itself.
  ASSERT_TRUE(wait_focus("SELECT#merge-choice-0"));
  for (int i = 0; i < 12 && page_value("focus").find("The relation") == std::string::npos; ++i) {
    const std::string was = page_value("focus");
    keys("Tab");
    wait_page_change("focus", was, 10s);
  }
  ASSERT_NE(page_value("focus").find("SELECT#merge-choice-"), std::string::npos) << page_value("focus");
  ASSERT_NE(page_value("focus").find("The relation"), std::string::npos) << page_value("focus");
  const std::string before = slurp(world);  // the review saved the World, and writes nothing
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  shot("world-merge-review.png");
  const std::string reviews = page_value("entryChangeReviews");
  keys("Down");  // remove the relation rather than keep it: reviewed again with that choice
  ASSERT_NE(wait_page_change("entryChangeReviews", reviews), reviews);
  ASSERT_TRUE(wait_focus("SELECT#merge-choice-"));
  ASSERT_TRUE(focus_on("entry-merge-apply"));
  EXPECT_EQ(slurp(world), before);
  shot("world-merge-choice.png");
  keys("Return");
  ASSERT_TRUE(wait_page("entryChange", "merged"));
  ASSERT_TRUE(wait_page("worldEntries", "1"));
  auto merged = model::world_from_json_text(slurp(world));
  ASSERT_TRUE(merged) << merged.error();
  ASSERT_EQ(merged->entities.size(), 1u);
  EXPECT_EQ(merged->entities[0].name, "Anne Quill");
  EXPECT_TRUE(merged->relations.empty());
  shot("world-merged.png");

  // The history of merges and deletions, and Undo.
  ASSERT_TRUE(focus_on("world-entry-history", "shift+Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#undo-merge-0"));
  shot("world-merge-history.png");
  keys("Return");
  ASSERT_TRUE(wait_page("entryChange", "merge-undone"));
  ASSERT_TRUE(wait_page("worldEntries", "2"));
  EXPECT_EQ(slurp(world), before);
  shot("world-merge-undone.png");
  keys("Escape");
  ASSERT_TRUE(close_window("The Northern Coast — Sorvel$"));
  EXPECT_EQ(slurp(world), before);  // leaving saved nothing over the restored World
}
