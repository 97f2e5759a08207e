// A Notion export replacing a new book's World in the real window, by real keys at 1280×800:
// from an empty home a new book and its empty World; the Portable copy tab, "Choose a Notion
// export…", a small export made here picked in the folder chooser; the review says in words what
// comes in, what is only kept and what stays as written; applied, the World holds one lore entry
// for every page and the database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class NotionReplaceWindow : public WritingRoom {
 protected:
};

}  // namespace

TEST_F(NotionReplaceWindow, ANotionExportReplacesANewBooksEmptyWorldAfterAReview) {
  const std::string id = "0f3a9c2b4d5e6f708192a3b4c5d6e7f8";
  const fs::path notion = dir_ / "Coast Export";
  write_file(
      notion / ("Kessen " + id + ".md"),
      "# Kessen\n\nThe harbour town; its keepers are in [Crew](Crew.csv) and [elsewhere](Nowhere.md).\n");
  write_file(notion / "Crew.csv", "Name,Post\nMara Vell,\"Harbour master, tide tables\"\n");
  write_file(notion / "Crew" / "Mara Vell.md", "# Mara Vell\n\nShe keeps the <b>tide</b> tables.\n");
  write_file(notion / "map.pdf", "%PDF-1.4\n");
  // Two folders, so that the chooser's location does not complete the export's path into one.
  write_file(notion / "Places" / "Quay.md", "The quay of [Kessen](../Kessen%20" + id + ".md).\n");

  start_on_shelf();
  ASSERT_TRUE(focus_on("new-name"));
  type("The Lighthouse");
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  const fs::path book = dir_ / "home" / "Sorvel" / "The-Lighthouse.bookproj", world = book / "world.json";
  ASSERT_TRUE(create_the_world("The Northern Coast"));
  ASSERT_TRUE(wait_world(world, "\"name\": \"The Northern Coast\""));

  keys("alt+9");
  ASSERT_TRUE(wait_page("worldSection", "Reader export"));
  keys("End");
  ASSERT_TRUE(wait_page("worldSection", "Portable copy"));
  ASSERT_TRUE(focus_on("notion-replace"));
  keys("Return");
  choose_folder_in_dialog("Choose the unzipped Notion export folder", notion);
  ASSERT_TRUE(wait_page("worldNotion", "reviewed")) << slurp(dir_ / "window.log");
  const std::string review = page_value("worldNotionReview");
  EXPECT_NE(review.find("Coast Export replaces The Northern Coast whole."), std::string::npos) << review;
  EXPECT_NE(
      review.find("3 pages and one database become lore entries: “Crew”, “Mara Vell”, “Kessen”, “Quay”."),
      std::string::npos)
      << review;
  EXPECT_NE(review.find("The database Crew.csv becomes a table of one row and 2 columns (“Name”, “Post”)."),
            std::string::npos)
      << review;
  EXPECT_NE(review.find("“Nowhere.md” in Kessen.md (leads to no page of the export)"), std::string::npos)
      << review;
  EXPECT_NE(review.find("Pages holding HTML, brought in as written: Crew/Mara Vell.md."), std::string::npos)
      << review;
  EXPECT_NE(review.find("Kept with the World but not made entries: map.pdf."), std::string::npos) << review;
  EXPECT_EQ(slurp(world).find("Kessen"), std::string::npos);  // nothing written before the apply
  ASSERT_TRUE(focus_on("notion-replace-apply"));
  fits("the review");
  shot("world-notion-review.png");

  keys("Return");
  ASSERT_TRUE(wait_page("worldNotion", "imported")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_world(world, "\"name\": \"Mara Vell\"")) << slurp(world);
  EXPECT_NE(slurp(world).find("\"id\": \"notion-page-" + id + "\""), std::string::npos);
  EXPECT_NE(slurp(world).find("\"name\": \"Coast Export\""), std::string::npos);
  EXPECT_EQ(slurp(book / "world" / "notion-source" / "Crew.csv"), slurp(notion / "Crew.csv"));
  EXPECT_NE(slurp(book / "world-snapshots" / "index.json").find("pre-import"), std::string::npos);
  fits("the replaced World");
}
