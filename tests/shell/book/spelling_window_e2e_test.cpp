// Live spelling and proofing in the real window, from an empty home and a new book, by real
// keys: a misspelt word typed into a chapter is marked by the back end's checker (Debian's
// English dictionary of the new book's language, en-GB), F7 shows its suggestions, the keys take one, and the
// mark goes; then the proofing sweep finds a doubled word and fixes it; then the manuscript folder is
// connected, a chapter edited outside is reviewed and taken into the book with its italic and
// bold, and one undo takes it back out, in a chapter longer than the editor holds at once too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "json/text.hpp"
#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

class Speller : public WritingRoom {
 protected:
  fs::path books() { return dir_ / "home" / "Sorvel"; }
  bool wait_book_has(const fs::path& book, const std::string& text) {
    for (int i = 0; i < 600 && slurp(book / "book.json").find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    return slurp(book / "book.json").find(text) != std::string::npos;
  }
};

}  // namespace

TEST_F(Speller, MarksAMisspeltWordAndTakesASuggestionThenProofsThenTakesInAnOutsideEditThatOneUndoTakesBack) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-name"));  // the new book's name; the folder is filled in
  type("Spelling Book");
  keys("Tab");
  type("Ann Writer");
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^Spelling Book — Sorvel$", 60s));
  const fs::path book = books() / "Spelling-Book.bookproj";
  ASSERT_TRUE(wait_page("spelling", "local")) << "the window's dictionary was not set";

  keys("ctrl+shift+n F6");
  type("The quick brwn fox ran the the hill.");
  ASSERT_TRUE(wait_page("spellingMarks", "1"));
  shot("spelling-marked.png");

  // F7 from the paragraph's start: the suggestions of the first marked word.
  keys("Home F7");
  ASSERT_TRUE(wait_page("spellingMenu", "open"));
  // Hunspell's own order (the command line gives the same for en_GB).
  EXPECT_EQ(page_value("spellingSuggestions"), "brawn|brown|bran");
  shot("spelling-suggestions.png");
  keys("Down Return");
  ASSERT_TRUE(wait_page("spellingMarks", "0"));

  // A word before a dash is a word of its own, with no mark: in a paragraph of its own, only the
  // misspelt word typed after the dashes is marked. The paragraph is taken away again.
  bind_keys({0x2014, 0x2013});
  keys("End Return");
  type("A smile\u2014 then a smile\u2013 and a smile\u2014");
  type(" brwn");
  ASSERT_TRUE(wait_page("spellingMarks", "1"));
  keys("shift+Home BackSpace BackSpace");
  ASSERT_TRUE(wait_page("spellingMarks", "0"));
  save_and_wait(book / "book.json");
  ASSERT_TRUE(wait_book_has(book, "The quick brown fox ran the the hill.")) << slurp(book / "book.json");

  // The proofing sweep (Ctrl+Alt+K): the doubled word, fixed from the list.
  keys("ctrl+alt+k");
  ASSERT_TRUE(wait_page("panel", "Spelling and proofing"));
  keys("Return");  // "Check the whole book" has the keyboard
  ASSERT_TRUE(wait_page("proofFindings", "1"));
  shot("proofing-findings.png");
  ASSERT_TRUE(focus_on("Fix"));
  keys("Return");
  ASSERT_TRUE(wait_page("proofFindings", "0"));
  keys("Escape");
  save_and_wait(book / "book.json");
  ASSERT_TRUE(wait_book_has(book, "The quick brown fox ran the hill.")) << slurp(book / "book.json");

  // The manuscript folder: connected to a folder of the author's, then a chapter edited there.
  const fs::path sync = dir_ / "home" / "Synced";
  fs::create_directories(sync);
  keys("ctrl+alt+o");
  ASSERT_TRUE(wait_page("panel", "Manuscript folder"));
  ASSERT_TRUE(focus_on("portable-folder"));
  type(sync.string());
  ASSERT_TRUE(focus_on("portable-connect"));
  keys("Return");
  ASSERT_TRUE(wait_page("portable", "connected"));
  // The folder is named by its name, not its path.
  EXPECT_EQ(ask_page("document.getElementById('portable-where').textContent"),
            "Copies of every draft are kept in the folder “Spelling Book” as Markdown.");
  fs::path copy;
  for (const auto& entry : fs::recursive_directory_iterator(sync))
    if (entry.path().extension() == ".md") copy = entry.path();
  ASSERT_FALSE(copy.empty());
  EXPECT_NE(slurp(copy).find("The quick brown fox ran the hill."), std::string::npos) << slurp(copy);
  {
    std::ofstream edit(copy, std::ios::trunc);
    edit << "# New chapter\n\nThe quick brown fox ran *up* the **hill** at dawn.\n";
  }
  keys("Escape");
  ASSERT_TRUE(wait_page_change("panel", "Manuscript folder", 10s) != "Manuscript folder");
  keys("ctrl+alt+o");  // opened again: the status shows the edited file
  ASSERT_TRUE(wait_page("portableConflicts", "1"));
  keys("Return");  // "Review" has the keyboard
  ASSERT_TRUE(wait_page_has("portableReview"));
  // The review names the file as the author knows it, without the code that keeps books apart.
  EXPECT_EQ(ask_page("document.querySelector('.portable-review h3').textContent"),
            "Draft 1/001 - New chapter.md");
  shot("portable-review.png");
  keys("Return");  // "Take this version into the book"
  ASSERT_TRUE(wait_page_has("portableAccepted"));
  // The italic and the bold of the copy are the book's, and the copy keeps them.
  ASSERT_TRUE(wait_book_has(book, " at dawn.")) << slurp(book / "book.json");
  const auto taken = sorvel::model::deserialize_book(slurp(book / "book.json")).value();
  const auto& chapter = std::get<sorvel::model::Chapter>(taken.sections.back());
  ASSERT_EQ(chapter.nodes.size(), 1u);
  const auto& runs = std::get<sorvel::model::Paragraph>(chapter.nodes[0]).runs;
  ASSERT_EQ(runs.size(), 5u) << slurp(book / "book.json");
  EXPECT_EQ(runs[1].text, "up");
  EXPECT_EQ(runs[1].italic, true);
  EXPECT_EQ(runs[3].text, "hill");
  EXPECT_EQ(runs[3].bold, true);
  EXPECT_EQ(slurp(copy), "# New chapter\n\nThe quick brown fox ran *up* the **hill** at dawn.\n\n");

  // One undo in the text takes the version back out.
  keys("ctrl+z");
  save_and_wait(book / "book.json");
  ASSERT_TRUE(wait_book_has(book, "The quick brown fox ran the hill.")) << slurp(book / "book.json");
}

