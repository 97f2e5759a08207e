// The writing room in the real window under a virtual display, driven by real key events
// (xdotool) as an author would: type a paragraph, make a word italic, add a chapter and move
// it, save, reopen; and a book opened, walked through and saved with no edit comes back byte
// for byte. Screenshots of the room go to the test's output folder for a reviewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

const model::Chapter* chapter(const model::Book& book, const std::string& id, std::size_t* index = nullptr) {
  for (std::size_t i = 0; i < book.sections.size(); ++i)
    if (auto* c = std::get_if<model::Chapter>(&book.sections[i]); c && c->id == id) {
      if (index) *index = i;
      return c;
    }
  return nullptr;
}

// The text of the one paragraph of a book's one chapter ("" and a failure for any other book).
std::string only_paragraph(const fs::path& book_json) {
  auto book = model::deserialize_book(slurp(book_json));
  const model::Chapter* only =
      book && book->sections.size() == 1 ? std::get_if<model::Chapter>(&book->sections[0]) : nullptr;
  const model::Paragraph* paragraph =
      only && only->nodes.size() == 1 ? std::get_if<model::Paragraph>(&only->nodes[0]) : nullptr;
  if (!paragraph || paragraph->runs.empty()) {
    ADD_FAILURE() << "not one chapter of one paragraph: " << slurp(book_json).substr(0, 2000);
    return "";
  }
  return paragraph->runs[0].text;
}

// The chapters numbered 1, 2, 3 … in book order, as the room numbers them after a change of the
// outline (the sample's chapters sit at the top level).
void number_chapters(model::Book& book) {
  std::uint32_t n = 0;
  for (auto& section : book.sections) {
    auto* c = std::get_if<model::Chapter>(&section);
    if (!c) continue;
    if (c->numbered == false)
      c->chapter_number.reset();
    else
      c->chapter_number = ++n;
  }
}

}  // namespace

TEST_F(WritingRoom, WritesAParagraphWithAnItalicWordAndAddsAndMovesAChapter) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  const fs::path book_json = book / "book.json";
  const std::string before_text = slurp(book_json);
  open(book, "The Specimen Book");
  shot("sample-book.png");

  // The room opens on the first chapter with the cursor at its start (its heading).
  keys("End Return");
  type("Written in the room today.");
  keys("Left Left Left Left Left Left Left shift+Left shift+Left shift+Left shift+Left ctrl+i");
  // A new chapter after this one, then one place down (after the next chapter).
  keys("ctrl+shift+n");
  keys("alt+Down");
  save_and_wait(book_json);
  ASSERT_TRUE(wait_title("^The Specimen Book — Sorvel$", 30s));
  stop();

  const std::string after_text = slurp(book_json);
  auto before = model::deserialize_book(before_text);
  auto after = model::deserialize_book(after_text);
  ASSERT_TRUE(before && after);
  // The expected book: the sample with exactly the paragraph, the chapter and the time of change.
  model::Book expected = *before;
  std::size_t prose_at = 0, voices_at = 0;
  const model::Chapter* prose = chapter(*after, "ch-prose", &prose_at);
  ASSERT_NE(prose, nullptr);
  ASSERT_GE(prose->nodes.size(), 2u);
  const auto* typed = std::get_if<model::Paragraph>(&prose->nodes[1]);
  ASSERT_NE(typed, nullptr);
  ASSERT_EQ(typed->runs.size(), 3u) << after_text.substr(0, 2000);
  EXPECT_EQ(typed->runs[0].text, "Written in the ");
  EXPECT_EQ(typed->runs[1].text, "room");
  EXPECT_EQ(typed->runs[1].italic, true);
  EXPECT_EQ(typed->runs[2].text, " today.");
  std::get<model::Chapter>(expected.sections[prose_at])
      .nodes.insert(std::get<model::Chapter>(expected.sections[prose_at]).nodes.begin() + 1, prose->nodes[1]);
  ASSERT_NE(chapter(*after, "ch-voices", &voices_at), nullptr);
  ASSERT_EQ(voices_at, prose_at + 1) << "the new chapter did not move below the next one";
  ASSERT_LT(voices_at + 1, after->sections.size());
  const auto* added = std::get_if<model::Chapter>(&after->sections[voices_at + 1]);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->title, "New chapter");
  EXPECT_TRUE(added->nodes.empty());
  expected.sections.insert(expected.sections.begin() + static_cast<long>(voices_at + 1), *added);
  // The chapters after the new one move up a number; the new one takes its place's.
  number_chapters(expected);
  EXPECT_EQ(added->chapter_number, 3u);
  EXPECT_NE(after->updated_at, before->updated_at);
  expected.updated_at = after->updated_at;
  EXPECT_EQ(model::write_book(expected), after_text);

  // Reopened, the book shows what was written and, left alone, stays as it is.
  open(book, "The Specimen Book");
  keys("shift+F6 Down");  // the binder, then the next chapter: Voices, with its letters as cards
  shot("story-block-card.png");
  stop();
  EXPECT_EQ(slurp(book_json), after_text);
}

