// Links between a World's entries and from a book's chapters, in the real window at 1280×800 by
// real keys and clicks, from an empty home on a small book whose World links its entries with
// "[[id|label]]" and whose chapters name them in plain words (tests/fixtures/world/linked_book):
// an entry's text shows its links by name and follows them by a click or Ctrl+Enter; a link typed
// by a name is kept by the entry's id; a rename reads in every link that showed the old name; the
// deletion review names the chapters that name the entry; a chapter goes to the entry it names
// (Ctrl+Enter, or the text’s context menu), and the World’s names are no misspellings; a series
// book reaches the World of its own beside the shared one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kFixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/linked_book";

class WorldLinks : public WritingRoom {
 protected:
  // "Ash Road" in the "books" folder, with the fixture's chapters and World.
  fs::path linked_book() {
    const fs::path book = new_book("Ash Road");
    std::string text = slurp(book / "book.json");
    const std::string empty = "\"sections\": []";
    const std::size_t at = text.find(empty);
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos)
      text.replace(at, empty.size(), "\"sections\": " + slurp(kFixture / "sections.json"));
    std::ofstream(book / "book.json", std::ios::binary) << text;
    fs::copy_file(kFixture / "world.json", book / "world.json");
    return book;
  }
  void click(const Box& b, const std::string& button = "1") {
    run(environment() + "xdotool mousemove --sync " + std::to_string(b.x(0.5)) + " " +
        std::to_string(b.y(0.5)) + " click " + button);
  }
  // Where the page draws what SCRIPT finds (an element, or a range of text).
  Box drawn(const std::string& script) {
    Box b;
    std::sscanf(ask_page("(() => { const r = (" + script +
                         ")?.getBoundingClientRect(); return r ? "
                         "[r.left, r.top, r.right, r.bottom].map(Math.round).join(',') : ''; })()")
                    .c_str(),
                "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  Box element(const std::string& selector) { return drawn("document.querySelector(`" + selector + "`)"); }
  // The words WORD in the chapter's text, as drawn.
  Box word_in_text(const std::string& word) {
    return drawn(
        "(() => { const w = document.createTreeWalker(document.querySelector('.chapter-text'), "
        "NodeFilter.SHOW_TEXT);"
        " for (let n = w.nextNode(); n; n = w.nextNode()) { const at = n.data.indexOf('" +
        word + "'); if (at >= 0) { const r = document.createRange(); r.setStart(n, at); r.setEnd(n, at + " +
        std::to_string(word.size()) + "); return r; } } return null; })()");
  }
  std::string value_of(const std::string& id) {
    return ask_page("document.getElementById('" + id + "')?.value ?? ''");
  }
  std::string text_of(const std::string& selector) {
    return ask_page("document.querySelector(`" + selector + "`)?.textContent ?? ''");
  }
  // A series of BOOKS whose shared World is the fixture's, in a folder of its own.
  void share_a_world(const std::vector<fs::path>& books) {
    const std::string made = invoke("series_create", R"({"name":"The March"})");
    const std::size_t at = made.find("\"id\":\"");
    ASSERT_NE(at, std::string::npos) << made;
    const std::string id = made.substr(at + 6, made.find('"', at + 6) - at - 6);
    for (const auto& book : books)
      invoke("series_add_book", R"({"seriesId":")" + id + R"(","projectPath":")" + book.string() + "\"}");
    const fs::path shared = dir_ / "shared";
    fs::create_directories(shared);
    fs::copy_file(kFixture / "world.json", shared / "world.json");
    invoke("world_repair_path", R"({"seriesId":")" + id + R"(","worldDir":")" + shared.string() + "\"}");
  }
  // Waits until the page holds an element of that id (drawn after a command answered).
  bool wait_element(const std::string& id) {
    for (int i = 0; i < 200; ++i) {
      if (ask_page("String(!!document.getElementById('" + id + "'))") == "true") return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  void open_entry(const std::string& id, const std::string& name) {
    click(element("button.entry-link[data-entry=\"" + id + "\"]"));
    ASSERT_TRUE(wait_page("worldPage", name));
  }
};

}  // namespace