// A chapter of 150 paragraphs, more than the editor's window of 120 holds, behind the chapter the
// room opens on: the version taken in (retitled, and edited at its start and beyond the window) is
// taken back out whole by one undo, its title with it.
TEST_F(Speller, AnOutsideEditOfALongChapterTakenInIsTakenBackByOneUndo) {
  const fs::path book = new_book("Long Book");
  auto stored = sorvel::model::deserialize_book(slurp(book / "book.json")).value();
  sorvel::model::Chapter chapter;
  chapter.id = "long";
  chapter.title = "Long";
  for (int i = 1; i <= 150; ++i) {
    sorvel::model::Paragraph p;
    p.id = "p" + std::to_string(i);
    p.runs.emplace_back().text = "Line " + std::to_string(i) + ".";
    chapter.nodes.emplace_back(std::move(p));
  }
  sorvel::model::Chapter opening;
  opening.id = "opening";
  opening.title = "Opening";
  sorvel::model::Paragraph began;
  began.id = "o1";
  began.runs.emplace_back().text = "It began.";
  opening.nodes.emplace_back(std::move(began));
  stored.sections = {sorvel::model::Section{opening}, sorvel::model::Section{chapter}};
  invoke("save_book",
         "{\"path\":\"" + book.string() + "\",\"book\":" + sorvel::json::write_compact(stored) + "}");
  const fs::path sync = dir_ / "home" / "Synced";
  fs::create_directories(sync);
  invoke("portable_configure", "{\"projectPath\":\"" + book.string() +
                                   "\",\"format\":\"markdown\",\"folder\":\"" + sync.string() + "\"}");
  fs::path copy;
  for (const auto& entry : fs::recursive_directory_iterator(sync))
    if (slurp(entry.path()).find("Line 140.") != std::string::npos) copy = entry.path();
  ASSERT_FALSE(copy.empty());
  std::string text = slurp(copy);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"# Long\n", "# Longer\n"},
                                 {"Line 1.\n", "Line *one* first.\n"},
                                 {"Line 140.\n", "Line **140** last.\n"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
  }
  std::ofstream(copy, std::ios::trunc) << text;
  // The version the review offers, as the book must hold it once taken in: every block, the two
  // edited ones new, the others the book's own (a block doubled or lost anywhere shows).
  const std::string project =
      "{\"projectPath\":" + sorvel::json::write_compact(sorvel::json::Value(book.string()));
  const auto status =
      sorvel::json::read_text<sorvel::json::Value>(invoke("portable_status", project + "}")).value();
  ASSERT_EQ(status["conflicts"].size(), 1u);
  const std::string key = sorvel::json::write_compact(status["conflicts"][0]["key"]);
  const auto review = sorvel::json::read_text<sorvel::json::Value>(
                          invoke("portable_review", project + ",\"key\":" + key + "}"))
                          .value();
  auto reviewed = sorvel::json::read_value<std::vector<sorvel::model::ContentNode>>(review["nodes"]).value();
  ASSERT_EQ(reviewed.size(), chapter.nodes.size());
  // A new block's id is the review's own, made afresh each time.
  auto without_new_ids = [&](std::vector<sorvel::model::ContentNode> nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      std::visit(
          [&](auto& block) {
            if (block.id != "p" + std::to_string(i + 1)) block.id.clear();
          },
          nodes[i]);
    return nodes;
  };

  open(book, "Long Book");
  keys("ctrl+alt+o");
  ASSERT_TRUE(wait_page("panel", "Manuscript folder"));
  ASSERT_TRUE(wait_page("portableConflicts", "1"));
  keys("Return");  // "Review" has the keyboard
  ASSERT_TRUE(wait_page_has("portableReview"));
  keys("Return");  // "Take this version into the book"
  ASSERT_TRUE(wait_page_has("portableAccepted"));
  ASSERT_TRUE(wait_book_has(book, "last.")) << slurp(book / "book.json");
  const auto taken = sorvel::model::deserialize_book(slurp(book / "book.json")).value();
  EXPECT_EQ(without_new_ids(std::get<sorvel::model::Chapter>(taken.sections.at(1)).nodes),
            without_new_ids(reviewed))
      << slurp(book / "book.json");
  EXPECT_EQ(std::get<sorvel::model::Chapter>(taken.sections.at(1)).title, "Longer");

  keys("ctrl+z");
  save_and_wait(book / "book.json");
  const auto back = sorvel::model::deserialize_book(slurp(book / "book.json")).value();
  EXPECT_EQ(std::get<sorvel::model::Chapter>(back.sections.at(1)).nodes, chapter.nodes)
      << slurp(book / "book.json");
  EXPECT_EQ(std::get<sorvel::model::Chapter>(back.sections.at(1)).title, "Long");
  EXPECT_EQ(ask_page("document.getElementById('chapter-title').textContent"), "Chapter: Long");
}

