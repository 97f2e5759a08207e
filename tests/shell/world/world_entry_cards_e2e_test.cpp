// A board of the World's people and places made in the real window, by keys: one entry card from
// the board's own "Add an entry card" (the entry found by typing part of its name), one from the
// entry's page ("Add to board…"), the two linked and words written along the link. The board
// draws each card with its entry's name and picture and the link's words; the World file holds
// two entry cards and the labelled link; the World reader saved from the window draws the board
// with both entries (Chromium, offline), not "This board is empty.".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kShotsHere = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-boards";

// A 96 by 96 PNG of two tones at the path given, by Python's zlib.
constexpr const char* kPortrait = R"PY(
import struct, sys, zlib
w = h = 96
rows = b"".join(b"\0" + b"".join(bytes((200, 120, 60) if (x - 48) ** 2 + (y - 40) ** 2 < 500 else (60, 90, 130)) for x in range(w)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
)PY";

// Two entries, one with a picture, a third whose name shares a word with the second, and no board.
constexpr const char* kPeopleWorld = R"({"schemaVersion":37,"id":"w-coast","name":"The Salt Coast",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
"entities":[{"id":"ada","kind":"character","name":"Ada Marrow","image":"ada.png","body":"Ada keeps the lamp.",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"},
{"id":"cove","kind":"place","name":"Gull Cove","body":"A cove full of gulls.",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"},
{"id":"rock","kind":"place","name":"Gull Rock","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"}]})";

// "" when the World's one board holds exactly two entry cards, for Ada and the cove, and one link
// between them with the words typed; else what it holds.
constexpr const char* kBoardHolds = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
boards = w.get("boards", [])
if len(boards) != 1: print("boards: %r" % boards); sys.exit()
b = boards[0]
nodes = {n["id"]: n for n in b.get("nodes", [])}
if sorted((n["kind"], n.get("entityId")) for n in nodes.values()) != [("entity", "ada"), ("entity", "cove")]:
    print("cards: %r" % b.get("nodes")); sys.exit()
edges = b.get("edges", [])
if len(edges) != 1 or {nodes[edges[0]["from"]]["entityId"], nodes[edges[0]["to"]]["entityId"]} != {"ada", "cove"} \
   or edges[0].get("label") != "keeps the lamp at":
    print("links: %r" % edges)
)PY";

// The names the reader's drawn board lists, one a line (Python's html.parser).
constexpr const char* kCanvasNames = R"PY(
import html.parser, sys
class P(html.parser.HTMLParser):
    depth = 0; names = []; inside = False; item = None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "figure" and "reader-canvas" in (a.get("class") or ""): self.inside = True
        if self.inside and tag == "li": self.item = ""
    def handle_endtag(self, tag):
        if self.inside and tag == "li" and self.item is not None: self.names.append(self.item.strip()); self.item = None
        if self.inside and tag == "ol": self.inside = False
    def handle_data(self, data):
        if self.item is not None: self.item += data
p = P(); p.feed(open(sys.argv[1], encoding="utf-8").read()); p.close()
print("\n".join(p.names), end="")
)PY";

class WorldEntryCards : public WritingRoom {
 protected:
  // The novel imported from an empty home, given a World of its people and places.
  fs::path coast_book() {
    const fs::path book = import_novel(dir_ / "books");
    if (book.empty()) return book;
    std::ofstream(book / "world.json", std::ios::binary) << kPeopleWorld;
    fs::create_directories(book / "world");
    std::ofstream(dir_ / "portrait.py") << kPortrait;
    run("python3 " + quoted((dir_ / "portrait.py").string()) + " " +
        quoted((book / "world" / "ada.png").string()));
    return book;
  }
  std::string python(const char* script, const fs::path& file) {
    std::ofstream(dir_ / "script.py") << script;
    return run("python3 " + quoted((dir_ / "script.py").string()) + " " + quoted(file.string()));
  }
};

}  // namespace

TEST_F(WorldEntryCards, EntryCardsMadeInTheWindowAreLinkedLabelledAndDrawnInTheReader) {
  const fs::path book = coast_book();
  ASSERT_FALSE(book.empty());
  ASSERT_TRUE(choose_the_world());
  ASSERT_TRUE(wait_page("world", "open")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(new_board("Harbour people"));
  ASSERT_TRUE(wait_page("boardOpen", "1"));

  // From the board's own tools: the cove found by a part of its name with its space.
  ASSERT_TRUE(focus_on("board-add-entry", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#board-entry-name"));
  type("gull c");
  ASSERT_TRUE(wait_page("entryChoices", "Gull Cove"));
  keys("Return");
  ASSERT_TRUE(focus_on("board-entry-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("boardEntryCards", "1"));

  // From Ada's page: "Add to board…" puts her on the board, which is shown.
  keys("alt+1");
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  ASSERT_TRUE(focus_on("Ada Marrow"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Ada Marrow"));
  ASSERT_TRUE(focus_on("entry-add-to-board", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_focus("SELECT#entry-board-choice"));
  ASSERT_TRUE(focus_on("entry-board-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldSection", "Boards"));
  ASSERT_TRUE(wait_page("boardEntryCards", "2"));
  ASSERT_TRUE(wait_page("boardEntryPictures", "1")) << "Ada's card does not show her picture";

  // Ada's card linked to the cove, and words written along the link.
  ASSERT_TRUE(focus_on("card-item-1", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(focus_on("card-link"));
  keys("Return");
  ASSERT_TRUE(wait_page("boardLinks", "1"));
  ASSERT_TRUE(focus_on("link-label-0"));
  type("keeps the lamp at");
  keys("Tab");
  ASSERT_TRUE(wait_page("boardLabels", "keeps the lamp at"));
  shot_into(kShotsHere, "entry-cards-board.png");
  keys("ctrl+s");
  std::string held;
  for (int i = 0; i < 300 && !(held = python(kBoardHolds, book / "world.json")).empty(); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(held, "") << slurp(book / "world.json");

  // The reader of the World draws the board with both entries.
  ASSERT_TRUE(focus_on("world-export-reader", "Tab", 160));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready")) << page_value("readerFindings");
  EXPECT_NE(page_value("readerFindings").find("1 board"), std::string::npos) << page_value("readerFindings");
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  const fs::path out = dir_ / "Coast reader.html";
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  fs::copy_file(out, kShotsHere / "entry-cards-reader.html", fs::copy_options::overwrite_existing);
  EXPECT_EQ(slurp(out).find("This board is empty."), std::string::npos);
  EXPECT_EQ(python(kCanvasNames, out), "Gull Cove\nAda Marrow");
  const std::string verdict =
      run("python3 " +
          quoted(std::string(SORVEL_SOURCE_DIR) + "/tests/world/reader/tools/reader_in_chromium.py") + " " +
          quoted(out.string()) + " " + quoted((kShotsHere / "entry-cards-reader.png").string()));
  EXPECT_NE(verdict.find("\"console\": []"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("\"boards\": 1"), std::string::npos) << verdict;
}