TEST_F(WritingRoom, ARichBookOpenedWalkedThroughAndSavedWithoutEditsIsByteIdentical) {
  // The rich fixture as a project of its own (without its experimental-branch mark, which needs
  // the branch's snapshot beside it).
  const fs::path book = dir_ / "The Harbour.bookproj";
  fs::create_directories(book);
  const fs::path fixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/book";
  for (const char* name : {"manifest.json", "styles.json"}) fs::copy_file(fixture / name, book / name);
  std::string text = slurp(fixture / "book.json");
  const std::size_t mark = text.find("    \"experimentalBranch\": {");
  ASSERT_NE(mark, std::string::npos);
  text.erase(mark, text.find("},\n", mark) + 3 - mark);
  std::ofstream(book / "book.json", std::ios::binary) << text;

  open(book, "The Harbour");
  keys("shift+F6 Home");
  for (int i = 0; i < 14; ++i) keys("Down");  // every section of the outline, each opened in turn
  save_and_wait(book / "book.json");
  stop();
  EXPECT_EQ(slurp(book / "book.json"), text);
}

TEST_F(WritingRoom, ShowsAnEmptyBook) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Blank Pages\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const std::string before = slurp(book / "book.json");
  open(book, "Blank Pages");
  shot("empty-book.png");
  // A first chapter, typed into, saved.
  keys("ctrl+shift+n F6");
  type("First words.");
  save_and_wait(book / "book.json");
  stop();
  EXPECT_EQ(only_paragraph(book / "book.json"), "First words.");
}

// The room's drafts, templates and launch plan panels, opened by their keys (Ctrl+Alt+1, 2, 3)
// and used from the keyboard; what they did is checked on disk.
TEST_F(WritingRoom, DraftsTemplatesAndTheLaunchPlan) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Panel Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const fs::path book_json = book / "book.json";
  open(book, "Panel Book");
  keys("ctrl+shift+n F6");
  type("First draft words.");
  save_and_wait(book_json);

  // A new draft named "Second" becomes the open one; the first keeps its text.
  keys("ctrl+alt+1");
  ASSERT_TRUE(wait_page("panel", "Drafts"));
  type("Second");
  keys("Return");
  auto wait_for = [&](const fs::path& file, const std::string& text) {
    for (int i = 0; i < 600 && slurp(file).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    return slurp(file).find(text) != std::string::npos;
  };
  ASSERT_TRUE(wait_for(book / "drafts.json", "\"name\": \"Second\"")) << slurp(book / "drafts.json");
  EXPECT_NE(slurp(book / "drafts" / "draft-1.json").find("First draft words."), std::string::npos);
  shot("drafts-panel.png");
  keys("Escape");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End");
  type(" Second words.");
  save_and_wait(book_json);
  ASSERT_NE(slurp(book_json).find("Second words."), std::string::npos);

  // Opening the first draft again: the book file holds its text and the room shows it.
  keys("ctrl+alt+1");
  ASSERT_TRUE(wait_page("panel", "Drafts"));
  keys("Tab Tab Return");
  ASSERT_TRUE(wait_page("roomShown", "2"));  // the room shows the first draft again
  EXPECT_EQ(slurp(book_json).find("Second words."), std::string::npos);
  ASSERT_TRUE(wait_for(book / "drafts.json", "\"activeDraftId\": \"draft-1\""));
  shot("draft-switched.png");

  // The chapter saved as a template, then a new section made from it.
  keys("ctrl+alt+2");
  ASSERT_TRUE(wait_page("panel", "Templates"));
  keys("ctrl+a");
  type("Opening scene");
  keys("Return");
  const fs::path templ = dir_ / "home" / ".sorvel" / "templates" / "Opening-scene.json";
  ASSERT_TRUE(wait_for(templ, "First draft words.")) << "no template was saved";
  shot("templates-panel.png");
  keys("Tab Tab Tab Return");
  save_and_wait(book_json);
  auto after = model::deserialize_book(slurp(book_json));
  ASSERT_TRUE(after);
  ASSERT_EQ(after->sections.size(), 2u);
  const auto& first = std::get<model::Chapter>(after->sections[0]);
  const auto& copy = std::get<model::Chapter>(after->sections[1]);
  EXPECT_NE(copy.id, first.id);
  EXPECT_EQ(std::get<model::Paragraph>(copy.nodes.at(0)).runs.at(0).text, "First draft words.");

  // The launch plan: the first step ticked off is stored at once.
  keys("ctrl+alt+3");
  ASSERT_TRUE(wait_page("panel", "Launch plan"));
  keys("space");
  ASSERT_TRUE(wait_for(book / "launch-runway.json", "\"final-proofread\": true"))
      << slurp(book / "launch-runway.json");
  shot("launch-panel.png");
  stop();
}

