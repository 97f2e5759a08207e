// Editorial work in the real window under a virtual display, by real keys: on a new book with a
// chapter, a comment on selected words in the margin (its words marked in the text), a reply and
// resolving it; an editor's two suggested edits, one accepted and one rejected; then the book
// reopened, all of it kept. And from an empty home, a novel of 52 chapters imported on the shelf,
// a paragraph given a new wording in the suggested edits, and the suggestion accepted into the book;
// and an accepted wording that keeps a paragraph's italics, the chapter shown, and undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "json/text.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace json = sorvel::json;

namespace {

class Editorial : public WritingRoom {
 protected:
  // A new book whose chapter holds the paragraphs, as a manuscript import leaves it.
  fs::path book_with_chapter() {
    fs::create_directories(dir_ / "books");
    const fs::path book = project(
        invoke("create_project", "{\"name\":\"Mill\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
    auto value = *json::parse(slurp(book / "book.json"));
    value.as_object()["sections"] =
        *json::parse(R"([{"kind":"chapter","id":"c1","title":"The Mill","labels":[],"nodes":[)"
                     R"({"kind":"paragraph","id":"p1","runs":[{"text":"The mill stood by the river."}]},)"
                     R"({"kind":"paragraph","id":"p2","runs":[{"text":"She waited."}]},)"
                     R"({"kind":"paragraph","id":"p3","runs":[{"text":"Nobody came."}]}]}])");
    invoke("save_book", "{\"path\":" + json::write_compact(json::Value(book.string())) +
                            ",\"book\":" + json::write_compact(value) + "}");
    return book;
  }
  // An editor's suggestion that rewords paragraph `index` of the stored chapter.
  std::string suggestion(const fs::path& book, int index, const std::string& id, const std::string& who,
                         const std::string& text) {
    const auto stored = *json::parse(slurp(book / "book.json"));
    const auto& nodes = stored["sections"][0]["nodes"];
    json::Value after = nodes[index];
    after.as_object()["runs"] = json::Array{json::Object{{"text", json::Value(text)}}};
    const auto id_of = [&](int i) { return i < 0 || i >= 3 ? json::Value() : nodes[i]["id"]; };
    json::Object patch{{"sectionId", json::Value("c1")},
                       {"before", json::Array{nodes[index]}},
                       {"after", json::Array{after}},
                       {"precedingId", id_of(index - 1)},
                       {"followingId", id_of(index + 1)}};
    json::Object s{{"id", json::Value(id)},
                   {"revision", json::Value(1)},
                   {"authorKey", json::Value("editor")},
                   {"authorName", json::Value(who)},
                   {"createdAt", json::Value("")},
                   {"updatedAt", json::Value("")},
                   {"status", json::Value("pending")},
                   {"patch", json::Value(patch)}};
    return json::write_compact(json::Value(s));
  }
};

TEST_F(Editorial, CommentsRepliesResolvesAcceptsAndRejectsThenReopens) {
  const fs::path book = book_with_chapter();
  invoke("session_suggestions_save",
         "{\"projectPath\":" + json::write_compact(json::Value(book.string())) +
             ",\"expectedRevision\":0,\"suggestions\":[" +
             suggestion(book, 0, "s1", "Editor Ed", "The mill stood on the hill.") + "," +
             suggestion(book, 1, "s2", "Copy Ed", "She waited for him.") + "]}");
  open(book, "Mill");

  // The margin opens beside the text; words selected in the text get a comment.
  keys("ctrl+alt+m");
  ASSERT_TRUE(wait_page("dock", "Comments"));
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home ctrl+shift+Right ctrl+shift+Right");
  // Shift+F6 goes round the room's areas the other way, past the binder, to the margin.
  ASSERT_TRUE(focus_on("comment-new", "shift+F6", 6));
  type("Which mill?");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("comments", "1/0/1"));
  EXPECT_TRUE(wait_page("commentMarks", "1"));  // its words are marked in the text
  ASSERT_TRUE(focus_on("Reply to this comment"));
  type("The old one, on the hill.");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("comments", "1/0/2"));
  shot("editorial-comments.png");
  ASSERT_TRUE(focus_on("Resolve"));
  keys("Return");
  ASSERT_TRUE(wait_page("comments", "1/1/2"));
  EXPECT_TRUE(wait_page("commentMarks", "0"));  // a resolved comment leaves its words unmarked
  keys("ctrl+alt+m");

  // The suggested edits in place: the first accepted, the second rejected.
  keys("ctrl+alt+g");
  ASSERT_TRUE(wait_page("suggestions", "2/0/0"));
  shot("editorial-suggestions.png");
  ASSERT_TRUE(focus_on("Accept this edit by Editor Ed"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "1/1/0"));
  ASSERT_TRUE(focus_on("Reject this edit by Copy Ed"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "0/1/1"));
  keys("Escape");  // the room's text takes the accepted edit
  EXPECT_TRUE(wait_page("acceptedEdits", "1"));