TEST_F(WorldLinks, AnEntrysLinksReadByNameLeadToTheirEntriesAndFollowItsRename) {
  const fs::path book = linked_book(), world = book / "world.json";
  open(book, "Ash Road");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  open_entry("e-keep", "Ashford Keep");
  ASSERT_FALSE(HasFatalFailure());

  // The text box reads the links by the entries' names, the line under it offers each.
  EXPECT_EQ(value_of("entry-body"),
            "Held by [[Mara Vell]] since the thaw; [[Mara Vell|the warden]] keeps its keys.");
  EXPECT_EQ(text_of("#entry-body-links"), "Links: Mara Vell · the warden");
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  shot("world-links-by-name.png");
  click(element("#entry-body-links a:nth-of-type(2)"));
  ASSERT_TRUE(wait_page("worldPage", "Mara Vell"));

  // Renamed: the links that showed the old name show the new one; the author's own words stay.
  click(element("#entry-name"));
  keys("ctrl+a");
  type("Mara Quell");
  ASSERT_TRUE(wait_world(world, "[[e-mara|Mara Quell]] since the thaw; [[e-mara|the warden]]"))
      << slurp(world);
  ASSERT_TRUE(wait_world(world, "Rides with [[e-mara|Mara Quell]]."));

  // Links typed by a name or another name are kept by the entry's id; Ctrl+Enter follows one.
  click(element("#entry-body"));
  type("Sworn to [[Tobin Harrowgate]] at [[Quorlane|the old keep]].");
  ASSERT_TRUE(wait_world(world, "Sworn to [[e-tobin|Tobin Harrowgate]] at [[e-keep|the old keep]]."))
      << slurp(world);
  EXPECT_EQ(text_of("#entry-body-links"), "Links: Tobin Harrowgate · the old keep");
  keys("ctrl+Home Right Right Right Right Right Right Right Right Right Right Right");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("worldPage", "Tobin Harrowgate"));
  EXPECT_EQ(value_of("entry-summary"), "Rides with [[Mara Quell]].");
  shot("world-links-renamed.png");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "\"name\": \"Mara Quell\""));
}

TEST_F(WorldLinks, TheDeletionReviewNamesTheLinksToTheEntryAndTheChaptersThatNameIt) {
  const fs::path book = linked_book(), world = book / "world.json";
  open(book, "Ash Road");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  open_entry("e-mara", "Mara Vell");
  ASSERT_FALSE(HasFatalFailure());
  const std::string before = slurp(world);
  click(element("#entry-delete"));
  ASSERT_TRUE(wait_page("entryChangeReview", "delete"));
  const std::string links = text_of("#entry-change-rewrites");
  EXPECT_NE(links.find("A link in “Ashford Keep — body” becomes the plain text “Mara Vell”."),
            std::string::npos)
      << links;
  EXPECT_NE(links.find("A link in “Tobin Harrowgate — summary” becomes the plain text “Mara Vell”."),
            std::string::npos)
      << links;
  // The chapters that name her in their words, by her name and her other name; not "Wintering".
  EXPECT_EQ(
      ask_page(
          "[...document.querySelectorAll('#entry-change-chapters li')].map((l) => l.textContent).join('|')"),
      "“The Road North”: “Mara Vell” once|“The Grey Lady”: “Mara Vell” once, “the Grey Lady” once");
  shot("world-delete-review-chapters.png");
  keys("Escape");
  EXPECT_EQ(slurp(world), before);  // the review wrote nothing
}

TEST_F(WorldLinks, AChapterGoesToTheEntryItNamesAndTheWorldsNamesAreNoMisspellings) {
  const fs::path book = linked_book();
  open(book, "Ash Road");
  ASSERT_TRUE(wait_page("spelling", "local")) << "the window's dictionary was not set";
  ASSERT_TRUE(focus_text());
  // "Vell", "Quorlane" and "Harrowgate" are the World's, not misspellings.
  ASSERT_TRUE(wait_page("spellingMarks", "0")) << page_value("spellingMarks");

  // Ctrl+Enter in "Mara Vell": her page.
  keys("ctrl+Home Right Right");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(wait_page("worldPage", "Mara Vell"));
  click(element("#world-back"));
  ASSERT_TRUE(wait_page("room", "open"));
  for (int i = 0; i < 100 && page_value("world") == "open"; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_NE(page_value("world"), "open");

  // The context menu of "Quorlane", another name of the Keep.
  click(word_in_text("Quorlane"), "3");
  ASSERT_TRUE(wait_page("worldNameMenu", "open"));
  EXPECT_EQ(text_of(".world-name-menu"), "Go to “Ashford Keep” in the World");
  shot("chapter-go-to-entry.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Ashford Keep"));
}