// The sources panel (Ctrl+Alt+7): a source cited at the cursor with its page typed in the cite
// form; the run in the book carries the citation's id and shows the note the book will print.
TEST_F(WritingRoom, ASourceIsCitedFromTheSourcesPanel) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Cited Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  invoke(
      "apparatus_save",
      "{\"projectPath\":\"" + book.string() +
          "\",\"apparatus\":{\"version\":2,\"sources\":[{\"id\":\"s1\",\"kind\":\"book\","
          "\"citekey\":\"smith\",\"title\":\"The Harbour\",\"authors\":[{\"family\":\"Smith\","
          "\"given\":\"Ann\"}],\"publisher\":\"Tide Press\",\"place\":\"Bristol\",\"issuedYear\":2001}]}}");
  const fs::path book_json = book / "book.json";
  open(book, "Cited Book");
  keys("ctrl+shift+n F6");
  type("Harbours were busy.");
  save_and_wait(book_json);

  // The panel stores each step in the apparatus file, which tells the test when a step is done.
  const fs::path apparatus = book / "apparatus.json";
  const auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 600 && slurp(apparatus).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    return slurp(apparatus).find(text) != std::string::npos;
  };
  keys("ctrl+alt+7");
  ASSERT_TRUE(wait_page("panel", "Sources"));
  keys("Tab Return");  // "Cite here" of the first source
  ASSERT_TRUE(wait_for("\"sourceId\": \"s1\"")) << slurp(apparatus);
  ASSERT_TRUE(wait_page("citeForm", "1"));  // the form is shown, its page field has the focus
  type("12");
  ASSERT_TRUE(wait_for("\"locator\": \"12\"")) << slurp(apparatus);  // the preview follows the typing
  shot("sources-panel.png");
  keys("Return");
  ASSERT_TRUE(wait_page("cited", "1"));  // the citation is in the chapter
  save_and_wait(book_json);
  for (int i = 0; i < 300 && slurp(book_json).find("\"citationRef\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  // Under the default notes style the text holds the citation's mark; its note is the export's.
  const std::string saved = slurp(book_json);
  EXPECT_NE(saved.find("\"citationRef\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Ann Smith, The Harbour"), std::string::npos) << saved;
  stop();
}

// The branches panel (Ctrl+Alt+5): a branch started from the book, then opened from the list;
// the room shows the working copy with its banner.
TEST_F(WritingRoom, StartsAndOpensABranch) {
  const fs::path book = branch_book();
  open(book, "Branch Book");
  keys("ctrl+alt+5");
  ASSERT_TRUE(wait_page("panel", "Branches"));
  type("Try");
  keys("Return");
  const fs::path storage = dir_ / "books" / ".sorvel-branches";
  fs::path working;
  for (int i = 0; i < 600 && working.empty(); ++i) {
    if (fs::exists(storage)) {
      for (const auto& entry : fs::directory_iterator(storage)) {
        if (fs::exists(entry.path() / "Working.bookproj")) working = entry.path() / "Working.bookproj";
      }
    }
    if (working.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(working.empty()) << "no branch was made";
  ASSERT_TRUE(wait_page("branches", "1"));  // the list shows the branch with its buttons
  shot("branches-panel.png");
  keys("Tab Tab Return");  // past "Start a branch" to the branch's "Open"
  ASSERT_TRUE(wait_title("^Branch Book \\[Branch: Try\\] — Sorvel$", 60s)) << "the branch did not open";
  ASSERT_TRUE(wait_page("roomShown", "2"));  // the branch's room is ready for keys
  shot("branch-room.png");
  // Inside the branch the panel's first button compares it with the book.
  keys("ctrl+alt+5");
  ASSERT_TRUE(wait_page("panel", "Branches"));
  keys("Return");
  ASSERT_TRUE(wait_page_has("branchChanges"));  // the comparison is shown
  shot("branch-compare.png");
  stop();
}

// From the book's panel: compare a branch, choose its change with the keyboard, review it and
// take it into the book.
TEST_F(WritingRoom, TakesAChosenChangeOfABranchIntoTheBook) {
  const fs::path book = branch_book();
  const std::string project_arg = "\"projectPath\":\"" + book.string() + "\"";
  const std::string source = invoke("branch_source", "{" + project_arg + "}");
  const std::string created =
      invoke("branch_create", "{" + project_arg + ",\"name\":\"Try\",\"expected\":" + source + "}");
  const std::size_t at = created.find("\"projectPath\":\"") + 15;
  const fs::path working = created.substr(at, created.find('"', at) - at);
  ASSERT_TRUE(fs::exists(working / "world.json")) << working;
  {
    std::string world = slurp(working / "world.json");
    const std::size_t name = world.find("\"Marches [Branch: Try]\"");  // the branch's World is marked
    ASSERT_NE(name, std::string::npos) << world;
    world.insert(name + 8, " II");
    std::ofstream(working / "world.json", std::ios::binary) << world;
  }

  open(book, "Branch Book");
  keys("ctrl+alt+5");
  ASSERT_TRUE(wait_page("panel", "Branches"));
  ASSERT_TRUE(wait_page("branches", "1"));
  keys("Tab Tab Tab Return");  // past "Start a branch" and "Open" to "Compare"
  ASSERT_TRUE(wait_page("branchChanges", "1"));
  keys("space Tab Return");  // choose the change, then "Review the chosen changes"
  ASSERT_TRUE(wait_page("branchReview", "1"));
  shot("branch-accept-review.png");
  keys("Return");  // "Take these changes into the book"
  ASSERT_TRUE(wait_page("branchAccepted", "1"));
  const std::string accepted = slurp(book / "world.json");
  EXPECT_NE(accepted.find("\"Marches II\""), std::string::npos) << accepted;  // without the branch's mark
  stop();
}

// The shelf's search finds a book by what the room stored for it when it was open, and opens it:
// a book an author made on the shelf of an empty home and wrote a line in.
TEST_F(WritingRoom, TheShelfSearchFindsAnOpenedBook) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-name"));  // the new book's name; the folder is filled in
  type("Harbour Lights");
  keys("Return");
  ASSERT_TRUE(wait_title("^Harbour Lights — Sorvel$", 60s));
  // The room stores the book's texts for the search once it has been drawn.
  const fs::path index = dir_ / "home" / "config" / "sorvel" / "library_index.json";
  for (int i = 0; i < 300 && slurp(index).find("Harbour Lights") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(slurp(index).find("Harbour Lights"), std::string::npos) << slurp(index);
  stop();

  start_on_shelf();  // the shelf is drawn
  keys("Tab");
  type("Harbour");
  ASSERT_TRUE(wait_page("search", "harbour"));
  shot("shelf-search.png");
  keys("Tab Return");
  EXPECT_TRUE(wait_title("^Harbour Lights — Sorvel$", 60s)) << "the hit did not open its book";
  stop();
}

TEST_F(WritingRoom, SavesAfterTypingStopsKeepsTheTextWhenASaveIsRefusedAndSavesOnClose) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  const fs::path book_json = book / "book.json", manifest = book / "manifest.json";
  open(book, "The Specimen Book");
  keys("End Return");
  type("Saved by itself.");
  // No Ctrl+S: the room saves a moment after typing stops.
  const ino_t first = inode(book_json);
  for (int i = 0; i < 300 && inode(book_json) == first; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_NE(inode(book_json), first) << "no save after typing stopped";
  EXPECT_NE(slurp(book_json).find("Saved by itself."), std::string::npos);
  // The save is whole once the page has its answer (the manifest is written after the book).
  ASSERT_TRUE(wait_page("saved", "saved"));

  // With the manifest gone the back end refuses the save: the room says so and keeps the text.
  fs::rename(manifest, dir_ / "manifest.json");
  const std::string kept = slurp(book_json);
  keys("Return");
  type("Kept through a refused save.");
  keys("ctrl+s");
  ASSERT_TRUE(wait_title("^• The Specimen Book — Sorvel$", 30s))
      << run(environment() + "xdotool search --name Sorvel getwindowname");
  ASSERT_TRUE(wait_page("saved", "refused"));
  shot("save-refused.png");
  EXPECT_EQ(slurp(book_json), kept);

  // The manifest back; closing the window saves before the program ends.
  fs::rename(dir_ / "manifest.json", manifest);
  ASSERT_TRUE(close_window("The Specimen Book — Sorvel$"));
  const std::string saved = slurp(book_json);
  EXPECT_NE(saved.find("Saved by itself."), std::string::npos);
  EXPECT_NE(saved.find("Kept through a refused save."), std::string::npos);
}

// A long chapter is edited a window of blocks at a time: typed into at its start and at its end
// and saved, it keeps every block, those the editor never held too.
TEST_F(WritingRoom, ALongChapterTypedIntoAtBothEndsKeepsEveryBlock) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Long Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const fs::path book_json = book / "book.json";
  auto before = model::deserialize_book(slurp(book_json));
  ASSERT_TRUE(before);
  model::Chapter long_chapter;
  long_chapter.id = "long";
  long_chapter.title = "The long chapter";
  for (int i = 0; i < 3000; ++i) {
    model::Paragraph paragraph;
    paragraph.id = "p-" + std::to_string(i);
    paragraph.runs.push_back(model::TextRun{});
    paragraph.runs.back().text = "Paragraph " + std::to_string(i) + " of the harbour.";
    long_chapter.nodes.emplace_back(std::move(paragraph));
  }
  before->sections.emplace_back(long_chapter);
  // Behind it, a long outline, which the room is sent in two: every chapter is saved as it was.
  for (int i = 0; i < 400; ++i) {
    model::Chapter chapter;
    chapter.id = "c-" + std::to_string(i);
    chapter.title = "Chapter " + std::to_string(i);
    model::Paragraph paragraph;
    paragraph.id = "c-" + std::to_string(i) + "-p";
    paragraph.runs.push_back(model::TextRun{});
    paragraph.runs.back().text = "A short chapter.";
    chapter.nodes.emplace_back(std::move(paragraph));
    before->sections.emplace_back(std::move(chapter));
  }
  std::ofstream(book_json, std::ios::binary | std::ios::trunc) << model::write_book(*before);

  open(book, "Long Book");
  type("Begun. ");
  // The editor holds a window of the chapter: Ctrl+End reaches the chapter's own end, and what is
  // typed there joins its last paragraph.
  keys("ctrl+End");
  // Typed apart, undone apart: the editor groups changes less than half a second apart. The gap
  // is counted from when the page has taken the keys before it (the save after them is written),
  // not from when they were sent, which a busy machine can hold up until they come in a burst.
  save_and_wait(book_json);
  std::this_thread::sleep_for(700ms);
  type(" Ended.");
  save_and_wait(book_json);
  model::Book expected = *before;
  auto& nodes = std::get<model::Chapter>(expected.sections[0]).nodes;
  auto& first = std::get<model::Paragraph>(nodes.front());
  first.runs[0].text = "Begun. " + first.runs[0].text;
  const std::string last_text = std::get<model::Paragraph>(nodes.back()).runs[0].text;
  std::get<model::Paragraph>(nodes.back()).runs[0].text += " Ended.";
  auto expect_saved = [&] {
    const std::string after_text = slurp(book_json);
    auto after = model::deserialize_book(after_text);
    ASSERT_TRUE(after);
    expected.updated_at = after->updated_at;
    EXPECT_EQ(model::write_book(expected), after_text);
  };
  expect_saved();
  // Back at the start, the end's paragraph has left the editor's window; undo still reaches it.
  keys("ctrl+Home ctrl+z");
  save_and_wait(book_json);
  stop();
  std::get<model::Paragraph>(nodes.back()).runs[0].text = last_text;
  expect_saved();
}

// A chapter dragged with the pointer in the binder (press, move, release, as a hand would) onto
// the chapter before it goes before that chapter; nothing else in the book changes.
TEST_F(WritingRoom, MovesAChapterByDraggingItInTheBinder) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  const fs::path book_json = book / "book.json";
  const std::string before_text = slurp(book_json);
  open(book, "The Specimen Book");
  // Where an entry of the binder is in the window, from the page's state.
  auto where = [&](const std::string& title) -> std::string {
    const std::string state = slurp(dir_ / "page-state.json");
    const std::size_t at = state.find(title + "@");
    if (at == std::string::npos) return "";
    const std::size_t from = at + title.size() + 1;
    std::string xy = state.substr(from, state.find_first_of("|\"", from) - from);
    xy[xy.find(',')] = ' ';
    return xy;
  };
  for (int i = 0; i < 600 && (where("Voices").empty() || where("Prose, Verse and Song").empty()); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  const std::string from = where("Voices"), to = where("Prose, Verse and Song");
  ASSERT_FALSE(from.empty() || to.empty()) << slurp(dir_ / "page-state.json");
  const std::string window =
      run(environment() + "xdotool search --name 'The Specimen Book — Sorvel$' | head -1");
  ASSERT_FALSE(window.empty());
  const std::string w = " --window " + window.substr(0, window.find('\n')) + " ";
  // Pressed, moved a little to start the drag, then in steps onto the target, and released.
  const std::size_t space = to.find(' ');
  const int to_x = std::stoi(to.substr(0, space)), to_y = std::stoi(to.substr(space + 1));
  run(environment() + "xdotool mousemove" + w + from +
      " sleep 0.3 mousedown 1 sleep 0.3 mousemove_relative 0 -6 sleep 0.2" + " mousemove" + w +
      std::to_string(to_x) + " " + std::to_string(to_y + 8) + " sleep 0.3 mousemove" + w + to +
      " sleep 0.5 mouseup 1");
  ASSERT_TRUE(wait_title("^• The Specimen Book — Sorvel$", 30s)) << "the drop changed nothing";
  save_and_wait(book_json);
  stop();

  auto before = model::deserialize_book(before_text);
  auto after = model::deserialize_book(slurp(book_json));
  ASSERT_TRUE(before && after);
  std::size_t prose_at = 0, voices_at = 0;
  ASSERT_NE(chapter(*before, "ch-prose", &prose_at), nullptr);
  ASSERT_NE(chapter(*before, "ch-voices", &voices_at), nullptr);
  ASSERT_EQ(voices_at, prose_at + 1);
  model::Book expected = *before;
  std::swap(expected.sections[prose_at], expected.sections[voices_at]);
  number_chapters(expected);  // Voices is chapter 1 now
  EXPECT_EQ(std::get<model::Chapter>(after->sections[prose_at]).chapter_number, 1u);
  expected.updated_at = after->updated_at;
  EXPECT_EQ(model::write_book(*after), model::write_book(expected));
}

// A right-to-left book is edited right to left: the Right arrow key steps back through the text
// (in a left-to-right editor it would stay at the end).
TEST_F(WritingRoom, EditsARightToLeftBookRightToLeft) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Mirror Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  std::string text = slurp(book / "book.json");
  const std::string ltr = "\"writingDirection\": \"ltr\"";
  const std::size_t at = text.find(ltr);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, ltr.size(), "\"writingDirection\": \"rtl\"");
  std::ofstream(book / "book.json", std::ios::binary | std::ios::trunc) << text;
  open(book, "Mirror Book");
  bind_keys({0x05D0, 0x05D1, 0x05D2, 0x05D3});
  keys("ctrl+shift+n F6");
  type("\u05D0\u05D1\u05D2");  // alef bet gimel
  keys("Right");
  type("\u05D3");  // dalet, typed between bet and gimel
  shot("right-to-left.png");
  save_and_wait(book / "book.json");
  stop();
  EXPECT_EQ(only_paragraph(book / "book.json"), "\u05D0\u05D1\u05D3\u05D2");
}

