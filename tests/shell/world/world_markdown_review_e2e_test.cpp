// The Markdown import's review in the real window at 1280×800 from an empty home, by keys, on the
// Vale's World (a calendar of its own and events) exported by the program: a copy of an entry's
// note, edited beside the untouched original, is reviewed as the change it is, not as a clash
// that needs a decision, and Apply takes the choices as shown; a choice changed is reviewed again;
// a note edited after its review is refused at Apply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kValeWorld = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/timeline/world.json";

class MarkdownReview : public WritingRoom {
 protected:
  // Waits until the review's words hold TEXT.
  bool review_says(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (page_value("worldImportReview").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "the review never said " << text << "; it says " << page_value("worldImportReview");
    return false;
  }
};

}  // namespace

TEST_F(MarkdownReview, AnEditedCopyBesideItsUntouchedNoteIsAChangeAndApplyTakesTheChoicesShown) {
  const fs::path book = new_book("Vale Book");
  const fs::path world = book / "world.json";
  fs::copy_file(kValeWorld, world);
  // The World's notes as the program exports them, and a copy of Ada's with a sentence changed.
  const fs::path notes = dir_ / "notes";
  invoke("world_markdown_export", "{\"worldFile\":\"" + world.string() + "\",\"expected\":" + slurp(world) +
                                      ",\"path\":\"" + (dir_ / "notes.zip").string() + "\"}");
  run("unzip -q " + quoted((dir_ / "notes.zip").string()) + " -d " + quoted(notes.string()));
  fs::path ada;
  for (const auto& file : fs::directory_iterator(notes))
    if (file.path().filename().string().starts_with("Ada Marrow")) ada = file.path();
  ASSERT_FALSE(ada.empty()) << "no note of Ada's was exported";
  std::string copy = slurp(ada);
  const std::size_t at = copy.find("Ada keeps the lamp");
  ASSERT_NE(at, std::string::npos) << copy;
  copy.replace(at, 18, "Ada still keeps the lamp");
  std::ofstream(notes / "Ada copy.md", std::ios::binary) << copy;

  ASSERT_TRUE(open_world(book, "Vale Book"));
  keys("alt+9");
  ASSERT_TRUE(wait_page("worldSection", "Reader export"));
  keys("Right");
  ASSERT_TRUE(wait_page("worldSection", "Import and export"));
  ASSERT_TRUE(focus_on("world-import-choose"));
  keys("Return");
  choose_folder_in_dialog("Choose the folder of notes", notes);
  ASSERT_TRUE(wait_page("worldImport", "review")) << slurp(dir_ / "window.log");
  const std::string review = page_value("worldImportReview");
  EXPECT_EQ(review.find("Needs a decision"), std::string::npos) << review;
  EXPECT_NE(review.find("Changed: Ada Marrow — what changes"), std::string::npos) << review;
  EXPECT_NE(review.find("Unchanged: Ada Marrow"), std::string::npos) << review;

  // The copy left out by its list, then taken again: each choice reviewed at once.
  ASSERT_TRUE(focus_on("markdown-choice-0"));
  if (ask_page("document.activeElement.value") != "update") {
    ASSERT_TRUE(focus_on("markdown-choice-1"));
  }
  ASSERT_EQ(ask_page("document.activeElement.value"), "update") << page_value("focus");
  keys("Down");  // Leave it out
  ASSERT_TRUE(review_says("Left out: Ada Marrow"));
  ASSERT_NE(page_value("focus").find("SELECT#markdown-choice-"), std::string::npos) << page_value("focus");
  keys("Up");
  ASSERT_TRUE(review_says("Changed: Ada Marrow"));

  // Applied as shown, nothing changed first.
  ASSERT_TRUE(focus_on("markdown-apply"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldImport", "applied")) << page_value("worldImportReview");
  EXPECT_TRUE(wait_world(world, "Ada still keeps the lamp")) << slurp(world);
  stop();
}

TEST_F(MarkdownReview, ANoteEditedAfterItsReviewIsRefusedAtApplyNotWrittenUnseen) {
  const fs::path book = new_book("Vale Book");
  const fs::path world = book / "world.json";
  fs::copy_file(kValeWorld, world);
  const fs::path notes = dir_ / "notes";
  invoke("world_markdown_export", "{\"worldFile\":\"" + world.string() + "\",\"expected\":" + slurp(world) +
                                      ",\"path\":\"" + (dir_ / "notes.zip").string() + "\"}");
  run("unzip -q " + quoted((dir_ / "notes.zip").string()) + " -d " + quoted(notes.string()));
  fs::path ada;
  for (const auto& file : fs::directory_iterator(notes))
    if (file.path().filename().string().starts_with("Ada Marrow")) ada = file.path();
  ASSERT_FALSE(ada.empty()) << "no note of Ada's was exported";
  const std::string note = slurp(ada);
  const auto edited = [&](const std::string& words) {
    std::string text = note;
    const std::size_t at = text.find("Ada keeps the lamp");
    EXPECT_NE(at, std::string::npos) << note;
    if (at != std::string::npos) text.replace(at, 18, words);
    std::ofstream(ada, std::ios::binary | std::ios::trunc) << text;
  };
  edited("Ada still keeps the lamp");

  ASSERT_TRUE(open_world(book, "Vale Book"));
  keys("alt+9");
  ASSERT_TRUE(wait_page("worldSection", "Reader export"));
  keys("Right");
  ASSERT_TRUE(wait_page("worldSection", "Import and export"));
  ASSERT_TRUE(focus_on("world-import-choose"));
  keys("Return");
  choose_folder_in_dialog("Choose the folder of notes", notes);
  ASSERT_TRUE(wait_page("worldImport", "review")) << slurp(dir_ / "window.log");
  ASSERT_NE(page_value("worldImportReview").find("Changed: Ada Marrow"), std::string::npos)
      << page_value("worldImportReview");

  // Edited again on disk after the review: Apply refuses, and the World is as it was.
  edited("Ada never kept the lamp");
  const std::string before = slurp(world);
  ASSERT_TRUE(focus_on("markdown-apply"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldImport", "refused")) << slurp(dir_ / "page-state.json");
  EXPECT_EQ(ask_page("document.getElementById('markdown-status').textContent"),
            "The source, choices or World changed. Review before importing.");
  EXPECT_EQ(slurp(world), before);

  // The review made again shows the note as it is now, and Apply then takes that.
  ASSERT_TRUE(review_says("Changed: Ada Marrow"));
  ASSERT_TRUE(focus_on("markdown-apply"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldImport", "applied")) << page_value("worldImportReview");
  EXPECT_TRUE(wait_world(world, "Ada never kept the lamp")) << slurp(world);
  EXPECT_EQ(slurp(world).find("Ada still keeps the lamp"), std::string::npos);
  stop();
}
