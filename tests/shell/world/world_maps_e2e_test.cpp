// An author's World in the real window, by real keys and the mouse: a new book whose World holds
// one atlas map and one empty board; a pin and a route put on the map, two cards written on the
// board and linked, the World saved. The saved World differs from the one the book started with
// by exactly those records (compared by Python's json), and the back end read it back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kWorldShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-maps";
const fs::path kKeepWorld = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/keep_world.json";

constexpr const char* kFixtureWorld = R"({
  "schemaVersion": 37,
  "id": "world-marches",
  "name": "The Marches",
  "createdAt": "2026-01-01T00:00:00Z",
  "updatedAt": "2026-01-01T00:00:00Z",
  "entities": [{"id": "e-harbour", "kind": "place", "name": "Greyhaven"}],
  "maps": [{"id": "map-marches", "name": "The Marches", "image": "marches.png", "width": 1600, "height": 1000,
            "scaleCalibration": {"start": {"x": 0.1, "y": 0.9}, "end": {"x": 0.3, "y": 0.9}, "distance": 100.0, "unit": "leagues"}}],
  "boards": [{"id": "board-plot", "name": "The plot"}]
})";

// What changed between the fixture and the saved World, in words; "" when exactly one pin and
// one route were added to the map, and two cards and one link between them to the board.
constexpr const char* kCompare = R"PY(
import json, sys
before = json.load(open(sys.argv[1]))
after = json.load(open(sys.argv[2]))
faults = []
m = after["maps"][0]
pins, routes = m.pop("pins", []), m.pop("routes", [])
if len(pins) != 1: faults.append("pins: %r" % pins)
if len(routes) != 1 or len(routes[0].get("points", [])) < 2: faults.append("routes: %r" % routes)
for p in pins:
    if not (0 <= p["x"] <= 1 and 0 <= p["y"] <= 1): faults.append("pin outside the picture: %r" % p)
b = after["boards"][0]
nodes, edges = b.pop("nodes", []), b.pop("edges", [])
ids = {n["id"] for n in nodes}
if len(nodes) != 2 or len(ids) != 2: faults.append("cards: %r" % nodes)
if sorted(n.get("text", "") for n in nodes) != ["The duel", "The letter"]: faults.append("card words: %r" % nodes)
if len(edges) != 1 or {edges[0]["from"], edges[0]["to"]} != ids: faults.append("links: %r" % edges)
after.pop("updatedAt", None); before.pop("updatedAt", None)
if after != before: faults.append("something else changed: %s" % json.dumps(after, sort_keys=True))
print("; ".join(faults))
)PY";

// The studio map's kitchen renamed and moved right within the map, the sheet's label reworded;
// nothing else changed.
constexpr const char* kCompareKeep = R"PY(
import json, sys
before = json.load(open(sys.argv[1]))
after = json.load(open(sys.argv[2]))
faults = []
keep_b, keep_a = before["drawnMaps"][0]["studio"], after["drawnMaps"][0]["studio"]
kb = next(f for f in keep_b["features"] if f["id"] == "kitchen")
ka = next(f for f in keep_a["features"] if f["id"] == "kitchen")
if ka.get("name") != "Scullery": faults.append("kitchen name: %r" % ka.get("name"))
xs_b = [p[0] for p in kb["geometry"]["points"]]; xs_a = [p[0] for p in ka["geometry"]["points"]]
if not (min(xs_a) > min(xs_b) and max(xs_a) <= keep_a["width"]): faults.append("kitchen place: %r" % ka["geometry"])
if [p[1] for p in ka["geometry"]["points"]] != [p[1] for p in kb["geometry"]["points"]]: faults.append("kitchen moved down")
label = after["drawnMaps"][1]["labels"][0]
if label["text"] != "Bay of Wrecks": faults.append("label: %r" % label)
for f in (ka, kb): f.pop("name"); f.pop("geometry")
label["text"] = before["drawnMaps"][1]["labels"][0]["text"]
after.pop("updatedAt", None); before.pop("updatedAt", None)
if after != before: faults.append("something else changed: %s" % json.dumps(after, sort_keys=True))
print("; ".join(faults))
)PY";