// The print panel (Ctrl+Alt+6) on the sample book: it measures the book, shows the cover wrap's
// checklist, then the print risks and the page score of the saved book; a trim chosen there is
// saved with the book.
TEST_F(WritingRoom, ThePrintPanelMeasuresAndChecksTheBook) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  open(book, "The Specimen Book");
  keys("ctrl+alt+6");
  ASSERT_TRUE(wait_page("panel", "Print"));
  ASSERT_TRUE(wait_page("print", "measured", 120s));
  ASSERT_TRUE(wait_page("printChecklist", "shown", 120s));
  ASSERT_TRUE(wait_page("printChecked", "1", 120s));
  shot("print-panel.png");
  // The trim chosen is the book's own, saved with its design.
  ASSERT_TRUE(focus_on("print-trim"));
  type("6");
  for (int i = 0; i < 600 && slurp(book / "book.json").find("\"trimWidthIn\": 6.0") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  stop();
  const auto saved = model::deserialize_book(slurp(book / "book.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->export_settings.print.page_settings.trim_width_in, 6.0f);
  EXPECT_EQ(saved->export_settings.print.page_settings.trim_height_in, 9.0f);
  ASSERT_EQ(saved->style_profiles.size(), 1u);
  EXPECT_EQ(saved->style_profiles[0].page_settings.trim_width_in, 6.0f);
}

// The fonts panel (Ctrl+Alt+8) on the sample book: the web-font catalogue is read, and the check
// (the panel's first key) reports on both of the style's fonts.
TEST_F(WritingRoom, TheFontsPanelChecksTheBooksFonts) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  open(book, "The Specimen Book");
  keys("ctrl+alt+8");
  ASSERT_TRUE(wait_page("panel", "Fonts"));
  ASSERT_TRUE(wait_page("fontCatalogue", "loaded", 120s));
  keys("Return");
  ASSERT_TRUE(wait_page("fontCoverage", "1", 120s));
  shot("fonts-panel.png");
  stop();
}

// The export panel (Ctrl+Alt+9) on the sample book, driven by keys alone: the EPUB exported into the
// file typed into the save chooser and checked for its store, then a review copy for a reader
// typed into the team list, and the log of review copies read back.
TEST_F(WritingRoom, TheExportPanelExportsChecksAndSendsAReviewCopy) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  open(book, "The Specimen Book");
  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export"));
  ASSERT_TRUE(focus_on("export-epub"));
  keys("Return");
  save_in_dialog("Export the EPUB", book / "exports/the-specimen-book.epub");
  ASSERT_TRUE(wait_page("exported", "epub", 180s));
  ASSERT_TRUE(focus_on("Check"));  // the written file's Check, after its Open and Show in folder
  keys("Return");
  ASSERT_TRUE(wait_page("exportChecked", "generic", 180s));
  ASSERT_TRUE(focus_on("export-review-team"));
  type("Ann Reader <ann@example.org>");
  keys("Tab Tab Return");
  ASSERT_TRUE(wait_page("reviewCopies", "1", 180s));
  keys("Tab Return");  // Show the log
  ASSERT_TRUE(wait_page("reviewLog", "1", 60s));
  shot("export-panel.png");
  stop();
  EXPECT_TRUE(fs::exists(book / "exports/the-specimen-book.epub"));
}