// A version whose copy renamed the chapter and changed its subtitle and a word: taken in, the
// window and the saved book show the new title, subtitle and word; one undo in the text takes all
// three back out, in the binder, the chapter's heading, the inspector and the saved book.
TEST_F(Speller, AnOutsideRetitlingTakenInIsTakenBackWithItsTextByOneUndo) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-name"));
  type("Heads Book");
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^Heads Book — Sorvel$", 60s));
  const fs::path book = books() / "Heads-Book.bookproj";
  keys("ctrl+shift+n F2");  // the new chapter has the binder's keyboard
  type("Harbour");
  keys("Return F6");
  type("The boat left at dawn.");
  keys("F6");  // the inspector, where the subtitle is among its further fields
  ASSERT_TRUE(focus_on("More fields"));
  keys("Return");
  ASSERT_TRUE(focus_on(ask_page("document.querySelector('.inspector [data-key=subtitle] input').id")));
  type("A beginning");
  save_and_wait(book / "book.json");
  ASSERT_TRUE(wait_book_has(book, "The boat left at dawn.")) << slurp(book / "book.json");

  const fs::path sync = dir_ / "home" / "Synced";
  fs::create_directories(sync);
  keys("ctrl+alt+o");
  ASSERT_TRUE(wait_page("panel", "Manuscript folder"));
  ASSERT_TRUE(focus_on("portable-folder"));
  type(sync.string());
  ASSERT_TRUE(focus_on("portable-connect"));
  keys("Return");
  ASSERT_TRUE(wait_page("portable", "connected"));
  fs::path copy;
  for (const auto& entry : fs::recursive_directory_iterator(sync))
    if (entry.path().extension() == ".md" && slurp(entry.path()).find("dawn") != std::string::npos)
      copy = entry.path();
  ASSERT_FALSE(copy.empty());
  std::string text = slurp(copy);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"Harbour", "Lighthouse"},
                                 {"A beginning", "An ending"},
                                 {"dawn", "dusk"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
  }
  std::ofstream(copy, std::ios::trunc) << text;
  keys("Escape");
  ASSERT_TRUE(wait_page_change("panel", "Manuscript folder", 10s) != "Manuscript folder");
  keys("ctrl+alt+o");
  ASSERT_TRUE(wait_page("portableConflicts", "1"));
  keys("Return");  // "Review"
  ASSERT_TRUE(wait_page_has("portableReview"));
  keys("Return");  // "Take this version into the book"
  ASSERT_TRUE(wait_page_has("portableAccepted"));

  // What the window shows of the chapter: its binder entry, its heading, its subtitle field, its text.
  const auto shown = [&] {
    return ask_page(
        "[document.querySelector('.binder-list li.selected .title').textContent,"
        " document.getElementById('chapter-title').textContent,"
        " document.querySelector('.inspector [data-key=subtitle] input').value,"
        " document.querySelector('.chapter-text').textContent].join(' | ')");
  };
  const auto saved = [&] {
    save_and_wait(book / "book.json");
    const auto stored = sorvel::model::deserialize_book(slurp(book / "book.json")).value();
    const auto& chapter = std::get<sorvel::model::Chapter>(stored.sections.back());
    std::string words;
    for (const auto& run : std::get<sorvel::model::Paragraph>(chapter.nodes.at(0)).runs) words += run.text;
    return chapter.title + " | " + chapter.subtitle.value_or("(none)") + " | " + words;
  };
  EXPECT_EQ(shown(), "Lighthouse | Chapter 1: Lighthouse | An ending | The boat left at dusk.");
  EXPECT_EQ(saved(), "Lighthouse | An ending | The boat left at dusk.");

  keys("ctrl+z");
  EXPECT_EQ(shown(), "Harbour | Chapter 1: Harbour | A beginning | The boat left at dawn.");
  EXPECT_EQ(saved(), "Harbour | A beginning | The boat left at dawn.");
}
