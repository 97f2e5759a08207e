// An author's World reader from the real window, by keys: a new book with a new World, two
// entries added in the encyclopedia, then "Export a reader…" from the World's bar, which opens the
// reader export with its check already run and its findings in words; the reader saved through
// the save chooser. The saved file is the page Chromium's tests judge elsewhere: here Python's
// html.parser reads it whole and finds the two articles; screenshots in world-reader/. A World
// with a map, a timeline and a board is exported with its map framed and credited, and Chromium
// draws all three from the saved file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kReaderShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-reader";

// The articles of a reader file, by Python's html.parser: their ids, one a line.
constexpr const char* kArticles = R"PY(
import html.parser, sys
class P(html.parser.HTMLParser):
    ids = []
    def handle_starttag(self, tag, attrs):
        if tag == "article": self.ids.append(dict(attrs).get("id"))
p = P(); p.feed(open(sys.argv[1], encoding="utf-8").read()); p.close()
print(" ".join(p.ids), end="")
)PY";

// A 600 by 400 PNG of two tones at the path given, by Python's zlib.
constexpr const char* kMapPicture = R"PY(
import struct, sys, zlib
w, h = 600, 400
rows = b"".join(b"\0" + bytes((90, 140 + y // 4, 160) * w) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
)PY";

// A World with two entries, a map (its picture, two pins and a route), an event and a board, and
// no page layouts: as an author leaves it after the Maps, Timeline and Boards screens.
constexpr const char* kDrawnWorld = R"({"schemaVersion":37,"id":"w-coast","name":"The Salt Coast",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z","description":"A coast of salt.",
"entities":[{"id":"ada","kind":"character","name":"Ada Marrow","body":"Ada keeps the lamp.",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"},
{"id":"cove","kind":"place","name":"Gull Cove","body":"A cove full of gulls.",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"}],
"events":[{"id":"e1","title":"The lamp is lit","day":12,"entities":["ada"]}],
"maps":[{"id":"m1","name":"The coast","image":"map.png","width":600,"height":400,
"pins":[{"id":"p1","x":0.5,"y":0.25,"label":"The lamp","entity":"ada"},
{"id":"p2","x":0.2,"y":0.75,"label":"Gull Cove","entity":"cove"}],
"routes":[{"id":"q1","name":"Shore road","points":[{"x":0.2,"y":0.75},{"x":0.35,"y":0.5},{"x":0.5,"y":0.25}],
"lineStyle":"dotted"}]}],
"boards":[{"id":"plot","name":"The lamp plot","nodes":[{"id":"c1","kind":"entity","x":0,"y":0,"entityId":"ada"},
{"id":"n1","kind":"note","x":260,"y":0,"w":180,"h":90,"binding":{"kind":"event","id":"e1"}}],
"edges":[{"id":"c1-n1","from":"c1","to":"n1","kind":"reference"}]}]})";

// The words of each item of the readers' map lists ("On this map"), one a line, as Python's
// html.parser reads the saved file, then as Chromium, offline, has the page once it has run.
constexpr const char* kMapLists = R"PY(
import html.parser, sys, tempfile
sys.path.insert(0, sys.argv[2])
from reader_in_chromium import chromium
class Items(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.items, self.inside = [], False
    def handle_starttag(self, tag, attrs):
        if tag == "ol" and "reader-map-features" in (dict(attrs).get("class") or "").split():
            self.inside = True
        elif self.inside and tag == "li":
            self.items.append("")
    def handle_endtag(self, tag):
        if tag == "ol":
            self.inside = False
    def handle_data(self, data):
        if self.inside and self.items:
            self.items[-1] += data
def items(page):
    p = Items(); p.feed(page); p.close()
    return "|".join(i.strip() for i in p.items)
print("file: " + items(open(sys.argv[1], encoding="utf-8").read()))
with tempfile.TemporaryDirectory() as profile:
    print("chromium: " + items(chromium(["--dump-dom", "file://" + sys.argv[1]], profile).stdout), end="")
)PY";

class WorldReader : public WritingRoom {
 protected:
  void reader_shot(const std::string& name) {
    std::this_thread::sleep_for(400ms);
    fs::create_directories(kReaderShots);
    run(environment() + "import -window root " + (kReaderShots / name).string());
  }
};

}  // namespace

TEST_F(WorldReader, AnAuthorExportsAReaderOfANewWorldThroughTheSaveChooser) {
  const fs::path book = new_book("Reader Book");
  ASSERT_FALSE(fs::exists(book / "world.json"));
  ASSERT_TRUE(open_with_new_world(book, "Reader Book"));
  add_entry("Ada Marrow", "character", 1);
  add_entry("Gull Cove", "place", 2);

  // "Export a reader…" from the World's bar: the export opens and checks at once.
  ASSERT_TRUE(focus_on("world-export-reader"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldSection", "Reader export"));
  ASSERT_TRUE(wait_page("readerExport", "ready")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  EXPECT_NE(page_value("readerFindings").find("The reader holds 2 articles"), std::string::npos)
      << page_value("readerFindings");
  reader_shot("checked.png");

  const fs::path out = dir_ / "Reader Book reader.html";
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  reader_shot("saved.png");

  std::ofstream(dir_ / "articles.py") << kArticles;
  EXPECT_EQ(run("python3 " + quoted((dir_ / "articles.py").string()) + " " + quoted(out.string())),
            "entry-1 entry-2");
}

TEST_F(WorldReader, TheReaderHoldsTheWorldsMapTimelineAndBoardFramedAsChosen) {
  const fs::path book = new_book("Coast Book");
  std::ofstream(book / "world.json", std::ios::binary) << kDrawnWorld;
  fs::create_directories(book / "world");
  std::ofstream(dir_ / "map_picture.py") << kMapPicture;
  run("python3 " + quoted((dir_ / "map_picture.py").string()) + " " +
      quoted((book / "world" / "map.png").string()));
  ASSERT_TRUE(fs::is_regular_file(book / "world" / "map.png"));
  open(book, "Coast Book");
  ASSERT_TRUE(choose_the_world());
  ASSERT_TRUE(wait_page("world", "open")) << slurp(dir_ / "window.log");

  // The first check puts the map, the timeline and the board on the reader's front page.
  ASSERT_TRUE(focus_on("world-export-reader"));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready"))
      << page_value("readerFindings") << slurp(dir_ / "window.log");
  const std::string findings = page_value("readerFindings");
  EXPECT_NE(findings.find("The reader holds 2 articles, 1 picture, 1 map, 1 timeline, 1 board."),
            std::string::npos)
      << findings;
  EXPECT_EQ(findings.find("no page shows it"), std::string::npos) << findings;
  EXPECT_TRUE(wait_world(book / "world.json", "\"canvas\""));

  // The map's look, by keys: the Nautical frame, its name and a credit under it; checked again.
  ASSERT_TRUE(focus_on("reader-map-frame"));
  keys("End");
  keys("Up");
  ASSERT_TRUE(focus_on("reader-map-title"));
  keys("space");
  ASSERT_TRUE(focus_on("reader-map-credit"));
  type("Drawn by the lamp keepers");
  reader_shot("front-page-map-look.png");
  const std::string checks = page_value("readerChecks");
  ASSERT_TRUE(focus_on("reader-check"));
  keys("Return");
  ASSERT_NE(wait_page_change("readerChecks", checks), checks);
  ASSERT_TRUE(wait_page("readerExport", "ready")) << page_value("readerFindings");
  fits("the reader export");
  reader_shot("front-page-checked.png");

  const fs::path out = dir_ / "Coast Book reader.html";
  ASSERT_TRUE(focus_on("reader-save"));
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  const std::string html = slurp(out);
  fs::copy_file(out, kReaderShots / "front-page-reader.html", fs::copy_options::overwrite_existing);
  EXPECT_NE(html.find("<figure class=\"reader-map map-frame-nautical\">"), std::string::npos);
  EXPECT_NE(html.find("<strong>The coast</strong><span>Drawn by the lamp keepers</span>"), std::string::npos);

  // Chromium opens the saved reader with no network: no console message, and it draws the map
  // with both pins and the route, the timeline's event and the board.
  const std::string verdict =
      run("python3 " +
          quoted(std::string(SORVEL_SOURCE_DIR) + "/tests/world/reader/tools/reader_in_chromium.py") + " " +
          quoted(out.string()) + " " + quoted((kReaderShots / "front-page-reader.png").string()));
  EXPECT_NE(verdict.find("\"console\": []"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find(
                "\"drawn\": {\"maps\": 1, \"pins\": 2, \"routes\": 1, \"timelineEvents\": 1, \"boards\": 1}"),
            std::string::npos)
      << verdict;
}

// A fact typed into the entry page's Facts box, by its name and its text, is shown in the reader
// under that name: the check does not hold it back.
TEST_F(WorldReader, AFactFromTheFactsBoxIsShownInTheReader) {
  const fs::path book = new_book("Facts Book");
  ASSERT_TRUE(open_with_new_world(book, "Facts Book"));
  add_entry("Ada Marrow", "character", 1);
  ASSERT_TRUE(focus_on("fact-new-name", "Tab", 120));
  type("Eyes");
  keys("Tab");
  ASSERT_TRUE(wait_focus("INPUT#fact-new-value"));
  type("grey as the sea");
  keys("Return");
  ASSERT_TRUE(wait_world(book / "world.json", "grey as the sea"));

  ASSERT_TRUE(focus_on("world-export-reader", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready")) << page_value("readerFindings");
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  const fs::path out = dir_ / "Facts Book reader.html";
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  EXPECT_NE(slurp(out).find("<dt>Eyes</dt><dd><p>grey as the sea</p>"), std::string::npos);
}

// The save chooser of a book's reader starts in the book's exports folder, under the World's
// name: Return alone saves it there.
TEST_F(WorldReader, ABooksReaderIsSavedInTheBooksExportsFolderByDefault) {
  const fs::path book = new_book("Harbour Reader");
  ASSERT_TRUE(open_with_new_world(book, "Harbour Reader"));
  add_entry("Ada Marrow", "character", 1);
  ASSERT_TRUE(focus_on("world-export-reader"));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  keys("Return");
  ASSERT_TRUE(wait_title("^Save the World reader$", 60s)) << slurp(dir_ / "window.log");
  focus_dialog("Save the World reader");
  accept_dialog("Save the World reader", "reader-default-dialog.png");
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  std::vector<fs::path> saved;
  for (const auto& entry : fs::directory_iterator(book / "exports"))
    if (entry.path().string().ends_with(" reader.html")) saved.push_back(entry.path());
  EXPECT_EQ(saved.size(), 1u) << "the reader is not in the book's exports folder";
}

// The save chooser offers "Harbour Reader reader.html" with only "Harbour Reader reader"
// selected; the author types the whole name over it, extension and all, and the reader is saved
// under that name, with its extension once.
TEST_F(WorldReader, ANameTypedWithItsExtensionIsSavedWithTheExtensionOnce) {
  const fs::path book = new_book("Harbour Reader");
  ASSERT_TRUE(open_with_new_world(book, "Harbour Reader"));
  add_entry("Ada Marrow", "character", 1);
  ASSERT_TRUE(focus_on("world-export-reader"));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  keys("Return");
  ASSERT_TRUE(wait_title("^Save the World reader$", 60s)) << slurp(dir_ / "window.log");
  focus_dialog("Save the World reader");
  type("Lamp reader.html");
  accept_dialog("Save the World reader", "reader-typed-name-dialog.png");
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  EXPECT_TRUE(fs::is_regular_file(book / "exports" / "Lamp reader.html"));
  EXPECT_FALSE(fs::exists(book / "exports" / "Lamp reader.html.html"));
}

// A route the author left unnamed and tied to no entry is drawn on the map and left out of "On this
// map", which would otherwise read an empty numbered line; the book is the novel imported from an
// empty home, given a World with a drawn map.
TEST_F(WorldReader, AnUnnamedRouteIsNoEmptyLineOfOnThisMap) {
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  std::string world = kDrawnWorld;
  const std::string named = "\"name\":\"Shore road\"";
  world.replace(world.find(named), named.size(), "\"name\":\"\"");
  std::ofstream(book / "world.json", std::ios::binary) << world;
  fs::create_directories(book / "world");
  std::ofstream(dir_ / "map_picture.py") << kMapPicture;
  run("python3 " + quoted((dir_ / "map_picture.py").string()) + " " +
      quoted((book / "world" / "map.png").string()));
  ASSERT_TRUE(choose_the_world());
  ASSERT_TRUE(wait_page("world", "open")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(focus_on("world-export-reader"));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready"))
      << page_value("readerFindings") << slurp(dir_ / "window.log");
  ASSERT_TRUE(focus_on("reader-save"));
  keys("Return");
  const fs::path out = dir_ / "Route Book reader.html";
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");

  const std::string tools = std::string(SORVEL_SOURCE_DIR) + "/tests/world/reader/tools";
  std::ofstream(dir_ / "map_lists.py") << kMapLists;
  EXPECT_EQ(run("python3 " + quoted((dir_ / "map_lists.py").string()) + " " + quoted(out.string()) + " " +
                quoted(tools)),
            "file: The lamp \u2014 Ada Marrow|Gull Cove \u2014 Gull Cove\n"
            "chromium: The lamp \u2014 Ada Marrow|Gull Cove \u2014 Gull Cove");
  const std::string verdict =
      run("python3 " + quoted(tools + "/reader_in_chromium.py") + " " + quoted(out.string()));
  EXPECT_NE(verdict.find("\"console\": []"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("\"routes\": 1"), std::string::npos) << "the route is not drawn: " << verdict;
}