// A PNG of WIDTH × HEIGHT pixels, all of one colour with a darker band across its middle, made
// by Python's zlib: argv 1 is the file, 2 and 3 the size.
constexpr const char* kMakePng = R"PY(
import struct, sys, zlib
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
rows = b"".join(b"\0" + (bytes([20, 60, 90]) if h * 2 // 5 <= y < h * 3 // 5 else bytes([42, 111, 151])) * w for y in range(h))
open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
)PY";

// The colour of one pixel of a screenshot as "r,g,b" (ImageMagick reads it).
constexpr const char* kPixel = R"PY(
import subprocess, sys
out = subprocess.run(["convert", sys.argv[1], "-crop", "1x1+%s+%s" % (sys.argv[2], sys.argv[3]), "-depth", "8", "txt:-"],
                     capture_output=True, text=True).stdout
rgb = out.split("(")[1].split(")")[0].split(",")[:3]
print(",".join(str(round(float(v))) for v in rgb), end="")
)PY";

class WorldMaps : public WritingRoom {
 protected:
  void click(int x, int y, const std::string& how = "click 1") {
    run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " " +
        how);
  }
  // Tab from the focus until it comes round again; each control's box must lie in the window and
  // the page must not scroll sideways. Answers how many controls were met.
  std::size_t walk_inside(const std::string& where, int limit) {
    std::set<std::string> seen;
    std::string focus = page_value("focus");
    for (int i = 0; i < limit; ++i) {
      keys("Tab");
      focus = wait_page_change("focus", focus, 10s);
      if (focus.empty()) continue;
      if (!seen.insert(focus).second) break;
      int sw = 0, sh = 0, w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
      std::sscanf(page_value("extent").c_str(), "%dx%d in %dx%d", &sw, &sh, &w, &h);
      EXPECT_LE(sw, w) << where << ": the page scrolls sideways";
      const std::size_t at = focus.rfind('@');
      if (at == std::string::npos || std::sscanf(focus.c_str() + at + 1, "%d,%d,%d,%d", &l, &t, &r, &b) != 4)
        continue;
      EXPECT_TRUE(l >= 0 && t >= 0 && r <= 1280 && b <= 800 && r > l && b > t) << where << ": " << focus;
    }
    return seen.size();
  }
  // Runs a comparison script on the fixture and the saved World until it finds nothing (the save
  // lands a moment after Ctrl+S); answers what it found last.
  std::string compare_saved(const std::string& script, const fs::path& fixture, const fs::path& saved) {
    std::ofstream(dir_ / "compare.py") << script;
    std::string faults;
    for (int i = 0; i < 300; ++i) {
      faults = run("python3 " + quoted((dir_ / "compare.py").string()) + " " + quoted(fixture.string()) +
                   " " + quoted(saved.string()));
      if (faults.find_first_not_of(" \n") == std::string::npos) return "";
      std::this_thread::sleep_for(100ms);
    }
    return faults;
  }
  void make_png(const fs::path& file, int w, int h) {
    std::ofstream(dir_ / "make_png.py") << kMakePng;
    run("python3 " + quoted((dir_ / "make_png.py").string()) + " " + quoted(file.string()) + " " +
        std::to_string(w) + " " + std::to_string(h));
  }
  // The colour at (x, y) of a screenshot, "r,g,b".
  std::string pixel(const fs::path& shot, int x, int y) {
    std::ofstream(dir_ / "pixel.py") << kPixel;
    return run("python3 " + quoted((dir_ / "pixel.py").string()) + " " + quoted(shot.string()) + " " +
               std::to_string(x) + " " + std::to_string(y));
  }
  void world_shot(const std::string& name) { shot_into(kWorldShots, name); }
};

}  // namespace

