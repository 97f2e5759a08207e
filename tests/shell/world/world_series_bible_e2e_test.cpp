// A series of two books, the first with a World of its own (an entry with a picture), in the
// real window by keys. From the World screen: "Series World…" finds the book in its series and
// moves its World into the series, after which the screen shows the shared World, where a
// finding of the checks is set aside for the whole series; "Build the Bible…" makes the Bible of
// the World and both books' chapters, and "Export the bible…" writes it with its picture. From
// the shelf: the companion step starts the series World and builds its Bible in place, then makes
// the companion book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kShotsHere = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-series";

// A 64 by 48 PNG of one tone at the path given, by Python's zlib.
constexpr const char* kPicture = R"PY(
import struct, sys, zlib
w, h = 64, 48
rows = b"".join(b"\0" + bytes((180, 90, 40)) * w for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
)PY";

constexpr const char* kTidesWorld = R"({"schemaVersion":37,"id":"w-tides","name":"Tides World",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
"entities":[{"id":"ada","kind":"character","name":"Ada Marrow","image":"ada.png","summary":"Keeper of the lamp.",
"fields":{"Eyes":"grey as the sea"},"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"},
{"id":"cove","kind":"place","name":"Gull Cove","body":"A cove full of gulls.",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"},
{"id":"rope","kind":"","name":"Old Rope","createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"}],
"relations":[{"id":"r1","from":"ada","to":"cove","kind":"located_in"}]})";

// What the Bible of a World file holds, in words: "" when it has a composition, a section for
// Ada with her picture and facts, one for each book's chapters; else what it has.
constexpr const char* kBibleHolds = R"PY(
import json, sys
b = json.load(open(sys.argv[1])).get("bible") or {}
faults = []
if not b.get("composition") or not b.get("horizonLabel"): faults.append("no composition: %r" % b)
sections = {s["title"]: s for s in b.get("sections", [])}
ada = sections.get("Ada Marrow", {})
if "Eyes: grey as the sea" not in ada.get("body", "") or not ada.get("illustration"): faults.append("Ada: %r" % ada)
if not any(t.startswith("Book 1: Salt Road") for t in sections) or not any(t.startswith("Book 2: Harbour Lights") for t in sections):
    faults.append("books: %r" % list(sections))
print("; ".join(faults), end="")
)PY";

// One chapter of the title given (argv 2) put into the book file (argv 1), by Python's json.
constexpr const char* kOneChapter = R"PY(
import json, sys
book = json.load(open(sys.argv[1]))
book["sections"] = [{"kind": "chapter", "id": "ch-" + sys.argv[2].replace(" ", "-"), "title": sys.argv[2],
                     "synopsis": "Where it happens.", "nodes": []}]
json.dump(book, open(sys.argv[1], "w"), indent=2)
)PY";

class SeriesWorldAndBible : public WritingRoom {
 protected:
  // Two books of the series "Tides", the first with its World; answers the series id.
  std::string tides() {
    salt_ = new_book("Salt Road");
    harbour_ = new_book("Harbour Lights");
    std::ofstream(salt_ / "world.json", std::ios::binary) << kTidesWorld;
    fs::create_directories(salt_ / "world");
    std::ofstream(dir_ / "picture.py") << kPicture;
    run("python3 " + quoted((dir_ / "picture.py").string()) + " " +
        quoted((salt_ / "world" / "ada.png").string()));
    const std::string made = invoke("series_create", R"({"name":"Tides"})");
    const std::size_t at = made.find("\"id\":\"");
    const std::string id = made.substr(at + 6, made.find('"', at + 6) - at - 6);
    for (const fs::path& book : {salt_, harbour_}) {
      invoke("series_add_book", R"({"seriesId":")" + id + R"(","projectPath":")" + book.string() + "\"}");
      std::ofstream(dir_ / "chapter.py") << kOneChapter;
      run("python3 " + quoted((dir_ / "chapter.py").string()) + " " + quoted((book / "book.json").string()) +
          " " + quoted(book == salt_ ? "The Lamp" : "The Storm"));
    }
    return id;
  }
  std::string registry() { return slurp(dir_ / "home" / ".sorvel" / "series.json"); }
  // The shared World's file, as the registry names its folder.
  fs::path shared_world() {
    const std::string r = registry();
    const std::size_t at = r.find("\"worldPath\"");
    if (at == std::string::npos) return {};
    const std::size_t from = r.find('"', r.find(':', at)) + 1;
    return fs::path(r.substr(from, r.find('"', from) - from)) / "world.json";
  }
  std::string bible_faults(const fs::path& world) {
    std::ofstream(dir_ / "bible.py") << kBibleHolds;
    return run("python3 " + quoted((dir_ / "bible.py").string()) + " " + quoted(world.string()));
  }
  // In the series World dialog: the start chosen `downs` places below "A new, empty World",
  // reviewed and confirmed.
  void start_series_world(int downs) {
    ASSERT_TRUE(wait_focus("INPUT#series-world-start-0"));
    for (int i = 0; i < downs; ++i) keys("Down");
    ASSERT_TRUE(wait_focus("INPUT#series-world-start-" + std::to_string(downs)));
    keys("Tab");
    ASSERT_TRUE(wait_focus("BUTTON#review-series-world"));
    keys("Return");
    ASSERT_TRUE(wait_focus("BUTTON#confirm-series-world"));
    keys("Return");
    ASSERT_TRUE(wait_page("seriesWorld", "started"));
  }
  fs::path salt_, harbour_;
};

}  // namespace