  EXPECT_NE(slurp(book / "book.json").find("The mill stood on the hill."), std::string::npos);
  EXPECT_EQ(slurp(book / "book.json").find("She waited for him."), std::string::npos);
  const auto comments = *json::parse(slurp(book / "comments.json"));
  ASSERT_EQ(comments["threads"].size(), 1u);
  EXPECT_EQ(comments["threads"][0]["blockId"], json::Value("p1"));
  EXPECT_EQ(comments["threads"][0]["quote"].as_string().rfind("The mill", 0), 0u);
  EXPECT_EQ(comments["threads"][0]["messages"][1]["text"], json::Value("The old one, on the hill."));
  stop();

  // Reopened, the book keeps the accepted wording and the resolved thread with its reply.
  open(book, "Mill");
  keys("ctrl+alt+m");
  ASSERT_TRUE(wait_page("comments", "1/1/2"));
  keys("ctrl+alt+m ctrl+alt+g");
  ASSERT_TRUE(wait_page("suggestions", "0/1/1"));
  stop();
  EXPECT_NE(slurp(book / "book.json").find("The mill stood on the hill."), std::string::npos);
}

// A suggested wording for an italic title's paragraph in the second chapter, accepted: the book
// keeps the italics, the room stays on that chapter, and Ctrl+Z brings the paragraph back.
TEST_F(Editorial, AnAcceptedWordingKeepsItalicsAndTheChapterAndIsUndone) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Mill\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  auto value = *json::parse(slurp(book / "book.json"));
  value.as_object()["sections"] = *json::parse(
      R"([{"kind":"chapter","id":"c1","title":"The Mill","chapterNumber":1,"labels":[],"nodes":[)"
      R"({"kind":"paragraph","id":"p1","runs":[{"text":"The mill stood by the river."}]}]},)"
      R"({"kind":"chapter","id":"c2","title":"The River","chapterNumber":2,"labels":[],"nodes":[)"
      R"({"kind":"paragraph","id":"p2","runs":[{"text":"She read "},{"text":"Middlemarch","italic":true},)"
      R"({"text":" by the "},{"text":"water","bold":true},{"text":"."}]},)"
      R"({"kind":"paragraph","id":"p3","runs":[{"text":"Nobody came."}]}]}])");
  invoke("save_book", "{\"path\":" + json::write_compact(json::Value(book.string())) +
                          ",\"book\":" + json::write_compact(value) + "}");
  const json::Value original = (*json::parse(slurp(book / "book.json")))["sections"][1]["nodes"][0];
  open(book, "Mill");