// The ambient sound panel (Ctrl+Alt+0, its own key), driven by keys alone: a built-in soundscape
// added and chosen (its button follows the soundscape list, which has the focus), then renamed
// through its Edit form, played and stopped; the library the back end stored holds both changes.
TEST_F(WritingRoom, TheAmbientPanelAddsASoundscapeAndRenamesIt) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  open(book, "The Specimen Book");
  keys("ctrl+alt+0");
  ASSERT_TRUE(wait_page("panel", "Ambient sound"));
  ASSERT_TRUE(wait_page("ambient", "0"));
  keys("Tab Return");  // Add and choose: Soft rainfall, the first soundscape, added then chosen
  ASSERT_TRUE(wait_page("ambient", "2", 120s));
  // Back from the button: the soundscape list, then the new sound's Remove, Use another file
  // and Edit.
  keys("shift+Tab shift+Tab shift+Tab shift+Tab Return");
  type("Rain by the window");
  keys("Return");
  ASSERT_TRUE(wait_page("ambient", "3", 60s));
  // Play: the chosen sound's loopback stream opens; Stop releases it.
  ASSERT_TRUE(focus_on("ambient-play", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("ambientStream", "open", 60s));
  shot("ambient-panel.png");
  ASSERT_TRUE(focus_on("ambient-stop"));
  keys("Return");
  ASSERT_TRUE(wait_page("ambientStream", "closed", 60s));
  stop();
  const std::string stored = invoke("ambient_library_load", "{}");
  EXPECT_NE(stored.find(R"("id":"preset:rain")"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("name":"Rain by the window")"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("selectedId":"preset:rain")"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("unavailableIds":[])"), std::string::npos) << stored;
}