TEST_F(WorldMaps, APinARouteAndTwoLinkedCardsAreSavedAsExactlyThoseRecords) {
  const fs::path book = new_book("Atlas Book");
  const fs::path fixture = dir_ / "fixture-world.json";
  std::ofstream(fixture, std::ios::binary) << kFixtureWorld;
  fs::copy_file(fixture, book / "world.json");

  // The World from the Book menu.
  ASSERT_TRUE(open_world(book, "Atlas Book"));

  // The maps: the atlas map is shown; a pin where the author clicks, named.
  keys("alt+6");
  ASSERT_TRUE(wait_page("worldSection", "Maps"));
  ASSERT_TRUE(wait_page_has("mapStage"));
  ASSERT_TRUE(wait_page("atlasPins", "0"));
  ASSERT_TRUE(wait_page("atlasFitted", "yes"));
  world_shot("atlas-open.png");
  Box map = box("mapStage");
  ASSERT_GT(map.right - map.left, 400) << page_value("mapStage");
  click(map.x(0.5), map.y(0.5));  // the stage takes the keys
  ASSERT_TRUE(wait_focus("DIV#atlas-stage"));
  keys("p");
  ASSERT_TRUE(wait_page("atlasTool", "pin"));
  click(map.x(0.45), map.y(0.4));
  ASSERT_TRUE(wait_page("atlasPins", "1"));
  // A route of three points, the last clicked twice to finish it.
  keys("r");
  ASSERT_TRUE(wait_page("atlasTool", "route"));
  click(map.x(0.3), map.y(0.6));
  click(map.x(0.5), map.y(0.7));
  click(map.x(0.7), map.y(0.55), "click --repeat 2 --delay 80 1");
  ASSERT_TRUE(wait_page("atlasRoutes", "1"));
  keys("v");
  world_shot("atlas-pin-and-route.png");

  // The board: two cards made by double clicks and written on, then linked by a Shift drag.
  keys("alt+7");
  ASSERT_TRUE(wait_page("worldSection", "Boards"));
  ASSERT_TRUE(wait_page_has("boardStage"));
  ASSERT_TRUE(wait_page("boardCards", "0"));
  Box board = box("boardStage");
  const int ax = board.x(0.3), ay = board.y(0.45), bx = board.x(0.7), by = board.y(0.55);
  click(ax, ay, "click --repeat 2 --delay 80 1");
  ASSERT_TRUE(wait_page("boardCards", "1"));
  ASSERT_TRUE(wait_focus("TEXTAREA#card-text"));
  type("The letter");
  // Read back before the next click: the window answers only once it has handled the keys typed.
  keys("ctrl+a");
  ASSERT_EQ(selected_text(), "The letter");
  click(bx, by, "click --repeat 2 --delay 80 1");  // the first card's words are kept as it loses the keys
  ASSERT_TRUE(wait_page("boardCards", "2"));
  ASSERT_TRUE(wait_focus("TEXTAREA#card-text"));
  type("The duel");
  keys("ctrl+a");
  ASSERT_EQ(selected_text(), "The duel");
  keys("Tab");
  run(environment() + "xdotool mousemove --sync " + std::to_string(ax) + " " + std::to_string(ay) +
      " keydown shift mousedown 1 mousemove --sync " + std::to_string((ax + bx) / 2) + " " +
      std::to_string((ay + by) / 2) + " mousemove --sync " + std::to_string(bx) + " " + std::to_string(by) +
      " mouseup 1 keyup shift");
  ASSERT_TRUE(wait_page("boardLinks", "1"));
  world_shot("board-two-linked-cards.png");

  // Saved, and the file holds exactly what was added.
  keys("ctrl+s");
  const std::string faults = compare_saved(kCompare, fixture, book / "world.json");
  EXPECT_EQ(faults, "") << slurp(book / "world.json");
  // Every control of the two screens, reached by Tab, lies inside the window.
  for (const auto& [key, section] : {std::pair{"alt+6", "Maps"}, std::pair{"alt+7", "Boards"}}) {
    keys(key);
    ASSERT_TRUE(wait_page("worldSection", section));
    EXPECT_GE(walk_inside(section, 80), 12u) << section;
  }
  // The pin given an entry (found by its first letter), then clicked: the entry opens.
  keys("alt+6");
  ASSERT_TRUE(wait_page("worldSection", "Maps"));
  ASSERT_TRUE(wait_page("atlasPins", "1"));
  ASSERT_TRUE(wait_page("atlasFitted", "yes"));
  // The stage may have another size than when the pin was placed: the pin is clicked where it is drawn.
  const Box pin = box("atlasPin");
  click(pin.x(0.5), pin.y(0.4));
  ASSERT_TRUE(focus_on("pin-entry"));
  keys("g");
  ASSERT_TRUE(wait_page("entryChoices", "Greyhaven"));
  keys("Return");
  keys("ctrl+s");
  for (int i = 0;
       i < 300 && slurp(book / "world.json").find("\"entity\": \"e-harbour\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_NE(slurp(book / "world.json").find("\"entity\": \"e-harbour\""), std::string::npos)
      << slurp(book / "world.json");
  click(pin.x(0.5), pin.y(0.4));
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  world_shot("pin-opens-its-entry.png");
  // The back end reads the saved World back whole.
  const std::string lookup = invoke("world_for_book", "{\"projectPath\":\"" + book.string() + "\"}");
  EXPECT_NE(lookup.find("The letter"), std::string::npos) << lookup;
  stop();
}