  keys("shift+F6 Down");  // the binder, then the second chapter
  ASSERT_TRUE(wait_page("chapter", "Chapter 2: The River"));
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home");
  keys("ctrl+alt+g");
  ASSERT_TRUE(wait_page("suggestions", "0/0/0"));
  ASSERT_TRUE(focus_on("suggestion-text"));
  keys("ctrl+a");
  type("She read Middlemarch again by the water.");
  ASSERT_TRUE(focus_on("suggestion-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "1/0/0"));
  ASSERT_TRUE(focus_on("suggestions-accept-all", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "0/1/0")) << slurp(dir_ / "window.log");
  keys("Escape");
  ASSERT_TRUE(wait_page("acceptedEdits", "1"));
  EXPECT_EQ(page_value("chapter"), "Chapter 2: The River");

  const auto accepted = *json::parse(slurp(book / "book.json"));
  const auto& runs = accepted["sections"][1]["nodes"][0]["runs"];
  EXPECT_EQ(runs, *json::parse(R"([{"text":"She read "},{"text":"Middlemarch","italic":true},)"
                               R"({"text":" again by the "},{"text":"water","bold":true},{"text":"."}])"))
      << json::write_compact(runs);

  // Undo in the text takes the accepted edit back, and the book is saved as it was.
  ASSERT_TRUE(focus_text());
  keys("ctrl+z");
  save_and_wait(book / "book.json");
  stop();
  const auto undone = *json::parse(slurp(book / "book.json"));
  EXPECT_EQ(undone["sections"][1]["nodes"][0], original)
      << json::write_compact(undone["sections"][1]["nodes"][0]);
  EXPECT_EQ(undone["sections"][1]["nodes"][1]["id"], json::Value("p3"));
}

// A suggestion that moves the second paragraph after the third, accepted, undone and redone: the
// comment on the moved paragraph's words stays marked on them throughout, and the book is stored
// in each order.
TEST_F(Editorial, ACommentOnAParagraphASuggestionMovesStaysMarkedThroughUndoAndRedo) {
  const fs::path book = book_with_chapter();
  const auto stored = *json::parse(slurp(book / "book.json"));
  const auto& nodes = stored["sections"][0]["nodes"];
  json::Object patch{{"sectionId", json::Value("c1")},
                     {"before", json::Array{nodes[0], nodes[1], nodes[2]}},
                     {"after", json::Array{nodes[0], nodes[2], nodes[1]}},
                     {"precedingId", json::Value()},
                     {"followingId", json::Value()}};
  json::Object moved{{"id", json::Value("s1")},           {"revision", json::Value(1)},
                     {"authorKey", json::Value("editor")}, {"authorName", json::Value("Editor Ed")},
                     {"createdAt", json::Value("")},       {"updatedAt", json::Value("")},
                     {"status", json::Value("pending")},   {"patch", json::Value(patch)}};
  invoke("session_suggestions_save", "{\"projectPath\":" + json::write_compact(json::Value(book.string())) +
                                         ",\"expectedRevision\":0,\"suggestions\":[" +
                                         json::write_compact(json::Value(moved)) + "]}");
  open(book, "Mill");
  // The marked words once they settle on SHOWN.
  const auto marks_become = [&](const std::string& shown) {
    std::string now;
    for (int i = 0; i < 20; ++i) {
      now = ask_page("Array.from(document.querySelectorAll('.comment-mark')).map((e) => e.textContent).join('|')");
      if (now == shown) break;
      std::this_thread::sleep_for(500ms);
    }
    return now;
  };
  // The stored paragraphs' ids, in order.
  const auto order = [&] {
    std::string ids;
    const auto now = *json::parse(slurp(book / "book.json"));
    for (const auto& node : now["sections"][0]["nodes"].as_array()) ids += node["id"].as_string() + " ";
    return ids;
  };

  ASSERT_TRUE(focus_text());
  keys("ctrl+Home Down Home shift+End ctrl+alt+m");
  ASSERT_TRUE(wait_page("dock", "Comments"));
  ASSERT_TRUE(focus_on("comment-new", "shift+F6", 6));
  type("Waited for whom?");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("comments", "1/0/1"));
  EXPECT_EQ(marks_become("She waited."), "She waited.");
  keys("ctrl+alt+m ctrl+alt+g");
  ASSERT_TRUE(wait_page("suggestions", "1/0/0"));
  ASSERT_TRUE(focus_on("Accept this edit by Editor Ed"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "0/1/0")) << slurp(dir_ / "window.log");
  keys("Escape");
  ASSERT_TRUE(wait_page("acceptedEdits", "1"));
  EXPECT_EQ(marks_become("She waited."), "She waited.") << "accepted";
  EXPECT_EQ(order(), "p1 p3 p2 ");

  ASSERT_TRUE(focus_text());
  keys("ctrl+z");
  EXPECT_EQ(marks_become("She waited."), "She waited.") << "undone";
  save_and_wait(book / "book.json");
  EXPECT_EQ(order(), "p1 p2 p3 ");
  keys("ctrl+y");
  EXPECT_EQ(marks_become("She waited."), "She waited.") << "redone";
  save_and_wait(book / "book.json");
  EXPECT_EQ(order(), "p1 p3 p2 ");
  stop();
  const auto comments = *json::parse(slurp(book / "comments.json"));
  ASSERT_EQ(comments["threads"].size(), 1u);
  EXPECT_EQ(comments["threads"][0]["blockId"], json::Value("p2"));
}

// An imported long novel takes an accepted suggestion as a new book does.
TEST_F(Editorial, AnImportedNovelTakesAnAcceptedSuggestion) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-parent"));
  type(books.string());
  ASSERT_TRUE(focus_on("import-manuscript"));
  keys("Return");
  choose_in_dialog("Choose a manuscript",
                   fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md");
  ASSERT_TRUE(wait_page("importReviewed", "1", 180s)) << slurp(dir_ / "window.log");
  shot("import-review-52-chapters.png");  // the chapters' numbers past 9 shown whole
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title(
      "^the-lighthouse-keepers-daughter — Sorvel$|^The Lighthouse Keeper.{1,3}s Daughter — Sorvel$", 120s));
  fs::path book;
  for (const auto& entry : fs::directory_iterator(books)) book = entry.path();
  ASSERT_TRUE(fs::exists(book / "book.json"));

  // The first paragraph of the first chapter, given a new wording from the suggested edits.
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home");
  keys("ctrl+alt+g");
  ASSERT_TRUE(wait_page("suggestions", "0/0/0", 120s));
  ASSERT_TRUE(focus_on("suggestion-text"));
  keys("ctrl+a");
  type("Wenna was eleven the winter she first trimmed the lamp alone.");
  ASSERT_TRUE(focus_on("suggestion-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "1/0/0"));
  ASSERT_TRUE(focus_on("suggestions-accept-all", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "0/1/0")) << slurp(dir_ / "window.log");
  shot("editorial-imported-accepted.png");
  keys("Escape");
  EXPECT_TRUE(wait_page("acceptedEdits", "1"));
  stop();
  const std::string text = slurp(book / "book.json");
  EXPECT_NE(text.find("Wenna was eleven the winter she first trimmed the lamp alone."), std::string::npos);
  EXPECT_EQ(text.find("Wenna Trego was eleven the winter her father first let her trim"), std::string::npos);
}

}  // namespace
