// A series world-builder's whole road in the real window at 1280×800, by real keys and clicks,
// from an empty home: a series of two new books started in the shelf's series panel; the first
// book's World made from its shelf card and replaced by a portable World folder (entries with
// pictures, `[[links]]` with labels, a calendar with events, a board of entry cards with a
// labelled link: tests/fixtures/world/series_road); facts typed into an entry's Facts box; the
// World moved into the series and opened, the same, from the second book's card; its Markdown
// export with the pictures, edited outside and brought back; the World reader saved and opened
// offline in Chromium (no network request); the Bible built and exported; the companion book
// made from the series panel, opened from its folder and exported as a print PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kFixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/series_road";
const fs::path kShotsHere = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-series-road";

// The reader opened in headless Chromium over its DevTools pipe, with the network watched: prints
// "requests: " and every address asked for that is not the file itself or a data: address, then
// "errors: " and the console's errors; a 1280x800 screenshot is written to argv 3.
constexpr const char* kReaderOffline = R"PY(
import base64, os, sys, tempfile, time, urllib.parse
sys.path.insert(0, sys.argv[2])
from reader_devtools import Browser, console_messages
reader = os.path.abspath(sys.argv[1])
with tempfile.TemporaryDirectory() as profile:
    browser = Browser(profile)
    try:
        page = next(t for t in browser.send("Target.getTargets", session=False)["targetInfos"] if t["type"] == "page")
        browser.session = browser.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                       session=False)["sessionId"]
        for domain in ("Runtime", "Log", "Page", "Network"):
            browser.send(domain + ".enable")
        browser.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
        browser.events.clear()
        browser.send("Page.navigate", {"url": "file://" + reader})
        browser.wait_event("Page.loadEventFired", time.monotonic() + 60)
        browser.evaluate("new Promise((done) => setTimeout(done, 1500))")
        shot = browser.send("Page.captureScreenshot", {"format": "png"})
        open(sys.argv[3], "wb").write(base64.b64decode(shot["data"]))
    finally:
        browser.close()
asked = [e["params"]["request"]["url"] for e in browser.events if e.get("method") == "Network.requestWillBeSent"]
print("requests: " + " ".join(u for u in asked if urllib.parse.unquote(u) != "file://" + reader and not u.startswith("data:")))
print("errors: " + " | ".join(m for m in console_messages(browser.events) if "error" in m.lower()), end="")
)PY";

// What the reader file holds, by Python's html.parser: "" when Ada's article shows both facts
// typed in the window (the second's link to the tower's article under its label), the board is
// drawn with both entry cards and its lists below the picture give the link with its words, no
// text of the board drawn inside the picture; else what is missing.
constexpr const char* kReaderHolds = R"PY(
import html.parser, sys
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.links, self.text, self.board, self.inside, self.href = set(), [], [], [], False, None
        self.drawn, self.svg = [], False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a: self.ids.add(a["id"])
        if tag == "figure" and "reader-canvas" in (a.get("class") or ""): self.inside = True
        if tag == "svg": self.svg = True
        if tag == "a" and a.get("href") == "#contents": self.inside = False
        if tag == "a": self.href = a.get("href"); self.links.append([self.href, ""])
    def handle_endtag(self, tag):
        if tag == "svg": self.svg = False
        if tag == "a": self.href = None
    def handle_data(self, data):
        self.text.append(data)
        if self.inside: self.board.append(data)
        if self.svg and data.strip() and not data.strip().isdigit(): self.drawn.append(data)
        if self.href is not None: self.links[-1][1] += data
p = P(); p.feed(open(sys.argv[1], encoding="utf-8").read()); p.close()
text, board = " ".join(" ".join(p.text).split()), " ".join(" ".join(p.board).split())
faults = []
for words in ("grey as the sea", "the old tower lit at dusk", "The great storm"):
    if words not in text: faults.append("no " + words)