// A drawn map that holds a studio map, and a hand-drawn sheet: the studio map seen floor by floor
// and from a story view; a feature chosen from the list, moved with the keys and renamed; a
// label of the sheet reworded; saved as exactly those changes.
TEST_F(WorldMaps, AStudioMapsFeatureAndASheetsLabelAreRenamedAndMoved) {
  const fs::path book = new_book("Keep Book");
  fs::copy_file(kKeepWorld, book / "world.json");
  ASSERT_TRUE(open_world(book, "Keep Book"));
  keys("alt+6");
  ASSERT_TRUE(wait_page("mapOpen", "drawn"));
  world_shot("studio-ground-floor.png");

  // The cellar, then back to the ground floor, by the floor buttons.
  ASSERT_TRUE(focus_on("studio-floor-1"));
  keys("Return");
  ASSERT_TRUE(wait_page("studioFeatures", "1"));  // the vault alone
  world_shot("studio-cellar.png");
  keys("shift+Tab Return");
  ASSERT_TRUE(wait_page("studioFeatures", "3"));

  // The kitchen, chosen from the list, three steps right, then renamed.
  ASSERT_TRUE(focus_on("Kitchen"));
  keys("Return");
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  keys("alt+Right alt+Right alt+Right");
  keys("Tab");
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  keys("ctrl+a");
  type("Scullery");
  keys("Tab");
  ASSERT_TRUE(wait_page("studioNames", "Great hall, Scullery, Old well"));
  world_shot("studio-renamed.png");

  // The sheet: its label chosen and reworded.
  ASSERT_TRUE(focus_on("map-item-1", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("mapOpen", "drawn"));
  ASSERT_TRUE(focus_on("Bay of Storms"));
  keys("Return");
  keys("Tab");
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  keys("ctrl+a");
  type("Bay of Wrecks");
  keys("Tab");
  ASSERT_TRUE(wait_page("sheetLabels", "Bay of Wrecks"));
  world_shot("sheet-label.png");

  keys("ctrl+s");
  EXPECT_EQ(compare_saved(kCompareKeep, kKeepWorld, book / "world.json"), "") << slurp(book / "world.json");
  stop();
}

// An author's new book whose World has an atlas map with its picture in the World's images folder:
// the atlas shows that picture under its marks. A new map is made, a picture file chosen for it in
// the file dialog; it is copied into the images folder, shown, and saved as the map's picture at
// the picture's own size.
TEST_F(WorldMaps, TheAtlasShowsItsPictureAndAChosenPictureIsKeptInTheWorld) {
  const fs::path book = new_book("Coast Book");
  std::ofstream(book / "world.json", std::ios::binary) << R"({"schemaVersion": 37, "id": "world-coast",
    "name": "The Coast", "createdAt": "2026-01-01T00:00:00Z", "updatedAt": "2026-01-01T00:00:00Z",
    "maps": [{"id": "map-coast", "name": "The Coast", "image": "coast.png", "width": 400, "height": 250,
              "pins": [{"id": "pin-1", "x": 0.2, "y": 0.2, "label": "Greyhaven"}]}]})";
  fs::create_directories(book / "world");
  make_png(book / "world/coast.png", 400, 250);
  fs::create_directories(dir_ / "pictures");
  make_png(dir_ / "pictures/harbour.png", 320, 200);

  ASSERT_TRUE(open_world(book, "Coast Book"));
  keys("alt+6");
  ASSERT_TRUE(wait_page("atlasPicture", "coast.png")) << slurp(dir_ / "window.log");
  world_shot("atlas-picture.png");
  // The picture's own blue, not the plain ground, lies in the middle of the map's stage.
  const Box stage = box("mapStage");
  EXPECT_EQ(pixel(kWorldShots / "atlas-picture.png", stage.x(0.5), stage.y(0.3)), "42,111,151");

  // A new map, and a picture chosen for it.
  ASSERT_TRUE(focus_on("new-map-name"));
  type("The Harbour");
  keys("Tab");
  ASSERT_TRUE(wait_focus("BUTTON#new-map"));
  keys("Return");
  ASSERT_TRUE(wait_page("atlasPicture", ""));
  ASSERT_TRUE(focus_on("atlas-picture-choose"));
  keys("Return");
  choose_in_dialog("Choose a picture for the map", dir_ / "pictures/harbour.png");
  ASSERT_TRUE(wait_page("atlasPicture", "harbour.png")) << slurp(dir_ / "window.log");
  EXPECT_EQ(slurp(book / "world/harbour.png"), slurp(dir_ / "pictures/harbour.png"));
  world_shot("atlas-chosen-picture.png");
  EXPECT_EQ(pixel(kWorldShots / "atlas-chosen-picture.png", stage.x(0.5), stage.y(0.3)), "42,111,151");

  keys("ctrl+s");
  constexpr const char* kCompareHarbour = R"PY(
