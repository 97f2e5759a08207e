// Snapshots, backups and the manuscript folder in the real window under a virtual display, driven
// by real keys: the imported novel is written in, a snapshot taken, the text changed, the snapshot
// restored after its review, and the room shows the old text again; then the book is backed up
// into a folder typed in, and its copies kept in a manuscript folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "json/text.hpp"
#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

bool wait_for(const fs::path& file, const std::string& text, bool present = true) {
  for (int i = 0; i < 600 && (slurp(file).find(text) != std::string::npos) != present; ++i)
    std::this_thread::sleep_for(100ms);
  return (slurp(file).find(text) != std::string::npos) == present;
}

}  // namespace

// On the novel imported from an empty home, its first chapter's text replaced by the author.
TEST_F(WritingRoom, ASnapshotTakenChangedAndRestoredBringsBackTheOldText) {
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  const fs::path book_json = book / "book.json";
  ASSERT_TRUE(focus_text());
  keys("ctrl+a");
  type("The old words.");
  save_and_wait(book_json);

  // Ctrl+Alt+H: the snapshots; a reason typed and Return takes one.
  keys("ctrl+alt+h");
  ASSERT_TRUE(wait_page("panel", "Snapshots"));
  type("before the change");
  keys("Return");
  ASSERT_TRUE(wait_for(book / "snapshots/index.json", "before the change"))
      << slurp(book / "snapshots/index.json");
  shot("snapshots-panel.png");
  keys("Escape");

  ASSERT_TRUE(focus_text());
  keys("ctrl+a");
  type("Entirely new words.");
  save_and_wait(book_json);
  ASSERT_NE(slurp(book_json).find("Entirely new words."), std::string::npos);
  const std::string shown_before = page_value("roomShown");

  // The snapshot's Restore button, its review, and the confirmation.
  keys("ctrl+alt+h");
  ASSERT_TRUE(wait_page("panel", "Snapshots"));
  ASSERT_TRUE(focus_on("Restore…"));
  keys("Return");
  ASSERT_TRUE(wait_focus("confirm-restore"));
  shot("snapshot-review.png");
  keys("Return");
  ASSERT_NE(wait_page_change("roomShown", shown_before), shown_before)
      << "the room never showed the restored book";
  ASSERT_TRUE(wait_for(book_json, "Entirely new words.", false));
  EXPECT_NE(slurp(book_json).find("The old words."), std::string::npos);
  // The book replaced is itself a snapshot now.
  EXPECT_NE(slurp(book / "snapshots/index.json").find("pre-restore"), std::string::npos);

  // What the room shows is the old text.
  ASSERT_TRUE(focus_text());
  keys("ctrl+a");
  EXPECT_EQ(selected_text(), "The old words.");
  shot("snapshot-restored.png");

  // Ctrl+Alt+B: the backups; a folder typed in, then "Back up now".
  const fs::path backups = dir_ / "backups";
  fs::create_directories(backups);
  keys("ctrl+alt+b");
  ASSERT_TRUE(wait_page("panel", "Backups"));
  type(backups.string());
  ASSERT_TRUE(focus_on("backup-now"));
  keys("Return");
  bool made = false;
  for (int i = 0; i < 300 && !made; ++i) {
    for (const auto& entry : fs::directory_iterator(backups))
      made = made || fs::exists(entry.path() / "book.json");
    if (!made) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(made) << "no backup appeared in " << backups;
  // The first backup says so, and the look into the folder that follows does not clear it.
  ASSERT_TRUE(wait_page_has("backupSaid"));
  EXPECT_NE(page_value("backupSaid").find("its first backup"), std::string::npos) << page_value("backupSaid");
  // The folder by its name, not its path.
  EXPECT_NE(page_value("backupSaid").find("in the folder “" + backups.filename().string() + "”."),
            std::string::npos)
      << page_value("backupSaid");
  shot("backups-panel.png");

  // The backup restored as a copy beside the book, under the name the window proposes: on the
  // shelf the two cards read apart, the copy as restored from the backup.
  ASSERT_TRUE(focus_on("Restore as a copy…"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#"));
  keys("Return");
  bool restored = false;
  for (int i = 0; i < 300 && !restored; ++i) {
    for (const auto& entry : fs::directory_iterator(book.parent_path()))
      restored = restored || (entry.path() != book && fs::exists(entry.path() / "book.json"));
    if (!restored) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(restored) << "no copy appeared beside " << book;
  keys("Escape");

  // Ctrl+Alt+O: the manuscript folder, connected to a folder typed in, names that folder and a
  // copy edited there as the author knows them: no path, and no code keeping two of a name apart.
  const fs::path copies = dir_ / "home" / "Synced";
  fs::create_directories(copies);
  keys("ctrl+alt+o");
  ASSERT_TRUE(wait_page("panel", "Manuscript folder"));
  ASSERT_TRUE(focus_on("portable-folder"));
  type(copies.string());
  ASSERT_TRUE(focus_on("portable-connect"));
  keys("Return");
  ASSERT_TRUE(wait_page("portable", "connected"));
  EXPECT_EQ(ask_page("document.getElementById('portable-where').textContent"),
            "Copies of every draft are kept in the folder \u201cthe-lighthouse-keepers-daughter\u201d as "
            "Markdown.");
  fs::path copy;
  for (const auto& entry : fs::recursive_directory_iterator(copies))
    if (entry.path().extension() == ".md" && slurp(entry.path()).find("The old words.") != std::string::npos)
      copy = entry.path();
  ASSERT_FALSE(copy.empty()) << "no copy holds the first chapter";
  std::ofstream(copy, std::ios::app) << "\nThe lamp was lit again.\n";
  keys("Escape");
  ASSERT_NE(wait_page_change("panel", "Manuscript folder", 10s), "Manuscript folder");
  keys("ctrl+alt+o");
  ASSERT_TRUE(wait_page("portableConflicts", "1"));
  const std::string named = ask_page(
      "[...document.querySelectorAll('ul[aria-label=\"Files changed outside Sorvel\"] li span')]"
      ".map((e) => e.textContent).join('|')");
  keys("Return");  // "Review" has the keyboard
  ASSERT_TRUE(wait_page_has("portableReview"));
  EXPECT_EQ(named + "|" + ask_page("document.querySelector('.portable-review h3').textContent"),
            "Changed outside Sorvel: Draft 1/002 - The Lamp on the Point.md|Draft 1/002 - The Lamp on the "
            "Point.md");
  shot("portable-review-novel.png");
  keys("Escape");
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  ASSERT_TRUE(wait_page("state", "ready"));
  const auto two_cards = [&] {
    const std::string shelf = page_value("shelf");
    return std::count(shelf.begin(), shelf.end(), '|') == 1;
  };
  for (int i = 0; i < 300 && !two_cards(); ++i) std::this_thread::sleep_for(100ms);
  const std::string shelf = page_value("shelf");
  ASSERT_TRUE(two_cards()) << shelf;
  const std::string title = "the-lighthouse-keepers-daughter";
  EXPECT_NE(shelf.find(title + " (restored from the backup of "), std::string::npos) << shelf;
  EXPECT_TRUE(shelf.starts_with(title + ": ") || shelf.find("|" + title + ": ") != std::string::npos)
      << shelf;
  // The copy keeps the book's title, yet its card claims none of the original's backups.
  ASSERT_TRUE(wait_page_has("shelfBackups"));
  const std::string said = page_value("shelfBackups");
  EXPECT_NE(said.find(title + ": Backed up "), std::string::npos) << said;
  EXPECT_NE(said.find(": Not backed up yet"), std::string::npos) << said;
  shot("backup-restored-on-shelf.png");
  stop();
}

// The World's snapshots from the World screen: one taken by keys, the World changed on disk by
// another save, then the snapshot reviewed and restored by keys; the file holds the old World.
TEST_F(WritingRoom, AWorldSnapshotIsReviewedAndRestoredFromTheWorldScreen) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Coast\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  invoke("world_create_for_book",
         "{\"projectPath\":" + sorvel::json::write_compact(sorvel::json::Value(book.string())) +
             ",\"name\":\"The Coast\"}");
  const fs::path world = book / "world.json";
  const std::string first = slurp(world);
  open(book, "Coast");
  std::string focus = page_value("focus");
  keys("F10");
  focus = wait_page_change("focus", focus);
  keys("Down");
  wait_page_change("focus", focus);
  ASSERT_TRUE(focus_on("world-menu", "Down", 20));
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));

  ASSERT_TRUE(focus_on("world-history"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#world-snapshot-reason"));
  type("before the storm");
  keys("Return");
  ASSERT_TRUE(wait_page_has("worldSnapshot"));
  const std::string file = page_value("worldSnapshot");

  // Another save changes the World on disk.
  auto value = sorvel::json::parse(first);
  ASSERT_TRUE(value);
  value->as_object().insert_or_assign("description", sorvel::json::Value("Changed by another save."));
  invoke("world_save", "{\"worldFile\":" + sorvel::json::write_compact(sorvel::json::Value(world.string())) +
                           ",\"world\":" + sorvel::json::write_compact(*value) + "}");
  ASSERT_NE(slurp(world).find("Changed by another save."), std::string::npos);

  ASSERT_TRUE(focus_on("Restore…"));
  keys("Return");
  ASSERT_TRUE(wait_focus("confirm-world-restore"));
  shot("world-snapshot-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldRestored", file));
  EXPECT_EQ(slurp(world), first);
  EXPECT_NE(slurp(book / "world-snapshots/index.json").find("pre-restore"), std::string::npos);
  shot("world-snapshot-restored.png");
  stop();
}

// A snapshot the program keeps by itself says why in words, not by its stored reason: here the
// one that sharing a page with the series leaves.
TEST_F(WritingRoom, ASnapshotTheProgramKeepsSaysWhyInWords) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Harbour\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  invoke("snapshot_project", "{\"projectPath\":\"" + book.string() + "\",\"reason\":\"shared-promote\"}");
  open(book, "Harbour");
  keys("ctrl+alt+h");
  ASSERT_TRUE(wait_page("panel", "Snapshots"));
  EXPECT_EQ(ask_page("[...document.querySelectorAll('.snapshot-why')].map((e) => e.textContent).join('|')"),
            "Before the page was shared with the series");
}