tower = [href for href, words in p.links if words.strip() == "the old tower"]
if not tower or not all(h and h.startswith("#") and h[1:] in p.ids for h in tower): faults.append("tower link %r" % tower)
for words in ("Ada Marrow", "Gull Cove", "Ada Marrow \u2014 keeps the lamp at \u2014 Gull Cove"):
    if words not in board: faults.append("board lacks " + words + ": " + board[:300])
if p.drawn: faults.append("words drawn inside the board's picture: %r" % p.drawn)
print("; ".join(faults), end="")
)PY";

class SeriesRoad : public WritingRoom {
 protected:
  // The button of the shelf card of TITLE whose selector is BUTTON, clicked once it is drawn and
  // laid out (the shelf lays its cards out again as books join it).
  bool click_on_card(const std::string& title, const std::string& button) {
    return click_still("[...document.querySelectorAll('li.book')].find((li) => "
                       "li.querySelector('.card-title')?.textContent === '" +
                       title + "')?.querySelector('" + button + "')");
  }
  std::string text_of(const std::string& selector) {
    return ask_page("document.querySelector(`" + selector + "`)?.textContent ?? ''");
  }
  // The system's Python, which has html5lib for the reader's DevTools judge.
  std::string python(const char* script, const std::string& arguments) {
    std::ofstream(dir_ / "script.py") << script;
    return run("/usr/bin/python3 " + quoted((dir_ / "script.py").string()) + " " + arguments);
  }
  // The shared World's file, as the series registry names its folder ("" before it has one).
  fs::path shared_world() {
    const std::string r = slurp(dir_ / "home" / ".sorvel" / "series.json");
    const std::size_t at = r.find("\"worldPath\"");
    if (at == std::string::npos) return {};
    const std::size_t from = r.find('"', r.find(':', at)) + 1;
    return fs::path(r.substr(from, r.find('"', from) - from)) / "world.json";
  }
  // The book folder the series panel made for TITLE in the author's Sorvel folder.
  fs::path book_named(const std::string& title) {
    for (const auto& entry : fs::directory_iterator(dir_ / "home" / "Sorvel"))
      if (slurp(entry.path() / "book.json").find("\"title\": \"" + title + "\"") != std::string::npos)
        return entry.path();
    ADD_FAILURE() << "no book " << title;
    return {};
  }
  bool wait_file(const fs::path& file) {
    for (int i = 0; i < 300 && !fs::exists(file); ++i) std::this_thread::sleep_for(100ms);
    return fs::exists(file);
  }
  // The World's tab of that name: the first by Alt+1, then the tab row walked by Right.
  bool show_tab(const std::string& name) {
    keys("alt+1");
    if (!wait_page("worldSection", "Encyclopedia")) return false;
    for (int i = 0; i < 14 && page_value("worldSection") != name; ++i) {
      const std::string shown = page_value("worldSection");
      keys("Right");
      wait_page_change("worldSection", shown, 10s);
    }
    return wait_page("worldSection", name);
  }
};

}  // namespace