import json, sys
after = json.load(open(sys.argv[2]))
maps = {m["name"]: m for m in after["maps"]}
h = maps.get("The Harbour", {})
faults = []
if (h.get("image"), h.get("width"), h.get("height")) != ("harbour.png", 320, 200): faults.append("the new map: %r" % h)
if maps["The Coast"].get("image") != "coast.png": faults.append("the first map: %r" % maps["The Coast"])
print("; ".join(faults))
)PY";
  EXPECT_EQ(compare_saved(kCompareHarbour, book / "world.json", book / "world.json"), "")
      << slurp(book / "world.json");
  stop();
}

// A board of two cards: a line drawn across it with the mouse, the two cards gathered into a
// group from the keyboard; saved as exactly one stroke and one group of the World's own form.
TEST_F(WorldMaps, ALineDrawnAndTwoCardsGroupedAreSavedAsAStrokeAndAGroup) {
  const fs::path book = new_book("Plot Book");
  const fs::path fixture = dir_ / "fixture-world.json";
  std::ofstream(fixture, std::ios::binary) << R"({"schemaVersion": 37, "id": "world-plot", "name": "The Plot",
    "createdAt": "2026-01-01T00:00:00Z", "updatedAt": "2026-01-01T00:00:00Z",
    "boards": [{"id": "board-plot", "name": "The plot",
                "nodes": [{"id": "n-letter", "kind": "note", "x": 0, "y": 0, "text": "The letter"},
                          {"id": "n-duel", "kind": "note", "x": 300, "y": 0, "text": "The duel"}]}]})";
  fs::copy_file(fixture, book / "world.json");
  ASSERT_TRUE(open_world(book, "Plot Book"));
  keys("alt+7");
  ASSERT_TRUE(wait_page("boardCards", "2"));
  const Box board = box("boardStage");

  // Draw on (D), then a drag along the empty foot of the board.
  click(board.x(0.5), board.y(0.9));
  keys("d");
  ASSERT_TRUE(wait_page("boardTool", "draw"));
  std::string drag = environment() + "xdotool mousemove --sync " + std::to_string(board.x(0.15)) + " " +
                     std::to_string(board.y(0.85)) + " mousedown 1";
  for (int i = 1; i <= 8; ++i)
    drag += " mousemove --sync " + std::to_string(board.x(0.15 + 0.08 * i)) + " " +
            std::to_string(board.y(0.85 - 0.01 * (i % 3)));
  run(drag + " mouseup 1");
  ASSERT_TRUE(wait_page("boardStrokes", "1"));
  keys("d");
  ASSERT_TRUE(wait_page("boardTool", "move"));

  // Both cards ticked, the group named and made, all from the keyboard.
  ASSERT_TRUE(focus_on("group-card-0"));
  keys("space");
  ASSERT_TRUE(focus_on("group-card-1"));
  keys("space");
  ASSERT_TRUE(focus_on("group-name"));
  type("Act one");
  ASSERT_TRUE(focus_on("group-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("boardGroups", "1"));
  world_shot("board-line-and-group.png");

  keys("ctrl+s");
  constexpr const char* kCompareBoard = R"PY(
import json, math, sys
before = json.load(open(sys.argv[1]))
after = json.load(open(sys.argv[2]))
faults = []
b = after["boards"][0]
strokes, groups = b.pop("strokes", []), b.pop("groups", [])
if len(strokes) != 1: faults.append("strokes: %r" % strokes)
for s in strokes:
    if sorted(s) != ["color", "id", "name", "points", "width"] or s["color"] != "#3a6ea5" or not 0.5 <= s["width"] <= 64:
        faults.append("stroke: %r" % s)
    if not 2 <= len(s["points"]) <= 4096 or any(len(p) != 2 or not all(math.isfinite(v) for v in p) for p in s["points"]):
        faults.append("stroke points: %r" % s["points"])
if len(groups) != 1: faults.append("groups: %r" % groups)
for g in groups:
    if (g["name"], sorted(g["nodeIds"]), g.get("groupIds", []), g.get("collapsed", False)) != ("Act one", ["n-duel", "n-letter"], [], False):
        faults.append("group: %r" % g)
after.pop("updatedAt", None); before.pop("updatedAt", None)
if after != before: faults.append("something else changed: %s" % json.dumps(after, sort_keys=True))
print("; ".join(faults))
)PY";
  EXPECT_EQ(compare_saved(kCompareBoard, fixture, book / "world.json"), "") << slurp(book / "world.json");
  // The back end reads the board back whole, its checks passed.
  const std::string lookup = invoke("world_for_book", "{\"projectPath\":\"" + book.string() + "\"}");
  EXPECT_NE(lookup.find("Act one"), std::string::npos) << lookup;
  stop();
}