// A book of a series whose World became the series' shared one, while the book kept its own: the
// note over the shared World opens the book's own, and a button there goes back.
TEST_F(WorldLinks, ASeriesBookOpensItsOwnWorldBesideTheSharedOneAndComesBack) {
  const fs::path book = linked_book(), shared = dir_ / "shared";
  const std::string made = invoke("series_create", R"({"name":"The March"})");
  const std::size_t at = made.find("\"id\":\"");
  ASSERT_NE(at, std::string::npos) << made;
  const std::string id = made.substr(at + 6, made.find('"', at + 6) - at - 6);
  invoke("series_add_book", R"({"seriesId":")" + id + R"(","projectPath":")" + book.string() + "\"}");
  fs::create_directories(shared);
  std::ofstream(shared / "world.json", std::ios::binary)
      << R"({"schemaVersion":37,"id":"w-shared","name":"The Shared March","createdAt":"2026-03-01T09:00:00Z",)"
      << R"("updatedAt":"2026-03-01T09:00:00Z"})";
  invoke("world_repair_path", R"({"seriesId":")" + id + R"(","worldDir":")" + shared.string() + "\"}");

  open(book, "Ash Road");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  ASSERT_TRUE(wait_page("worldScope", "both"));
  EXPECT_EQ(text_of("#world-name"), "The Shared March");
  shot("world-shared-with-own-note.png");
  click(element("#world-book-local"));
  ASSERT_TRUE(wait_page("worldScope", "book-local"));
  EXPECT_EQ(text_of("#world-name"), "The Ashford March");
  EXPECT_TRUE(wait_page("worldEntries", "3"));
  click(element("#world-series-shared"));
  ASSERT_TRUE(wait_page("worldScope", "both"));
  EXPECT_EQ(text_of("#world-name"), "The Shared March");
}

// The series World's folder was moved: the note over the book's World says so, and the author
// shows the folder where it went; the series then shares it again.
TEST_F(WorldLinks, AMovedSeriesWorldIsFoundAgainFromTheNoteThatSaysItMoved) {
  const fs::path book = linked_book(), shared = dir_ / "shared", moved = dir_ / "moved shared";
  const std::string made = invoke("series_create", R"({"name":"The March"})");
  const std::size_t at = made.find("\"id\":\"");
  ASSERT_NE(at, std::string::npos) << made;
  const std::string id = made.substr(at + 6, made.find('"', at + 6) - at - 6);
  invoke("series_add_book", R"({"seriesId":")" + id + R"(","projectPath":")" + book.string() + "\"}");
  fs::create_directories(shared);
  std::ofstream(shared / "world.json", std::ios::binary)
      << R"({"schemaVersion":37,"id":"w-shared","name":"The Shared March","createdAt":"2026-03-01T09:00:00Z",)"
      << R"("updatedAt":"2026-03-01T09:00:00Z"})";
  invoke("world_repair_path", R"({"seriesId":")" + id + R"(","worldDir":")" + shared.string() + "\"}");
  fs::rename(shared, moved);

  open(book, "Ash Road");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  ASSERT_TRUE(wait_page("worldScope", "book"));
  EXPECT_NE(text_of(".world-note").find("This series' world is not where Sorvel last saw it"),
            std::string::npos);
  click(element("#world-find-series"));
  choose_folder_in_dialog("Find the series World’s folder", moved);
  ASSERT_TRUE(wait_page("worldScope", "both"));
  EXPECT_EQ(text_of("#world-name"), "The Shared March");
}