TEST_F(SeriesRoad, ASeriesWorldImportedSharedExportedReadOfflineWithItsBibleAndCompanionPdf) {
  const fs::path portable = dir_ / "The Tide Coast";  // the folder an author was sent
  fs::copy(kFixture, portable, fs::copy_options::recursive);

  // The series and its two new books, from the shelf's series panel.
  start_on_shelf();
  ASSERT_TRUE(focus_on("series-open"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesPanel", "open"));
  ASSERT_TRUE(focus_on("series-new-name"));
  type("Tides");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: "));
  ASSERT_TRUE(focus_on("series-book-name"));
  type("Salt Road");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Salt Road"));
  type("Harbour Lights");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Salt Road|Harbour Lights"));
  const fs::path salt = book_named("Salt Road"), harbour = book_named("Harbour Lights");
  ASSERT_FALSE(salt.empty() || harbour.empty());

  // The first book's World made from its card, then replaced by the portable folder.
  ASSERT_TRUE(click_on_card("Salt Road", ".world-button"));
  ASSERT_TRUE(wait_focus("INPUT#new-world-name"));
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(show_tab("Portable copy"));
  ASSERT_TRUE(focus_on("portable-import"));
  keys("Return");
  choose_in_dialog("Choose a portable World folder", portable / "");
  ASSERT_TRUE(wait_page("worldPortable", "import-reviewed")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#portable-import-apply"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "imported")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_world(salt / "world.json", "\"name\": \"The Tide Coast\""));
  EXPECT_TRUE(fs::is_regular_file(salt / "world" / "ada.png"));

  // Two facts typed into Ada's Facts box, one with a link by another name.
  keys("alt+1");
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  ASSERT_TRUE(focus_on("Ada Marrow", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Ada Marrow"));
  ASSERT_TRUE(focus_on("fact-new-name", "Tab", 120));
  type("Eyes");
  keys("Tab");
  ASSERT_TRUE(wait_focus("INPUT#fact-new-value"));
  type("grey as the sea");
  keys("Return");
  ASSERT_TRUE(wait_world(salt / "world.json", "\"Eyes\": \"grey as the sea\"")) << slurp(salt / "world.json");
  ASSERT_TRUE(focus_on("fact-new-name", "Tab", 120));
  type("Keeps");
  keys("Tab");
  ASSERT_TRUE(wait_focus("INPUT#fact-new-value"));
  type("[[Salt Tower|the old tower]] lit at dusk");
  keys("Return");
  ASSERT_TRUE(wait_world(salt / "world.json", "\"Keeps\": \"[[tower|the old tower]] lit at dusk\""))
      << slurp(salt / "world.json");

  // The World moved into the series from its own screen.
  ASSERT_TRUE(focus_on("world-series-world", "Tab", 160));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#series-world-start-0"));
  keys("Down Down");  // "Move the World of “Salt Road” into the series"
  ASSERT_TRUE(wait_focus("INPUT#series-world-start-2"));
  keys("Tab");
  ASSERT_TRUE(wait_focus("BUTTON#review-series-world"));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#confirm-series-world"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesWorld", "started"));
  const fs::path shared = shared_world();
  ASSERT_FALSE(shared.empty());
  EXPECT_FALSE(fs::exists(salt / "world.json"));
  EXPECT_NE(slurp(shared).find("grey as the sea"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(shared.parent_path() / "world" / "ada.png"));
  keys("Escape");
  ASSERT_TRUE(wait_page("worldScope", "series"));
  const std::string named = text_of("#world-name");

  // The second book's card opens the same World.
  ASSERT_TRUE(focus_on("world-back", "shift+Tab", 160));
  keys("Return");
  ASSERT_TRUE(wait_page("state", "ready"));
  ASSERT_TRUE(click_on_card("Harbour Lights", ".world-button"));
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(wait_page("worldScope", "series"));
  ASSERT_TRUE(wait_page("worldEntries", "3"));
  EXPECT_EQ(text_of("#world-name"), named);
  EXPECT_FALSE(fs::exists(harbour / "world.json"));
  keys("alt+1");
  ASSERT_TRUE(focus_on("Ada Marrow", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Ada Marrow"));
  shot_into(kShotsHere, "world-series-shared.png");

  // The Markdown export with its pictures; a note edited outside and brought back in.
  ASSERT_TRUE(show_tab("Import and export"));
  ASSERT_TRUE(focus_on("markdown-export"));
  keys("Return");
  const fs::path zip = dir_ / "Tide notes.zip";
  save_in_dialog("Export the World as Markdown", zip);
  ASSERT_TRUE(wait_file(zip)) << text_of("#markdown-status");
  for (int i = 0; i < 100 && text_of("#markdown-status").find("written to") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  const fs::path notes = dir_ / "notes";
  int status = 0;
  run("unzip -q " + quoted(zip.string()) + " -d " + quoted(notes.string()), &status);
  ASSERT_EQ(status, 0) << run("unzip -l " + quoted(zip.string()));
  fs::path ada_note;
  std::size_t pictures = 0;
  for (const auto& file : fs::recursive_directory_iterator(notes)) {
    if (file.path().filename().string().starts_with("Ada Marrow")) ada_note = file.path();
    if (file.path().extension() == ".png" && fs::file_size(file.path()) > 0) ++pictures;
  }
  EXPECT_EQ(pictures, 2u) << run("unzip -l " + quoted(zip.string()));
  ASSERT_FALSE(ada_note.empty()) << run("unzip -l " + quoted(zip.string()));
  std::string note = slurp(ada_note);
  const std::size_t at = note.find("each night");
  ASSERT_NE(at, std::string::npos) << note;
  note.replace(at, 10, "every night of the winter");
  std::ofstream(ada_note, std::ios::binary | std::ios::trunc) << note;

  ASSERT_TRUE(focus_on("world-import-choose"));
  keys("Return");
  choose_folder_in_dialog("Choose the folder of notes", notes);
  ASSERT_TRUE(wait_page("worldImport", "review")) << slurp(dir_ / "window.log");
  const std::string review = page_value("worldImportReview");
  EXPECT_NE(review.find("Changed: Ada Marrow"), std::string::npos) << review;
  EXPECT_NE(review.find("Unchanged: Gull Cove"), std::string::npos) << review;
  EXPECT_NE(review.find("Unchanged: Salt Tower"), std::string::npos) << review;
  ASSERT_TRUE(focus_on("markdown-apply"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldImport", "applied")) << page_value("worldImportReview");
  ASSERT_TRUE(wait_world(shared, "every night of the winter")) << slurp(shared);
  const std::string brought = slurp(shared);
  EXPECT_NE(brought.find("\"image\": \"ada.png\""), std::string::npos) << brought;
  EXPECT_NE(brought.find("\"Eyes\": \"grey as the sea\""), std::string::npos) << brought;
  EXPECT_TRUE(fs::is_regular_file(shared.parent_path() / "world" / "ada.png"));

  // The World reader, saved, then opened offline in Chromium.
  ASSERT_TRUE(focus_on("world-export-reader", "Tab", 200));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready")) << page_value("readerFindings");
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  const fs::path reader = dir_ / "Tide Coast reader.html";
  keys("Return");
  save_in_dialog("Save the World reader", reader);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  fs::create_directories(kShotsHere);
  fs::copy_file(reader, kShotsHere / "world-series-reader.html", fs::copy_options::overwrite_existing);
  EXPECT_EQ(python(kReaderHolds, quoted(reader.string())), "");
  const std::string offline =
      python(kReaderOffline, quoted(reader.string()) + " " +
                                 quoted(std::string(SORVEL_SOURCE_DIR) + "/tests/world/reader/tools") + " " +
                                 quoted((kShotsHere / "world-series-reader.png").string()));
  EXPECT_NE(offline.find("requests: \n"), std::string::npos) << offline;
  EXPECT_NE(offline.find("errors: "), std::string::npos) << offline;
  EXPECT_EQ(offline.substr(offline.find("errors: ") + 8), "") << offline;

  // The Bible built from the World and both books, and exported with Ada's picture.
  ASSERT_TRUE(show_tab("Series bible"));
  ASSERT_TRUE(focus_on("bible-build-open", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("bibleBuilder", "ready")) << page_value("bibleSaid");
  ASSERT_TRUE(focus_on("bible-build", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("bibleBuilder", "built")) << page_value("bibleSaid");
  ASSERT_TRUE(wait_world(shared, "\"horizonLabel\"")) << slurp(shared);
  shot_into(kShotsHere, "world-series-bible.png");
  ASSERT_TRUE(focus_on("bible-export", "Tab", 120));
  keys("Return");
  const fs::path bible = dir_ / "Tides bible.md";
  save_in_dialog("Export the bible", bible);
  ASSERT_TRUE(wait_file(bible));
  const std::string md = slurp(bible);
  EXPECT_NE(md.find("## Ada Marrow"), std::string::npos) << md;
  EXPECT_NE(md.find("Keeps: the old tower lit at dusk"), std::string::npos) << md;
  EXPECT_EQ(md.find("[["), std::string::npos) << md;  // links read as their words, no ids
  const std::size_t picture = md.find("](bible-assets/");
  ASSERT_NE(picture, std::string::npos) << md;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "bible-assets" /
                                  md.substr(picture + 15, md.find(')', picture) - picture - 15)));

  // The companion made from the series panel, opened from its folder and exported as a PDF.
  ASSERT_TRUE(focus_on("world-back", "shift+Tab", 160));
  keys("Return");
  ASSERT_TRUE(wait_page("state", "ready"));
  ASSERT_TRUE(focus_on("companion-review-button"));
  keys("Return");
  ASSERT_TRUE(wait_page("companion", "reviewed")) << page_value("seriesSaid");
  keys("Return");  // "Make the companion"
  ASSERT_TRUE(wait_page("companion", "made")) << page_value("seriesSaid");
  const fs::path companion = dir_ / "home" / "Sorvel" / "Tides Companion";
  ASSERT_TRUE(fs::is_regular_file(companion / "book.json"));
  ASSERT_TRUE(focus_on("open-folder", "shift+Tab", 160));
  keys("Return");
  choose_folder_in_dialog("Open a book", companion);
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^Tides Companion — Sorvel$", 60s));
  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export", 60s));
  ASSERT_TRUE(focus_on("export-pdf"));
  keys("Return");
  const fs::path pdf = dir_ / "Tides Companion.pdf";
  save_in_dialog("Export the print PDF", pdf);
  ASSERT_TRUE(wait_page("exported", "pdf", 300s)) << slurp(dir_ / "window.log");
  const std::string info = run("pdfinfo " + quoted(pdf.string()), &status);
  ASSERT_EQ(status, 0) << info;
  const std::string text = run("pdftotext " + quoted(pdf.string()) + " -");
  EXPECT_TRUE(info.find("Tides Companion") != std::string::npos ||
              text.find("Tides Companion") != std::string::npos)
      << info;
  for (const char* words :
       {"Ada Marrow", "grey as the sea", "the old tower lit at dusk", "Gull Cove", "Salt Tower"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in " << text;
  EXPECT_EQ(text.find("[["), std::string::npos) << text;
}

// A World named from a book's shelf card has the keyboard at once: the card's button is hidden
// with the shelf, and Tab would reach nothing until a click. Back on the shelf, drawn anew, the
// card's World button has it again.
TEST_F(SeriesRoad, AWorldNamedFromABooksCardAndLeftAgainKeepsTheKeyboardWithoutAClick) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("series-open"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesPanel", "open"));
  ASSERT_TRUE(focus_on("series-new-name"));
  type("Tides");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: "));
  ASSERT_TRUE(focus_on("series-book-name"));
  type("Salt Road");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Salt Road"));

  ASSERT_TRUE(click_on_card("Salt Road", ".world-button"));
  ASSERT_TRUE(wait_focus("INPUT#new-world-name"));
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(wait_focus("#world-tab-"));
  const std::string tab = page_value("focus");
  keys("Tab");
  wait_page_change("focus", tab, 10s);
  EXPECT_EQ(ask_page("document.activeElement?.closest('#world-view') ? 'world' : document.activeElement?.id"),
            "world");

  ASSERT_TRUE(focus_on("world-back", "shift+Tab", 160));
  keys("Return");
  ASSERT_TRUE(wait_page("state", "ready"));
  const std::string card =
      "(() => { const b = document.activeElement; return b?.classList.contains('world-button') "
      "? b.closest('li.book')?.querySelector('.card-title')?.textContent : ''; })()";
  std::string held;
  for (int i = 0; i < 100 && (held = ask_page(card)) != "Salt Road"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(held, "Salt Road") << page_value("focus");
}