// A new book's new World: a board made from the keyboard, zoomed in and panned by the keys. The
// view is saved with the board, and the board opens there again after the window is started anew;
// opening it without moving it changes nothing in the file.
TEST_F(WorldMaps, ABoardOpensAtTheViewTheAuthorLeftIt) {
  const fs::path book = new_book("View Book");
  ASSERT_TRUE(open_with_new_world(book, "View Book"));
  ASSERT_TRUE(new_board("The plot"));
  ASSERT_TRUE(wait_page_has("boardStage"));
  ASSERT_TRUE(wait_focus("DIV#board-stage"));
  ASSERT_TRUE(wait_page_has("boardView"));
  const std::string opened = page_value("boardView");
  keys("plus plus Left Left Up");
  const std::string left = wait_page_change("boardView", opened, 10s);
  for (int i = 0; i < 50 && page_value("boardView") != left; ++i) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(500ms);
  const std::string view = page_value("boardView");
  ASSERT_NE(view, opened);
  keys("ctrl+s");
  // The saved board keeps that view, in the page's own rounding ("x,y,zoom").
  constexpr const char* kSavedView = R"PY(
import json, math, sys
w = json.load(open(sys.argv[1]))
b = w.get("boards", [{}])[0]
if "pan" in b and "zoom" in b:
    k = math.floor(b["zoom"] * 1000 + 0.5) / 1000
    print("%d,%d,%s" % (math.floor(b["pan"][0] + 0.5), math.floor(b["pan"][1] + 0.5), ("%.3f" % k).rstrip("0").rstrip(".")), end="")
)PY";
  std::ofstream(dir_ / "saved_view.py") << kSavedView;
  const auto saved_view = [&] {
    return run("python3 " + quoted((dir_ / "saved_view.py").string()) + " " +
               quoted((book / "world.json").string()));
  };
  for (int i = 0; i < 300 && saved_view() != view; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(saved_view(), view) << slurp(book / "world.json");
  world_shot("board-kept-view.png");
  stop();

  // Started again on the book: the board opens where it was left, and the file stays as it was.
  const std::string before = slurp(book / "world.json");
  open(book, "View Book");
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  keys("alt+7");
  ASSERT_TRUE(wait_page("worldSection", "Boards"));
  ASSERT_TRUE(wait_page("boardView", view));
  world_shot("board-reopened-view.png");
  keys("ctrl+s");
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(slurp(book / "world.json"), before);
  stop();
}