// A fact and an event's note that link entries read them by name, lead to them, and the reader
// the World exports links them too.
TEST_F(WorldLinks, AFactAndAnEventsNoteShowTheirLinksInTheWindowAndInTheReader) {
  const fs::path book = linked_book(), world = book / "world.json";
  open(book, "Ash Road");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  open_entry("e-keep", "Ashford Keep");
  ASSERT_FALSE(HasFatalFailure());

  // A fact typed with a link by a name is kept by the entry's id, and shown by her name.
  ASSERT_TRUE(focus_on("fact-new-name", "Tab", 120));
  type("Warden");
  keys("Tab");
  ASSERT_TRUE(wait_focus("INPUT#fact-new-value"));
  type("[[Mara Vell]] of the north gate");
  keys("Return");
  ASSERT_TRUE(wait_world(world, "\"Warden\": \"[[e-mara|Mara Vell]] of the north gate\"")) << slurp(world);
  ASSERT_TRUE(wait_element("fact-0-links"));
  EXPECT_EQ(value_of("fact-0"), "[[Mara Vell]] of the north gate");
  EXPECT_EQ(text_of("#fact-0-links"), "Links: Mara Vell");
  shot("world-fact-links.png");
  click(element("#fact-0-links a"));
  ASSERT_TRUE(wait_page("worldPage", "Mara Vell"));
  // Ctrl+Enter in the fact's box follows the link at the cursor.
  open_entry("e-keep", "Ashford Keep");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(focus_on("fact-0", "Tab", 120));
  keys("Home Right Right Right");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("worldPage", "Mara Vell"));

  // An event's note, typed with links by a name and another name, reads as links in the list.
  keys("alt+2");
  ASSERT_TRUE(wait_page("worldSection", "Timeline"));
  ASSERT_TRUE(focus_on("event-title", "Tab", 200));
  type("The keys are handed over");
  ASSERT_TRUE(focus_on("event-note"));
  type("Handed to [[Tobin Harrowgate]] at [[Quorlane|the old keep]].");
  ASSERT_TRUE(focus_on("event-add"));
  keys("Return");
  ASSERT_TRUE(wait_world(world, "Handed to [[e-tobin|Tobin Harrowgate]] at [[e-keep|the old keep]]."))
      << slurp(world);
  EXPECT_EQ(text_of("#world-events .event-note"), "Handed to Tobin Harrowgate at the old keep.");
  EXPECT_EQ(ask_page("[...document.querySelectorAll('#world-events .event-note a')].map((a) => "
                     "a.dataset.entry).join(' ')"),
            "e-tobin e-keep");
  shot("world-event-note-links.png");
  click(element("#world-events .event-note a:nth-of-type(2)"));
  ASSERT_TRUE(wait_page("worldPage", "Ashford Keep"));

  // The reader, saved and opened offline in Chromium, links both to the entries' articles.
  ASSERT_TRUE(focus_on("world-export-reader", "Tab", 200));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready")) << page_value("readerFindings");
  ASSERT_TRUE(focus_on("reader-save"));
  const fs::path out = dir_ / "Ash Road reader.html";
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  std::ofstream(dir_ / "links.py") << R"PY(
import re, sys, tempfile
sys.path.insert(0, sys.argv[2])
from reader_in_chromium import chromium
with tempfile.TemporaryDirectory() as profile:
    page = chromium(["--dump-dom", "file://" + sys.argv[1]], profile).stdout
ids = set(re.findall(r' id="([^"]+)"', page))
def linked(pattern):
    found = re.search(pattern, page)
    return bool(found) and all(t in ids for t in found.groups())
print("fact", linked(r'<dt>Warden</dt><dd><p><a href="#([^"]+)">Mara Vell</a> of the north gate</p>'))
print("note", linked(r'Handed to <a href="#([^"]+)">Tobin Harrowgate</a> at <a href="#([^"]+)">the old keep</a>\.'), end="")
)PY";
  EXPECT_EQ(run("python3 " + quoted((dir_ / "links.py").string()) + " " + quoted(out.string()) + " " +
                quoted(std::string(SORVEL_SOURCE_DIR) + "/tests/world/reader/tools")),
            "fact True\nnote True");
}