TEST_F(SeriesWorldAndBible, TheWorldScreenMovesTheBooksWorldIntoItsSeriesAndBuildsAndExportsTheBible) {
  tides();
  ASSERT_TRUE(open_world(salt_, "Salt Road"));
  ASSERT_TRUE(focus_on("world-series-world", "Tab", 120));
  keys("Return");
  start_series_world(2);  // "Move the World of “Salt Road” into the series"
  const fs::path shared = shared_world();
  ASSERT_FALSE(shared.empty()) << registry();
  EXPECT_TRUE(fs::is_regular_file(shared));
  EXPECT_FALSE(fs::exists(salt_ / "world.json"));
  // The screen now shows the shared World: what is typed is kept there, not in the book.
  ASSERT_TRUE(wait_page("worldScope", "series"));
  keys("Escape");
  ASSERT_TRUE(wait_page("worldEntries", "3"));

  // A finding of the checks set aside for the whole series, kept in the shared World.
  keys("alt+8");
  ASSERT_TRUE(wait_page("worldSection", "Checks"));
  ASSERT_TRUE(wait_page("worldChecks", "1"));
  ASSERT_TRUE(focus_on("finding-set-aside-0", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("worldChecks", "0"));
  EXPECT_TRUE(wait_world(shared, "\"decision\": \"dismissed\"")) << slurp(shared);

  keys("alt+5");
  ASSERT_TRUE(wait_page("worldSection", "Series bible"));
  ASSERT_TRUE(focus_on("bible-build-open", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("bibleBuilder", "ready")) << page_value("bibleSaid");
  shot_into(kShotsHere, "bible-builder.png");
  ASSERT_TRUE(focus_on("bible-build", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("bibleBuilder", "built")) << page_value("bibleSaid");
  std::string faults;
  for (int i = 0; i < 100 && !(faults = bible_faults(shared)).empty(); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(faults, "") << slurp(shared);
  EXPECT_FALSE(fs::exists(salt_ / "world.json"));

  // Exported through the save chooser, its picture beside it.
  ASSERT_TRUE(focus_on("bible-export", "Tab", 120));
  keys("Return");
  const fs::path out = dir_ / "Tides bible.md";
  save_in_dialog("Export the bible", out);
  for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(100ms);
  const std::string md = slurp(out);
  EXPECT_NE(md.find("## Ada Marrow"), std::string::npos) << md;
  const std::size_t picture = md.find("](bible-assets/");
  ASSERT_NE(picture, std::string::npos) << md;
  const std::string name = md.substr(picture + 15, md.find(')', picture) - picture - 15);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "bible-assets" / name)) << name;
  shot_into(kShotsHere, "bible-exported.png");
}

TEST_F(SeriesWorldAndBible, TheShelfsCompanionStepStartsTheSeriesWorldAndBuildsItsBibleInPlace) {
  tides();
  fs::create_directories(dir_ / "home" / "Sorvel");  // where the shelf puts new books, the companion too
  start_on_shelf();
  ASSERT_TRUE(focus_on("series-open"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesPanel", "open"));
  ASSERT_TRUE(wait_page("series", "Tides: Salt Road|Harbour Lights"));

  ASSERT_TRUE(focus_on("companion-review-button"));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#companion-start-world")) << page_value("seriesSaid");
  keys("Return");
  start_series_world(1);  // "A copy of the World of “Salt Road”"
  EXPECT_FALSE(shared_world().empty()) << registry();
  EXPECT_TRUE(fs::is_regular_file(salt_ / "world.json"));
  keys("Escape");
  ASSERT_TRUE(wait_focus("BUTTON#companion-review-button"));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#companion-build-bible")) << page_value("seriesSaid");
  keys("Return");
  ASSERT_TRUE(wait_page("bibleBuilder", "ready")) << page_value("bibleSaid");
  ASSERT_TRUE(focus_on("bible-build", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("bibleBuilder", "built")) << page_value("bibleSaid");
  EXPECT_EQ(bible_faults(shared_world()), "");

  ASSERT_TRUE(wait_focus("BUTTON#companion-review-button"));
  keys("Return");
  ASSERT_TRUE(wait_page("companion", "reviewed")) << page_value("seriesSaid");
  keys("Return");  // "Make the companion"
  ASSERT_TRUE(wait_page("companion", "made")) << page_value("seriesSaid");
  shot_into(kShotsHere, "companion-made.png");
  const std::string companion = slurp(dir_ / "home" / "Sorvel" / "Tides Companion" / "book.json");
  EXPECT_NE(companion.find("\"Ada Marrow\""), std::string::npos) << companion;
  EXPECT_NE(companion.find("Book 2: Harbour Lights"), std::string::npos) << companion;
}