// A new book's new World: a board of one card kept as a moment on day 12 of the calendar, the
// moment chosen and given a card of its own, all by keys. The saved board keeps its one card and
// the moment both, and the back end reads the World back with its room checks passed.
TEST_F(WorldMaps, AMomentIsKeptFromTheBoardAndChangedApartFromIt) {
  const fs::path book = new_book("Moment Book");
  ASSERT_TRUE(open_with_new_world(book, "Moment Book"));
  ASSERT_TRUE(new_board("The plot"));
  ASSERT_TRUE(wait_focus("DIV#board-stage"));
  keys("n");
  ASSERT_TRUE(wait_page("boardCards", "1"));
  ASSERT_TRUE(wait_focus("TEXTAREA#card-text"));
  type("The letter");
  ASSERT_TRUE(focus_on("moment-name"));
  type("Before the storm");
  keys("Tab");
  ASSERT_TRUE(wait_focus("SELECT#moment-when"));
  keys("Tab");
  ASSERT_TRUE(wait_focus("INPUT#moment-day"));
  keys("ctrl+a");
  type("12");
  keys("Tab");
  ASSERT_TRUE(wait_focus("BUTTON#moment-keep"));
  keys("Return");
  ASSERT_TRUE(wait_page("boardMoments", "1"));

  // The moment chosen by its first letter, then a card added to it.
  ASSERT_TRUE(focus_on("board-moment", "shift+Tab"));
  keys("b");
  ASSERT_TRUE(wait_page("boardMoment", "Before the storm"));
  ASSERT_TRUE(focus_on("board-stage"));
  keys("n");
  ASSERT_TRUE(wait_page("boardCards", "2"));
  ASSERT_TRUE(wait_focus("TEXTAREA#card-text"));
  type("The storm");
  keys("Tab");
  // Moved down off the first card by Alt+arrows, in the moment only.
  ASSERT_TRUE(focus_on("board-stage"));
  keys("alt+Down alt+Down alt+Down alt+Down alt+Down");
  world_shot("board-moment-changed.png");
  keys("ctrl+s");

  constexpr const char* kSavedMoment = R"PY(
import json, sys
w = json.load(open(sys.argv[2]))
faults = []
b = (w.get("boards") or [{}])[0]
if [n.get("text") for n in b.get("nodes", [])] != ["The letter"]: faults.append("board cards: %r" % b.get("nodes"))
moments = b.get("experience", {}).get("moments", [])
if len(moments) != 1: faults.append("moments: %r" % moments)
for m in moments:
    if m["name"] != "Before the storm" or m["basis"] != {"kind": "day", "day": 12}: faults.append("moment: %r" % m)
    if sorted(n.get("text", "") for n in m["nodes"]) != ["The letter", "The storm"]: faults.append("moment cards: %r" % m["nodes"])
    ys = {n.get("text"): n.get("y") for n in m["nodes"]}
    if ys.get("The storm", 0) - ys.get("The letter", 0) <= 72: faults.append("the moment's card not moved: %r" % m["nodes"])
    if b["nodes"][0].get("y") != ys.get("The letter"): faults.append("the board's card moved: %r" % b["nodes"])
print("; ".join(faults))
)PY";
  EXPECT_EQ(compare_saved(kSavedMoment, book / "world.json", book / "world.json"), "")
      << slurp(book / "world.json");
  const std::string lookup = invoke("world_for_book", "{\"projectPath\":\"" + book.string() + "\"}");
  EXPECT_NE(lookup.find("Before the storm"), std::string::npos) << lookup;
  stop();
}

// A studio map with floors and story views: its bar keeps "Whole map" on its one row at
// 1280×800, the floors and the story views chosen beside the map.
TEST_F(WorldMaps, AStudioMapWithFloorsAndStoryViewsKeepsWholeMapOnTheBarsOneRow) {
  const fs::path book = new_book("Keep Book");
  fs::copy_file(kKeepWorld, book / "world.json");
  ASSERT_TRUE(open_world(book, "Keep Book"));
  keys("alt+6");
  ASSERT_TRUE(wait_page("mapOpen", "drawn"));
  ASSERT_EQ(page_value("extent"), "1280x800 in 1280x800");
  const auto top_of = [&](const std::string& found) {
    return ask_page("String(Math.round(" + found + ".getBoundingClientRect().top))");
  };
  const std::string first = top_of("document.querySelector('.drawn-toolbar button')");
  const std::string whole = top_of(
      "[...document.querySelectorAll('.drawn-toolbar button')].find((b) => b.textContent === 'Whole map')");
  EXPECT_EQ(whole, first) << "the bar wraps";
  // The floors and the story views are still there to choose.
  ASSERT_TRUE(focus_on("studio-floor-1"));
  keys("Return");
  ASSERT_TRUE(wait_page("studioFeatures", "1"));
  EXPECT_EQ(top_of("[...document.querySelectorAll('.drawn-toolbar button')].find((b) => b.textContent === "
                   "'Whole map')"),
            first);
  EXPECT_EQ(ask_page("String(document.querySelectorAll('#studio-plate option').length)"), "2");
  world_shot("studio-bar-one-row.png");
}