// The series' shared World, opened from its second book: the deletion review names the chapters
// of both books that name the entry, each with its book, and the second book's chapter goes to the
// entry it names.
TEST_F(WorldLinks, ASeriesWorldsDeletionReviewNamesTheChaptersOfEveryBookOfTheSeries) {
  const fs::path first = linked_book(), second = new_book("Salt Roads");
  std::string text = slurp(second / "book.json");
  const std::string empty = "\"sections\": []";
  ASSERT_NE(text.find(empty), std::string::npos) << text;
  text.replace(text.find(empty), empty.size(),
               "\"sections\": " + slurp(kFixture / "second_book_sections.json"));
  std::ofstream(second / "book.json", std::ios::binary) << text;
  share_a_world({first, second});
  ASSERT_FALSE(HasFatalFailure());
  const fs::path world = dir_ / "shared" / "world.json";

  open(second, "Salt Roads");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  open_entry("e-mara", "Mara Vell");
  ASSERT_FALSE(HasFatalFailure());
  const std::string before = slurp(world);
  click(element("#entry-delete"));
  ASSERT_TRUE(wait_page("entryChangeReview", "delete"));
  ASSERT_TRUE(wait_element("entry-change-chapters")) << text_of("dialog");
  EXPECT_EQ(
      ask_page(
          "[...document.querySelectorAll('#entry-change-chapters li')].map((l) => l.textContent).join('|')"),
      "In “Ash Road”, “The Road North”: “Mara Vell” once|"
      "In “Ash Road”, “The Grey Lady”: “Mara Vell” once, “the Grey Lady” once|"
      "In “Salt Roads”, “The Far Shore”: “the Grey Lady” twice");
  shot("world-series-delete-review-chapters.png");
  keys("Escape");
  EXPECT_EQ(slurp(world), before);  // the review wrote nothing

  // The second book's chapter goes to her in the series' World.
  click(element("#world-back"));
  ASSERT_TRUE(wait_page("room", "open"));
  for (int i = 0; i < 100 && page_value("world") == "open"; ++i) std::this_thread::sleep_for(100ms);
  click(word_in_text("Grey Lady"), "3");
  ASSERT_TRUE(wait_page("worldNameMenu", "open"));
  EXPECT_EQ(text_of(".world-name-menu"), "Go to “Mara Vell” in the World");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Mara Vell"));
}

// A series of three books whose second book's file is damaged: the deletion review still searches
// the other two, and names the damaged one by its title, in words, with no path or parser text.
TEST_F(WorldLinks, ADamagedSeriesBookStillLetsTheDeletionReviewSearchTheOthersAndSaysWhich) {
  const fs::path first = linked_book(), second = new_book("Salt Roads"), third = new_book("Tide Line");
  share_a_world({first, second, third});
  ASSERT_FALSE(HasFatalFailure());
  std::ofstream(second / "book.json", std::ios::binary) << R"({"id": broken)";
  const fs::path world = dir_ / "shared" / "world.json";
  const std::string before = slurp(world);

  open(first, "Ash Road");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  open_entry("e-mara", "Mara Vell");
  ASSERT_FALSE(HasFatalFailure());
  click(element("#entry-delete"));
  ASSERT_TRUE(wait_element("entry-change-chapters")) << text_of("dialog.entry-delete");
  EXPECT_EQ(
      ask_page(
          "[...document.querySelectorAll('#entry-change-chapters li')].map((l) => l.textContent).join('|')"),
      "In “Ash Road”, “The Road North”: “Mara Vell” once|"
      "In “Ash Road”, “The Grey Lady”: “Mara Vell” once, “the Grey Lady” once");
  const std::string said = text_of("dialog.entry-delete");
  EXPECT_NE(said.find("“Salt Roads” could not be read, so its chapters were not searched."),
            std::string::npos)
      << said;
  for (const char* machine : {"line 1", "column", "/", ".bookproj", "book.json"})
    EXPECT_EQ(said.find(machine), std::string::npos) << machine << " in: " << said;
  shot("world-series-delete-review-damaged-book.png");
  keys("Escape");

  // A book moved away is named the same way, not by the path it had.
  fs::rename(third, dir_ / "elsewhere");
  click(element("#entry-delete"));
  ASSERT_TRUE(wait_element("entry-change-chapters")) << text_of("dialog.entry-delete");
  const std::string moved = text_of("dialog.entry-delete");
  EXPECT_NE(moved.find("“Tide Line” could not be read, so its chapters were not searched."),
            std::string::npos)
      << moved;
  EXPECT_EQ(moved.find("/"), std::string::npos) << moved;
  keys("Escape");
  EXPECT_EQ(slurp(world), before);
}
