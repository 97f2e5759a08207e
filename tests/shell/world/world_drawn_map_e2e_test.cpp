// A drawn map made in the real window from an empty home, by the mouse and keys: a sheet of a size
// the World accepts (one it would refuse is told in words), a stamp, a coast and a label put where
// they are clicked, a stamp taken back by Ctrl+Z; saved, the window closed and opened again on the
// same marks in the same places; then the sheet saved as a picture where the author chose, and
// kept among the World's pictures as the map's flattened picture. A studio map made from its
// recipe beside a sheet, a settlement added where it is clicked and named, a style of its own
// chosen; saved and read back by the World's own checks.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kDrawnShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-drawn";

// What the saved World holds of its one drawn map, in words; "" when it is the sheet drawn here.
constexpr const char* kSavedSheet = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
faults = []
maps = w.get("drawnMaps", [])
if len(maps) != 1: faults.append("drawn maps: %r" % maps)
d = maps[0] if maps else {}
if (d.get("name"), d.get("widthIn"), d.get("heightIn")) != ("The Ashen Coast", 11, 8.5): faults.append("sheet: %r" % d)
st, lb, ln = d.get("stamps", []), d.get("labels", []), d.get("strokes", [])
if [s.get("style") for s in st] != ["castle"]: faults.append("stamps: %r" % st)
if [l.get("text") for l in lb] != ["Bay of Ash"]: faults.append("labels: %r" % lb)
if [(s.get("kind"), len(s.get("points", []))) for s in ln] != [("coast", 3)]: faults.append("lines: %r" % ln)
for x, y in [(m["x"], m["y"]) for m in st + lb] + [tuple(p) for s in ln for p in s["points"]]:
    if not (0 < x < 11 and 0 < y < 8.5): faults.append("a mark off the sheet: %r, %r" % (x, y))
print("; ".join(faults), end="")
)PY";

// The colour of the picture (argv 2) where the World's (argv 1) castle stands, at 150 pixels an
// inch, as "r,g,b" (ImageMagick reads it).
constexpr const char* kCastlePixel = R"PY(
import json, subprocess, sys
stamp = json.load(open(sys.argv[1]))["drawnMaps"][0]["stamps"][0]
x, y = round(stamp["x"] * 150), round(stamp["y"] * 150)
out = subprocess.run(["convert", sys.argv[2], "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                     capture_output=True, text=True).stdout
rgb = out.split("(")[1].split(")")[0].split(",")[:3]
print(",".join(str(round(float(v))) for v in rgb), end="")
)PY";

// What the saved World holds of its studio map, in words; "" when it is the one made here: the
// recipe's seed, the made features and one settlement more, named, within the map, and the style.
constexpr const char* kSavedStudio = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
made = int(sys.argv[2])
faults = []
st = w["drawnMaps"][0].get("studio") or {}
if (st.get("version"), st.get("generatorVersion"), st.get("kind"), st.get("theme")) != (1, 1, "realm", "vellum"): faults.append("map: %r" % {k: st.get(k) for k in ("version", "generatorVersion", "kind", "theme")})
if st.get("recipe", {}).get("seed") != "vale": faults.append("recipe: %r" % st.get("recipe"))
fs = st.get("features", [])
if len(fs) != made + 1: faults.append("%d features, not %d" % (len(fs), made + 1))
town = [f for f in fs if f.get("name") == "Thornby"]
if len(town) != 1 or town[0]["kind"] != "settlement" or town[0]["geometry"]["type"] != "point": faults.append("Thornby: %r" % town)
else:
    x, y = town[0]["geometry"]["point"]
    if not (0 <= x <= st["width"] and 0 <= y <= st["height"]): faults.append("Thornby off the map: %r" % town)
style = st.get("customStyle") or {}
if style.get("name") != "Ember" or sorted(style.get("colors", {})) != sorted(["paper", "land", "ink", "muted", "water", "waterLine", "forest", "roof", "accent"]):
    faults.append("style: %r" % style)
print("; ".join(faults), end="")
)PY";

// A house of two floors, one room on each, put into the World file (argv 1); or, with argv 2,
// the floor of each settlement it holds, as "name floor" lines.
constexpr const char* kTwoFloors = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
if len(sys.argv) > 2:
    fs = w["drawnMaps"][0]["studio"]["features"]
    print(" ".join("%s %s" % (f.get("name"), f.get("floor")) for f in fs if f["kind"] == "settlement"), end="")
    sys.exit()
room = lambda i, pts, floor: {"id": i, "kind": "room", "geometry": {"type": "polygon", "points": pts}, "floor": floor}
w["drawnMaps"] = [{"id": "house", "name": "The House", "widthIn": 11, "heightIn": 8.5, "studio": {
    "version": 1, "generatorVersion": 1, "kind": "dwelling", "theme": "blueprint", "width": 1000, "height": 700,
    "recipe": {"seed": "house", "size": "small", "water": "inland", "density": 0.5},
    "features": [room("r1", [[100, 100], [900, 100], [900, 600]], 0), room("r2", [[100, 100], [900, 600], [100, 600]], 1)],
    "floors": ["Ground", "Upper"], "activeFloor": 0}}]
json.dump(w, open(sys.argv[1], "w"))
)PY";

class DrawnMap : public WritingRoom {
 protected:
  void click(int x, int y, const std::string& how = "click 1") {
    run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " " +
        how);
  }
  // Whether the box's middle lies within three pixels of (x, y).
  static bool near(const Box& b, int x, int y) {
    return std::abs((b.left + b.right) / 2 - x) <= 3 && std::abs((b.top + b.bottom) / 2 - y) <= 3;
  }
  static std::string words(const Box& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
  }
  std::string python(const char* script, const std::string& name, const std::string& args) {
    std::ofstream(dir_ / name) << script;
    return run("python3 " + quoted((dir_ / name).string()) + " " + args);
  }
  std::string said() { return ask_page("document.querySelector('.map-picker .status')?.textContent ?? ''"); }
  // A click on the middle of the control ID (for the controls the keys reach only by a long way).
  void click_on(const std::string& id) {
    const std::string at =
        ask_page("(() => { const r = document.getElementById('" + id +
                 "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' ' + "
                 "Math.round(r.top + r.height / 2); })()");
    run(environment() + "xdotool mousemove --sync " + at + " click 1");
  }
  // From an empty home: a book, its World, a drawn map "The Vale" and a studio map made from the
  // recipe with the seed "vale"; answers the book and how many features the map was made with.
  // `entries` are made first, each a character; a `chapter` written in the book before.
  std::pair<fs::path, int> make_studio_map(const std::vector<std::string>& entries = {},
                                           const std::string& chapter = "") {
    const fs::path book = new_book("Map Book");
    open(book, "Map Book");
    if (!chapter.empty()) {
      keys("ctrl+shift+n F6");
      type(chapter);
      save_and_wait(book / "book.json");
    }
    EXPECT_TRUE(create_the_world(""));
    for (std::size_t i = 0; i < entries.size(); ++i)
      add_entry(entries[i], "character", static_cast<int>(i) + 1);
    return {book, studio_map_here()};
  }
  // In the open World: the drawn map "The Vale" and its studio map of the seed "vale", made by
  // keys; answers how many features it was made with.
  int studio_map_here() {
    keys("alt+6");
    EXPECT_TRUE(wait_page("worldSection", "Maps"));
    EXPECT_TRUE(focus_on("new-map-name"));
    type("The Vale");
    EXPECT_TRUE(focus_on("new-drawn-map", "Tab", 10));
    keys("Return");
    EXPECT_TRUE(wait_page("drawnFitted", "yes"));
    EXPECT_TRUE(focus_on("studio-seed", "Tab", 60));
    keys("ctrl+a");
    type("vale");
    EXPECT_TRUE(focus_on("studio-make", "Tab", 10));
    keys("Return");
    EXPECT_TRUE(wait_page_has("studioFeatures"));
    EXPECT_TRUE(wait_focus("DIV#drawn-stage"));
    return std::atoi(page_value("studioFeatures").c_str());
  }
  // Whether the map's status line comes to say `text`.
  bool wait_status(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (ask_page("document.querySelector('.atlas > .status')?.textContent ?? ''") == text) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // From an empty home: a book, its World and an empty drawn map of 11 × 8.5 inches, shown.
  fs::path make_sheet(const std::string& name) {
    const fs::path book = new_book("Map Book");
    EXPECT_TRUE(open_with_new_world(book, "Map Book"));
    keys("alt+6");
    EXPECT_TRUE(wait_page("worldSection", "Maps"));
    EXPECT_TRUE(focus_on("new-map-name"));
    type(name);
    EXPECT_TRUE(focus_on("new-drawn-map", "Tab", 10));
    keys("Return");
    EXPECT_TRUE(wait_page("drawnFitted", "yes"));
    EXPECT_TRUE(wait_focus("DIV#drawn-stage"));
    return book;
  }
  // A drag by the mouse through the points, pressed at the first and let go at the last.
  void drag(const std::vector<std::pair<int, int>>& points) {
    std::string how = environment() + "xdotool";
    for (std::size_t i = 0; i < points.size(); ++i) {
      how += " mousemove --sync " + std::to_string(points[i].first) + " " + std::to_string(points[i].second);
      // At a hand's pace: the page takes one pointer move a frame.
      how += i == 0 ? " mousedown 1" : " sleep 0.03";
    }
    run(how + " mouseup 1");
  }
  // Whether the map's bar keeps to one row: every control's top above every control's bottom.
  std::string bar_rows() {
    return ask_page(
        "(() => { const r = [...document.querySelector('.drawn-toolbar').children].map((c) => "
        "c.getBoundingClientRect()).filter((b) => b.height > 0); return Math.max(...r.map((b) => b.top)) < "
        "Math.min(...r.map((b) => b.bottom)) ? '1' : 'more'; })()");
  }
  // The map's status line, told when a step was not taken.
  std::string status_line() {
    return ask_page("document.querySelector('.atlas > .status')?.textContent ?? ''");
  }
  // Waits until the World file no longer holds that text (a save the window made).
  bool wait_world_without(const fs::path& world, const std::string& text) {
    const auto holds = [&] { return slurp(world).find(text) != std::string::npos; };
    for (int i = 0; i < 600 && holds(); ++i) std::this_thread::sleep_for(100ms);
    return !holds();
  }
  // Saves the sheet as the picture `out` by its button and the save dialog.
  void save_picture(const fs::path& out) {
    fs::create_directories(out.parent_path());
    ASSERT_TRUE(focus_on("drawn-save-picture", "Tab", 120));
    keys("Return");
    save_in_dialog("Save the map as a picture", out);
    ASSERT_TRUE(wait_page("drawnPicture", out.string()));
  }
  void open_maps(const fs::path& book) {
    ASSERT_TRUE(open_world(book, "Map Book"));
    keys("alt+6");
    ASSERT_TRUE(wait_page("worldSection", "Maps"));
  }
};

}  // namespace

TEST_F(DrawnMap, MarksLandWhereClickedAreUndoneSavedReopenedAndTheSheetIsSavedAsAPicture) {
  const fs::path book = new_book("Map Book");
  ASSERT_TRUE(open_with_new_world(book, "Map Book"));
  keys("alt+6");
  ASSERT_TRUE(wait_page("worldSection", "Maps"));

  // A sheet of no width is told in words and not made; the usual size is.
  ASSERT_TRUE(focus_on("new-map-name"));
  type("The Ashen Coast");
  ASSERT_TRUE(focus_on("new-map-width", "Tab", 10));
  keys("ctrl+a");
  keys("BackSpace");
  ASSERT_TRUE(focus_on("new-drawn-map", "Tab", 10));
  keys("Return");
  EXPECT_EQ(said(), "Give the new map a width in inches, above 0.");
  EXPECT_EQ(page_value("drawnFitted"), "");
  ASSERT_TRUE(focus_on("new-map-width", "shift+Tab", 10));
  keys("ctrl+a");
  type("11");
  ASSERT_TRUE(focus_on("new-drawn-map", "Tab", 10));
  keys("Return");
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  const Box sheet = box("drawnStage");
  ASSERT_GT(sheet.right - sheet.left, 400) << page_value("drawnStage");
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));

  // A castle where it is clicked.
  keys("s");
  ASSERT_TRUE(wait_page("drawnTool", "stamp"));
  const int cx = sheet.x(0.3), cy = sheet.y(0.45);
  click(cx, cy);
  ASSERT_TRUE(wait_page("sheetStamps", "Castle"));
  EXPECT_TRUE(near(box("drawnStampLast"), cx, cy))
      << "clicked at " << cx << "," << cy << ", drawn at " << page_value("drawnStampLast");

  // A coast of three points, each drawn where it is clicked, the sheet never moving.
  keys("d");
  ASSERT_TRUE(wait_page("drawnTool", "line"));
  const int xs[] = {sheet.x(0.2), sheet.x(0.4), sheet.x(0.6)},
            ys[] = {sheet.y(0.7), sheet.y(0.8), sheet.y(0.65)};
  std::string last;
  for (int i = 0; i < 3; ++i) {
    click(xs[i], ys[i]);
    last = wait_page_change("drawnDraftLast", last);
    EXPECT_TRUE(near(box("drawnDraftLast"), xs[i], ys[i]))
        << "point " << i + 1 << " clicked at " << xs[i] << "," << ys[i] << " is drawn at " << last;
    EXPECT_EQ(words(box("drawnStage")), words(sheet)) << "the sheet moved after point " << i + 1;
  }
  keys("f");
  ASSERT_TRUE(wait_page("sheetLines", "Coast"));

  // A label placed by a click and written at once; Return gives the keys back to the sheet.
  keys("l");
  ASSERT_TRUE(wait_page("drawnTool", "label"));
  click(sheet.x(0.6), sheet.y(0.3));
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  type("Bay of Ash");
  keys("Return");
  ASSERT_TRUE(wait_page("sheetLabels", "Bay of Ash"));
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));

  // A second castle, taken back.
  keys("s");
  click(sheet.x(0.8), sheet.y(0.8));
  ASSERT_TRUE(wait_page("sheetStamps", "Castle, Castle"));
  keys("ctrl+z");
  ASSERT_TRUE(wait_page("sheetStamps", "Castle"));
  EXPECT_EQ(page_value("sheetLabels"), "Bay of Ash");
  keys("v");
  shot_into(kDrawnShots, "world-drawn-map.png");

  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "Bay of Ash"));
  EXPECT_EQ(python(kSavedSheet, "sheet.py", quoted(world.string())), "") << slurp(world);

  // Opened again from the file: the same marks, the castle where it was clicked.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_EQ(words(box("drawnStage")), words(sheet));
  EXPECT_EQ(page_value("sheetStamps"), "Castle");
  EXPECT_EQ(page_value("sheetLines"), "Coast");
  EXPECT_EQ(page_value("sheetLabels"), "Bay of Ash");
  // The new page may still be fitting the sheet to its stage when it is first asked.
  bool in_place = false;
  for (int i = 0; i < 100 && !(in_place = near(box("drawnStampLast"), cx, cy)); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(in_place) << "clicked at " << cx << "," << cy << ", drawn at " << page_value("drawnStampLast");

  // Saved as a picture, the name typed whole with its extension: one PNG there, 150 pixels an
  // inch, the castle's brown where the castle stands; and the same picture kept in the World.
  // A picture of the sheet's name is already kept (an atlas map's): it stays as it was.
  const fs::path out = dir_ / "pictures";
  fs::create_directories(out);
  const fs::path atlas_picture = book / "world" / "The Ashen Coast.png";
  fs::create_directories(atlas_picture.parent_path());
  run("convert -size 64x48 xc:'#3366aa' " + quoted(atlas_picture.string()));
  const std::string atlas_bytes = slurp(atlas_picture);
  ASSERT_FALSE(atlas_bytes.empty());
  ASSERT_TRUE(focus_on("drawn-save-picture", "Tab", 120));
  keys("Return");
  save_in_dialog("Save the map as a picture", out / "Ashen Coast.png");
  ASSERT_TRUE(wait_page_has("drawnPicture"));
  EXPECT_EQ(page_value("drawnPicture"), (out / "Ashen Coast.png").string());
  EXPECT_FALSE(fs::exists(out / "Ashen Coast.png.png"));
  EXPECT_EQ(run("identify -format '%m %w %h' " + quoted((out / "Ashen Coast.png").string())),
            "PNG 1650 1275");
  ASSERT_TRUE(wait_world(world, "\"flattened\""));
  const std::string saved = slurp(world);
  const std::size_t at = saved.find("\"image\": \"The Ashen Coast (map ");
  ASSERT_NE(at, std::string::npos) << saved;
  const std::string image = saved.substr(at + 10, saved.find('"', at + 10) - at - 10);
  EXPECT_NE(saved.find("\"widthPx\": 1650"), std::string::npos) << saved;
  EXPECT_EQ(slurp(book / "world" / image), slurp(out / "Ashen Coast.png"));
  EXPECT_EQ(slurp(atlas_picture), atlas_bytes);
  fs::create_directories(kDrawnShots);
  fs::copy_file(out / "Ashen Coast.png", kDrawnShots / "world-drawn-map-as-a-picture.png",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(python(kCastlePixel, "pixel.py",
                   quoted(world.string()) + " " + quoted((out / "Ashen Coast.png").string())),
            "122,92,58");
  shot_into(kDrawnShots, "world-drawn-map-picture.png");
}

TEST_F(DrawnMap, APosterSheetIsMadeAndSavedButOffersNoStudioMapThatWouldStopTheWorldSaving) {
  const fs::path book = new_book("Map Book");
  ASSERT_TRUE(open_with_new_world(book, "Map Book"));
  keys("alt+6");
  ASSERT_TRUE(wait_page("worldSection", "Maps"));
  ASSERT_TRUE(focus_on("new-map-name"));
  type("The Poster");
  ASSERT_TRUE(focus_on("new-map-width", "Tab", 10));
  keys("ctrl+a");
  type("24");
  ASSERT_TRUE(focus_on("new-map-height", "Tab", 10));
  keys("ctrl+a");
  type("36");
  ASSERT_TRUE(focus_on("new-drawn-map", "Tab", 10));
  keys("Return");
  ASSERT_TRUE(wait_page("drawnFitted", "yes")) << said();
  EXPECT_EQ(ask_page("document.getElementById('studio-recipe-refused')?.textContent ?? ''"),
            "A studio map needs a sheet between 1 and 20 inches wide; this one is 24 inches wide.");
  EXPECT_EQ(ask_page("String(!!document.querySelector('#studio-make, #drawn-problem'))"), "false");

  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "The Poster"));
  EXPECT_EQ(slurp(world).find("\"studio\""), std::string::npos) << slurp(world);
}

TEST_F(DrawnMap, UndoingAStudioMapStraightAfterMakingItLeavesTheSheetWorking) {
  const auto [book, made] = make_studio_map();
  ASSERT_GT(made, 5);
  keys("ctrl+z");
  ASSERT_TRUE(wait_status("Undone."));
  EXPECT_EQ(ask_page("String(!!document.getElementById('studio-seed'))"), "true");

  // The sheet takes marks again, and the World saves without the studio map.
  const Box stage = box("drawnStage");
  keys("s");
  click(stage.x(0.5), stage.y(0.5));
  ASSERT_TRUE(wait_page("sheetStamps", "Castle"));
  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "castle"));
  EXPECT_EQ(slurp(world).find("\"studio\""), std::string::npos) << slurp(world);
}

TEST_F(DrawnMap, AFeatureAddedOnTheFloorShownStaysOnThatFloor) {
  const fs::path book = new_book("Map Book");
  ASSERT_TRUE(open_with_new_world(book, "Map Book"));
  stop();
  const fs::path world = book / "world.json";
  ASSERT_EQ(python(kTwoFloors, "floors.py", quoted(world.string())), "");
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  click_on("studio-floor-1");
  ASSERT_TRUE(wait_page("studioFeatures", "1"));
  ASSERT_TRUE(focus_on("drawn-stage", "Tab", 60));
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature"));
  const Box stage = box("drawnStage");
  click(stage.x(0.5), stage.y(0.5));
  ASSERT_TRUE(wait_page("studioFeatures", "2"));
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  type("Loft");
  keys("Return");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "Loft"));
  EXPECT_EQ(python(kTwoFloors, "floors.py", quoted(world.string()) + " floors"), "Loft 1");
}

// What the saved World holds of the studio map's floors, in words; "" when it is the house made
// here: the map's own features on "Ground floor", a wall named "North wall" and a door on it on
// "Attic", and (with argv 3 "stairs") one pair of stairs joining the two, each leading to the
// other's floor.
constexpr const char* kSavedFloors = R"PY(
import json, sys
st = json.load(open(sys.argv[1]))["drawnMaps"][0]["studio"]
made, stairs = int(sys.argv[2]), sys.argv[3] == "stairs"
faults = []
if st.get("floors") != ["Ground floor", "Attic"]: faults.append("floors: %r" % st.get("floors"))
fs = st.get("features", [])
on = lambda i: [f for f in fs if f.get("floor") == i]
if len(on(0)) != made + stairs or len(fs) != made + 2 + 2 * stairs: faults.append("%d features: %r" % (len(fs), [(f["kind"], f.get("floor")) for f in fs if f.get("floor") != 0]))
walls = [f for f in on(1) if f["kind"] == "wall"]
doors = [f for f in on(1) if f["kind"] == "door"]
if [w.get("name") for w in walls] != ["North wall"] or len(doors) != 1: faults.append("attic: %r" % on(1))
else:
    (ax, ay), (bx, by) = walls[0]["geometry"]["points"][:2]
    px, py = doors[0]["geometry"]["point"]
    t = max(0, min(1, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
    off = ((ax + t * (bx - ax) - px) ** 2 + (ay + t * (by - ay) - py) ** 2) ** 0.5
    if off > 0.2 or not 0 < t < 1: faults.append("the door is %.1f off its wall: %r" % (off, doors[0]))
pair = [f for f in fs if f["kind"] == "stairs"]
if stairs:
    if len(pair) != 2 or len({f.get("stairLinkId") for f in pair}) != 1 or sorted((f["floor"], f["targetFloor"]) for f in pair) != [(0, 1), (1, 0)]:
        faults.append("stairs: %r" % pair)
elif pair: faults.append("stairs left: %r" % pair)
print("; ".join(faults), end="")
)PY";

// The saved studio map's floor names, each as its number of characters.
constexpr const char* kFloorNames = R"PY(
import json, sys
print(" ".join(str(len(n)) for n in json.load(open(sys.argv[1]))["drawnMaps"][0]["studio"]["floors"]), end="")
)PY";

TEST_F(DrawnMap, FloorsAreAddedNamedChosenAndTakenAwayWithStairsAndADoorSavedReopenedAndUndone) {
  const auto [book, made] = make_studio_map();
  ASSERT_GT(made, 5);
  const fs::path world = book / "world.json";
  const auto studio = quoted(world.string()) + " " + std::to_string(made);

  // A floor added above the map, which becomes its ground floor, and named again.
  ASSERT_TRUE(focus_on("studio-floor-new", "Tab", 60));
  type("Loft");
  keys("Return");
  ASSERT_TRUE(wait_page("studioFloors", "Ground floor | Loft"));
  EXPECT_EQ(page_value("studioFloor"), "1");
  EXPECT_EQ(page_value("studioFeatures"), "0");
  ASSERT_TRUE(focus_on("studio-floor-name", "shift+Tab", 10));
  keys("ctrl+a");
  type("Attic");
  keys("Return");
  ASSERT_TRUE(wait_page("studioFloors", "Ground floor | Attic"));

  // On the attic: a wall by two clicks, a door clicked just beside it, and stairs down.
  const auto kind = [&](int downs) {
    ASSERT_TRUE(focus_on("studio-feature-kind", "shift+Tab", 90));
    for (int i = 0; i < downs; ++i) keys("Down");
    ASSERT_TRUE(focus_on("drawn-stage", "Tab", 10));
  };
  ASSERT_TRUE(focus_on("drawn-stage", "shift+Tab", 10));
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature"));
  kind(5);
  ASSERT_EQ(ask_page("document.getElementById('studio-feature-kind').value"), "wall");
  const Box stage = box("drawnStage");
  click(stage.x(0.3), stage.y(0.3));
  click(stage.x(0.7), stage.y(0.3));
  click_on("drawn-finish");
  ASSERT_TRUE(wait_page("studioFeatures", "1")) << status_line();
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  type("North wall");
  keys("Return");
  kind(1);
  click(stage.x(0.5), stage.y(0.3) + 6);
  ASSERT_TRUE(wait_page("studioFeatures", "2")) << page_value("studioNames");
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  keys("Return");
  kind(1);
  click(stage.x(0.5), stage.y(0.6));
  ASSERT_TRUE(wait_page("studioFeatures", "3"));
  EXPECT_TRUE(wait_status(
      "Stairs from Attic to Ground floor, standing on both. Name them on the right, or press Enter."));
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  keys("Return");
  EXPECT_EQ(bar_rows(), "1");
  shot_into(kDrawnShots, "world-studio-floors.png");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "stairLinkId"));
  EXPECT_EQ(python(kSavedFloors, "floors.py", studio + " stairs"), "") << slurp(world);

  // The stairs stand on the ground floor too; taken back, they leave both.
  click_on("studio-floor-0");
  ASSERT_TRUE(wait_page("studioFeatures", std::to_string(made + 1)));
  ASSERT_TRUE(focus_on("drawn-stage", "shift+Tab", 10));
  keys("ctrl+z");
  ASSERT_TRUE(wait_page("studioFeatures", std::to_string(made)));
  keys("ctrl+s");
  ASSERT_TRUE(wait_world_without(world, "stairLinkId"));
  EXPECT_EQ(python(kSavedFloors, "floors.py", studio + " none"), "") << slurp(world);

  // The attic taken away with what stands on it, and brought back.
  click_on("studio-floor-1");
  ASSERT_TRUE(wait_page("studioFeatures", "2"));
  click_on("studio-floor-remove");
  ASSERT_TRUE(wait_page("studioFloors", "Ground floor"));
  EXPECT_TRUE(wait_status("“Attic” is taken away with 2 features. Ctrl+Z brings it back."));
  EXPECT_EQ(page_value("studioFeatures"), std::to_string(made));
  ASSERT_TRUE(focus_on("drawn-stage", "shift+Tab", 10));
  keys("ctrl+z");
  ASSERT_TRUE(wait_page("studioFloors", "Ground floor | Attic"));
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "Attic"));
  EXPECT_EQ(python(kSavedFloors, "floors.py", studio + " none"), "") << slurp(world);

  // Opened again, the World's checks take it, on the floor last shown.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(wait_page("studioFloors", "Ground floor | Attic"));
  EXPECT_EQ(page_value("studioFloor"), "1");
  EXPECT_EQ(page_value("studioFeatures"), "2");
  EXPECT_EQ(bar_rows(), "1");

  // The attic named 512 dragons, the World's cap, though a field counts each twice; one more, in
  // either field, is told in words and kept in the field, not cut off.
  bind_keys({0x1F409});
  std::string dragons;
  for (int i = 0; i < 512; ++i) dragons += "\U0001F409";
  const auto letters = [&](const std::string& id) {
    return ask_page("String([...document.getElementById('" + id + "').value].length)");
  };
  click_on("studio-floor-new");
  ASSERT_TRUE(wait_focus("INPUT#studio-floor-new"));
  type(dragons + "\U0001F409");
  EXPECT_TRUE(wait_status("A floor's name holds at most 512 letters."));
  EXPECT_EQ(letters("studio-floor-new"), "513");
  keys("Return");
  click_on("studio-floor-name");
  ASSERT_TRUE(wait_focus("INPUT#studio-floor-name"));
  type(dragons + "\U0001F409");
  EXPECT_EQ(letters("studio-floor-name"), "513");
  keys("BackSpace Return");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world_without(world, "Attic"));
  EXPECT_EQ(python(kFloorNames, "names.py", quoted(world.string())), "12 512");
}

TEST_F(DrawnMap, AStudioMapIsMadeFromItsRecipeGivenASettlementAndAStyleAndReadBackByTheWorld) {
  // Made from its recipe, the seed typed.
  const auto [book, made] = make_studio_map();
  ASSERT_GT(made, 5);

  // A settlement where it is clicked, over the land, named at once.
  const Box stage = box("drawnStage");
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature"));
  const int tx = stage.x(0.35), ty = stage.y(0.4);
  click(tx, ty);
  ASSERT_TRUE(wait_page("studioFeatures", std::to_string(made + 1)));
  EXPECT_TRUE(near(box("studioFeatureLast"), tx, ty))
      << "clicked at " << tx << "," << ty << ", drawn at " << page_value("studioFeatureLast");
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  type("Thornby");
  keys("Return");
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  EXPECT_NE(page_value("studioNames").find("Thornby"), std::string::npos) << page_value("studioNames");

  // A style of its own, named.
  ASSERT_TRUE(focus_on("studio-style-name", "Tab", 200));
  type("Ember");
  ASSERT_TRUE(focus_on("studio-style-use", "Tab", 40));
  keys("Return");
  ASSERT_TRUE(wait_page("studioStyle", "Ember"));
  shot_into(kDrawnShots, "world-studio-map.png");

  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "Ember"));
  EXPECT_EQ(python(kSavedStudio, "studio.py", quoted(world.string()) + " " + std::to_string(made)), "")
      << slurp(world);

  // Opened again: the World's checks took the studio map, with its settlement and its style.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(wait_page("studioStyle", "Ember"));
  EXPECT_EQ(page_value("studioFeatures"), std::to_string(made + 1));
  EXPECT_NE(page_value("studioNames").find("Thornby"), std::string::npos) << page_value("studioNames");
}

// What the saved World holds of the studio map's story, in words; "" when it is the scene staged
// here: one actor, two beats in time, the actor in two places within the map.
constexpr const char* kSavedStory = R"PY(
import json, sys
st = json.load(open(sys.argv[1]))["drawnMaps"][0]["studio"]
story = st.get("story") or {}
faults = []
scenes = story.get("scenes", [])
if story.get("version") != 1 or [s["name"] for s in scenes] != ["The ambush"]: faults.append("story: %r" % story)
else:
    s = scenes[0]
    if [a["name"] for a in s["actors"]] != ["Ada"]: faults.append("actors: %r" % s["actors"])
    if [(b["name"], b["seconds"]) for b in s["beats"]] != [("Arrive", 0), ("Flee", 30)]: faults.append("beats: %r" % s["beats"])
    places = [tuple(p["point"]) for b in s["beats"] for p in b["positions"] if p["actorId"] == s["actors"][0]["id"]]
    if len(places) != 2 or places[0] == places[1]: faults.append("places: %r" % places)
    for x, y in places:
        if not (0 <= x <= st["width"] and 0 <= y <= st["height"]): faults.append("off the map: %r" % ((x, y),))
print("; ".join(faults), end="")
)PY";

TEST_F(DrawnMap, AScenesBeatsAreStagedRefusedInTheChecksWordsSavedAndPlayed) {
  const auto [book, made] = make_studio_map();
  ASSERT_GT(made, 5);
  const Box stage = box("drawnStage");

  // A scene, its actor and its first beat, by keys.
  ASSERT_TRUE(focus_on("scene-name", "Tab", 300));
  type("The ambush");
  keys("Return");
  ASSERT_TRUE(wait_page("storyScene", "The ambush"));
  ASSERT_TRUE(focus_on("actor-name", "Tab", 20));
  type("Ada");
  keys("Return");
  ASSERT_TRUE(focus_on("beat-name", "Tab", 20));
  type("Arrive");
  keys("Return");
  ASSERT_TRUE(wait_page("storyBeat", "Arrive"));

  // Ada placed for it where the map is clicked.
  click_on("drawn-tool-actor");
  ASSERT_TRUE(wait_page("drawnTool", "actor"));
  const int ax = stage.x(0.3), ay = stage.y(0.5), bx = stage.x(0.55), by = stage.y(0.3);
  click(ax, ay);
  ASSERT_TRUE(wait_page_has("storyActor"));
  EXPECT_TRUE(near(box("storyActor"), ax, ay)) << page_value("storyActor");

  // A beat before the scene starts is refused in the checks' words and not kept.
  ASSERT_TRUE(focus_on("beat-seconds", "Tab", 40));
  keys("ctrl+a");
  keys("minus");
  type("5");
  ASSERT_TRUE(focus_on("beat-name", "shift+Tab", 5));
  type("Too soon");
  keys("Return");
  ASSERT_TRUE(
      wait_page("storySaid",
                "The map has invalid story beat settings or positions; the saved map has not been changed."));
  EXPECT_EQ(ask_page("String(document.querySelectorAll('[id^=beat-item-]').length)"), "1");

  // The second beat, thirty seconds in, and Ada somewhere else.
  ASSERT_TRUE(focus_on("beat-seconds", "Tab", 5));
  keys("ctrl+a");
  type("30");
  ASSERT_TRUE(focus_on("beat-name", "shift+Tab", 5));
  keys("ctrl+a");
  type("Flee");
  keys("Return");
  ASSERT_TRUE(wait_page("storyBeat", "Flee"));
  click(bx, by);
  ASSERT_TRUE(wait_page_change("storyActor", page_value("storyActor")) != "");
  EXPECT_TRUE(near(box("storyActor"), bx, by)) << page_value("storyActor");

  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "The ambush"));
  EXPECT_EQ(python(kSavedStory, "story.py", quoted(world.string())), "") << slurp(world);

  // Opened again and played: Ada at the first beat where she was put, then at the second.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(focus_on("scene-item-0", "Tab", 300));
  keys("Return");
  ASSERT_TRUE(wait_page("storyBeat", "Arrive"));
  bool at_first = false;
  for (int i = 0; i < 100 && !(at_first = near(box("storyActor"), ax, ay)); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(at_first) << page_value("storyActor");
  ASSERT_TRUE(focus_on("scene-play", "Tab", 40));
  keys("Return");
  ASSERT_TRUE(wait_page("storyBeat", "Flee"));
  ASSERT_TRUE(wait_page("storyPlaying", ""));
  EXPECT_TRUE(near(box("storyActor"), bx, by)) << page_value("storyActor");
  shot_into(kDrawnShots, "world-map-story.png");
}

// The World's lines (argv 1), in words ("" when they are an open coast drawn by hand and a closed
// one, each on the sheet); with argv 2 (the picture), also the colour of the picture at the
// island's middle, where the island's fill lies half over the paper.
constexpr const char* kSavedLines = R"PY(
import json, subprocess, sys
d = json.load(open(sys.argv[1]))["drawnMaps"][0]
ln = d.get("strokes", [])
faults = []
if [(s["kind"], s.get("closed", False)) for s in ln] != [("coast", False), ("coast", True)]: faults.append("lines: %r" % ln)
if any(len(s["points"]) < 5 for s in ln): faults.append("too few points kept: %r" % ln)
for x, y in [tuple(p) for s in ln for p in s["points"]]:
    if not (0 < x < 11 and 0 < y < 8.5): faults.append("a point off the sheet: %r, %r" % (x, y))
if len(sys.argv) > 2 and len(ln) == 2:
    pts = ln[1]["points"]
    x = round(sum(p[0] for p in pts) / len(pts) * 150); y = round(sum(p[1] for p in pts) / len(pts) * 150)
    out = subprocess.run(["convert", sys.argv[2], "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True).stdout
    rgb = [round(float(v)) for v in out.split("(")[1].split(")")[0].split(",")[:3]]
    want = [(a + b) / 2 for a, b in zip((246, 240, 225), (227, 215, 168))]
    if any(abs(a - b) > 3 for a, b in zip(rgb, want)): faults.append("the island's middle is %r, not %r" % (rgb, want))
print("; ".join(faults), end="")
)PY";

TEST_F(DrawnMap, ACoastDrawnByHandAndAnIslandClosedOnItsStartLieWhereDrawnAreFilledUndoneAndSaved) {
  const fs::path book = make_sheet("The Isles");
  EXPECT_EQ(bar_rows(), "1");
  const Box sheet = box("drawnStage");

  // A coast drawn by a drag lies along the drag.
  keys("h");
  ASSERT_TRUE(wait_page("drawnTool", "freehand"));
  std::vector<std::pair<int, int>> coast;
  for (int i = 0; i <= 10; ++i)
    coast.emplace_back(sheet.x(0.2 + 0.03 * i), sheet.y(0.3 + (i % 2 ? 0.03 : 0.0)));
  drag(coast);
  ASSERT_TRUE(wait_page("sheetLines", "Coast"));
  const Box drawn = box("drawnLineLast");
  EXPECT_TRUE(std::abs(drawn.left - coast.front().first) <= 3 &&
              std::abs(drawn.right - coast.back().first) <= 3 && std::abs(drawn.top - sheet.y(0.3)) <= 3 &&
              std::abs(drawn.bottom - sheet.y(0.33)) <= 3)
      << "dragged over " << coast.front().first << "," << sheet.y(0.3) << "," << coast.back().first << ","
      << sheet.y(0.33) << ", drawn over " << words(drawn);
  EXPECT_EQ(words(box("drawnStage")), words(sheet)) << "the sheet moved under the drag";

  // An island: a drag that comes back to where it began closes into an area.
  std::vector<std::pair<int, int>> island;
  for (int i = 0; i <= 16; ++i) {
    const double a = i * 3.14159265 / 8;
    island.emplace_back(sheet.x(0.65 + 0.1 * std::cos(a)), sheet.y(0.6 + 0.12 * std::sin(a)));
  }
  drag(island);
  ASSERT_TRUE(wait_page("sheetLines", "Coast, Coast (closed)"));

  // An area by clicks, closed by C, and taken back.
  keys("d");
  ASSERT_TRUE(wait_page("drawnTool", "line"));
  std::string last;
  for (const auto& [x, y] :
       {std::pair{sheet.x(0.2), sheet.y(0.6)}, {sheet.x(0.35), sheet.y(0.6)}, {sheet.x(0.3), sheet.y(0.8)}}) {
    click(x, y);
    last = wait_page_change("drawnDraftLast", last);
  }
  keys("c");
  ASSERT_TRUE(wait_page("sheetLines", "Coast, Coast (closed), Coast (closed)"));
  keys("ctrl+z");
  ASSERT_TRUE(wait_page("sheetLines", "Coast, Coast (closed)"));
  EXPECT_EQ(bar_rows(), "1");
  keys("v");
  shot_into(kDrawnShots, "world-drawn-map-freehand.png");

  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "\"closed\": true"));
  EXPECT_EQ(python(kSavedLines, "lines.py", quoted(world.string())), "") << slurp(world);

  // Opened again, the World's checks take the lines; flattened, the island is filled.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  EXPECT_EQ(page_value("sheetLines"), "Coast, Coast (closed)");
  const fs::path out = dir_ / "pictures" / "Isles.png";
  save_picture(out);
  EXPECT_EQ(python(kSavedLines, "lines.py", quoted(world.string()) + " " + quoted(out.string())), "");
}

// The saved World's lines (argv 1) as their counts of points, "closed" after an area's.
constexpr const char* kLinePoints = R"PY(
import json, sys
d = json.load(open(sys.argv[1]))["drawnMaps"][0]
print(" ".join("%d%s" % (len(s["points"]), " closed" if s.get("closed") else "") for s in d.get("strokes", [])), end="")
)PY";

TEST_F(DrawnMap, AQuickDragBackToItsStartKeepsAllThreeOfItsPoints) {
  const fs::path book = make_sheet("The Flick");
  const Box sheet = box("drawnStage");
  keys("h");
  ASSERT_TRUE(wait_page("drawnTool", "freehand"));
  // Out and back to a few pixels from where it went down: three points, too few for an area.
  drag({{sheet.x(0.3), sheet.y(0.5)}, {sheet.x(0.5), sheet.y(0.5)}, {sheet.x(0.3) + 5, sheet.y(0.5)}});
  ASSERT_TRUE(wait_page("sheetLines", "Coast"));
  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "\"strokes\""));
  EXPECT_EQ(python(kLinePoints, "points.py", quoted(world.string())), "3") << slurp(world);
}

// The World's stamps (argv 1) as "style rotation scale" words; with argv 2 (the picture), the
// colours of the picture about the first stamp, 18 pixels right, 27 up and 18 left of its middle:
// white, brown, brown for a stamp turned a quarter right (its notch pointing right) at twice its
// size (a circle of 36 pixels).
constexpr const char* kSavedStamps = R"PY(
import json, subprocess, sys
st = json.load(open(sys.argv[1]))["drawnMaps"][0].get("stamps", [])
words = ["%s %g %g" % (s["style"], s.get("rotation", 0), s.get("scale", 1)) for s in st]
if len(sys.argv) > 2:
    x, y = round(st[0]["x"] * 150), round(st[0]["y"] * 150)
    def at(dx, dy):
        out = subprocess.run(["convert", sys.argv[2], "-crop", "1x1+%d+%d" % (x + dx, y + dy), "-depth", "8", "txt:-"],
                             capture_output=True, text=True).stdout
        rgb = [round(float(v)) for v in out.split("(")[1].split(")")[0].split(",")[:3]]
        return "white" if min(rgb) > 240 else "brown" if rgb == [122, 92, 58] else "%r" % rgb
    words.append(" ".join(at(dx, dy) for dx, dy in [(18, 0), (0, -27), (-18, 0)]))
print(", ".join(words), end="")
)PY";

TEST_F(DrawnMap, AStampIsTurnedAndSizedWhenPlacedAndWhenChosenDrawnAndFlattenedSoAndUndone) {
  const fs::path book = make_sheet("The Keep");
  const Box sheet = box("drawnStage");
  keys("s");
  ASSERT_TRUE(wait_page("drawnTool", "stamp"));
  click(sheet.x(0.4), sheet.y(0.5));
  ASSERT_TRUE(wait_page("sheetStamps", "Castle"));
  const Box upright = box("drawnStampLast");

  // The stamp just placed is turned a quarter and doubled on the right, by the keys.
  ASSERT_TRUE(focus_on("stamp-rotation", "Tab", 60));
  keys("ctrl+a");
  type("90");
  keys("Return");
  ASSERT_TRUE(wait_status("Turned to 90°."));
  // The side is drawn again with the turn; Tab goes on from the field once it has the keys back.
  ASSERT_TRUE(wait_focus("INPUT#stamp-rotation"));
  ASSERT_TRUE(focus_on("stamp-scale", "Tab", 5));
  keys("ctrl+a");
  type("2");
  keys("Return");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_page_change("drawnStampLast", words(upright)) != "");
  const Box doubled = box("drawnStampLast");
  EXPECT_NEAR(doubled.right - doubled.left, 2 * (upright.right - upright.left), 3) << words(doubled);
  EXPECT_TRUE(near(doubled, sheet.x(0.4), sheet.y(0.5))) << words(doubled);

  // A size the World could not keep is told and not taken.
  keys("ctrl+a");
  keys("BackSpace");
  keys("Return");
  ASSERT_TRUE(wait_status("A stamp's size is a number from 0.25 to 4 times."));

  // The next stamp placed takes the same turn and size; ] turns it on; Ctrl+Z takes back both.
  ASSERT_TRUE(focus_on("drawn-stage", "Tab", 60));
  click(sheet.x(0.7), sheet.y(0.5));
  ASSERT_TRUE(wait_page("sheetStamps", "Castle, Castle"));
  keys("bracketright");
  ASSERT_TRUE(wait_status("Turned to 105°."));
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "105"));
  EXPECT_EQ(python(kSavedStamps, "stamps.py", quoted(world.string())), "castle 90 2, castle 105 2");
  keys("ctrl+z");
  keys("ctrl+z");
  ASSERT_TRUE(wait_page("sheetStamps", "Castle"));
  EXPECT_EQ(bar_rows(), "1");
  keys("v");
  shot_into(kDrawnShots, "world-drawn-map-stamps.png");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "\"rotation\": 90"));
  EXPECT_EQ(python(kSavedStamps, "stamps.py", quoted(world.string())), "castle 90 2");

  // Opened again, drawn so; flattened so.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  bool in_place = false;
  for (int i = 0; i < 100 && !(in_place = words(box("drawnStampLast")) == words(doubled)); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(in_place) << words(doubled) << " is now " << page_value("drawnStampLast");
  const fs::path out = dir_ / "pictures" / "Keep.png";
  save_picture(out);
  EXPECT_EQ(python(kSavedStamps, "stamps.py", quoted(world.string()) + " " + quoted(out.string())),
            "castle 90 2, white brown brown");
}

// The World's labels (argv 1) as "text size font" words; with argv 2 (the picture), the size of
// the ink of the first label there, "W×H" pixels (ImageMagick reads it).
constexpr const char* kSavedLabels = R"PY(
import json, subprocess, sys
lb = json.load(open(sys.argv[1]))["drawnMaps"][0].get("labels", [])
words = ["%s %g %s" % (l["text"], l.get("size", 0), l.get("font")) for l in lb]
if len(sys.argv) > 2:
    x, y = round(lb[0]["x"] * 150), round(lb[0]["y"] * 150)
    box = subprocess.run(["convert", sys.argv[2], "-crop", "900x200+%d+%d" % (x - 450, y - 150), "+repage",
                          "-colorspace", "gray", "-threshold", "50%", "-format", "%@", "info:"],
                         capture_output=True, text=True).stdout
    words.append(box.split("+")[0])
print(", ".join(words), end="")
)PY";

TEST_F(DrawnMap, ALabelsSizeAndFontAreChosenDrawnFlattenedSoAndUndone) {
  const fs::path book = make_sheet("The Mill");
  const Box sheet = box("drawnStage");
  keys("l");
  ASSERT_TRUE(wait_page("drawnTool", "label"));
  click(sheet.x(0.5), sheet.y(0.4));
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  type("Ill Hill");
  keys("Return");
  ASSERT_TRUE(wait_page("sheetLabels", "Ill Hill"));
  const Box usual = box("drawnLabelLast");
  const auto font = [&] {
    return ask_page("getComputedStyle(document.querySelector('[data-mark=label]')).fontFamily");
  };
  EXPECT_EQ(font(), "serif");

  // 36 points and the typewriter's letters, chosen by the keys on the right.
  ASSERT_TRUE(focus_on("label-size", "Tab", 20));
  keys("ctrl+a");
  type("36");
  keys("Return");
  const Box big = box((wait_page_change("drawnLabelLast", words(usual)), "drawnLabelLast"));
  EXPECT_NEAR(double(big.bottom - big.top) / (usual.bottom - usual.top), 36.0 / 14, 0.3)
      << words(usual) << " became " << words(big);
  ASSERT_TRUE(focus_on("label-font", "Tab", 5));
  type("T");
  for (int i = 0; i < 50 && font() != "monospace"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(font(), "monospace");
  const Box typed = box("drawnLabelLast");

  // A size that is no number is told and not taken; a larger one taken back by Ctrl+Z.
  ASSERT_TRUE(focus_on("label-size", "shift+Tab", 5));
  keys("ctrl+a");
  keys("BackSpace");
  keys("Return");
  ASSERT_TRUE(wait_status("A label's size is a number of points from 6 to 144."));
  keys("ctrl+a");
  type("60");
  keys("Return");
  ASSERT_TRUE(wait_page_change("drawnLabelLast", words(typed)) != "");
  ASSERT_TRUE(focus_on("drawn-stage", "Tab", 60));
  keys("ctrl+z");
  ASSERT_TRUE(wait_page("drawnLabelLast", words(typed)));
  EXPECT_EQ(font(), "monospace");
  EXPECT_EQ(bar_rows(), "1");
  keys("v");
  shot_into(kDrawnShots, "world-drawn-map-labels.png");

  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "monospace"));
  EXPECT_EQ(python(kSavedLabels, "labels.py", quoted(world.string())), "Ill Hill 36 monospace");

  // Opened again, drawn so; flattened so: 36 points at 150 pixels an inch are 75 pixels, and
  // eight typewriter letters of 0.6 of that each stand some 360 pixels wide.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  EXPECT_EQ(font(), "monospace");
  const fs::path out = dir_ / "pictures" / "Mill.png";
  save_picture(out);
  const std::string said =
      python(kSavedLabels, "labels.py", quoted(world.string()) + " " + quoted(out.string()));
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "Ill Hill 36 monospace, %dx%d", &w, &h), 2) << said;
  EXPECT_TRUE(w > 320 && w < 380 && h > 45 && h < 65) << said;
}

// The names of dragons on the saved studio map, each as its length in characters and whether
// it is the name asked for (argv 2, 512 of "🐉é" repeated), e.g. "512 yes".
constexpr const char* kSettlementNames = R"PY(
import json, sys
fs = json.load(open(sys.argv[1]))["drawnMaps"][0]["studio"]["features"]
print(" ".join("%d %s" % (len(f["name"]), "yes" if f["name"] == "\U0001F409\u00e9" * 256 else "no")
               for f in fs if "\U0001F409" in f.get("name", "")), end="")
)PY";

TEST_F(DrawnMap, AFeatureNameOfEmojiAndAccentsAtTheCapIsKeptWholeAndOneMoreIsRefusedInWords) {
  const auto [book, made] = make_studio_map();
  ASSERT_GT(made, 5);
  bind_keys({0x1F409, 0xE9});
  const Box stage = box("drawnStage");
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature"));
  click(stage.x(0.4), stage.y(0.4));
  ASSERT_TRUE(wait_page("studioFeatures", std::to_string(made + 1)));
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));

  // 512 characters, the World's cap, though a text field counts each dragon twice.
  std::string name;
  for (int i = 0; i < 256; ++i) name += "\U0001F409\u00e9";
  type(name);
  keys("Return");
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "\"studio\""));
  EXPECT_EQ(python(kSettlementNames, "names.py", quoted(world.string())), "512 yes");

  // One more is refused in words, and the field keeps what was typed.
  ASSERT_TRUE(focus_on("mark-text", "Tab", 5));
  keys("End");
  type("\u00e9");
  keys("Return");
  ASSERT_TRUE(wait_status("A feature's name holds at most 512 letters; this one has 513."));
  EXPECT_EQ(ask_page("String([...document.getElementById('mark-text').value].length)"), "513");
  EXPECT_TRUE(wait_focus("INPUT#mark-text"));
  keys("ctrl+s");
  stop();
  EXPECT_EQ(python(kSettlementNames, "names.py", quoted(world.string())), "512 yes");
}

// The saved World's entry named argv 2 and the id the first scene's first actor stands for, as
// "same", "none" or both ids; with argv 3 "delete", that entry is taken out of the World instead.
constexpr const char* kActorLink = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
entry = [e for e in w["entities"] if e["name"] == sys.argv[2]]
if len(sys.argv) > 3:
    w["entities"] = [e for e in w["entities"] if e["name"] != sys.argv[2]]
    json.dump(w, open(sys.argv[1], "w"))
    sys.exit()
actor = w["drawnMaps"][0]["studio"]["story"]["scenes"][0]["actors"][0]
link = actor.get("entityId")
print("none" if link is None else "same" if entry and link == entry[0]["id"] else "%r %r" % (link, entry), end="")
)PY";

TEST_F(DrawnMap, AnActorStandsForAnEntryChosenByNameShownByItOpensItAndIsSavedUndoneAndKeptWhenItGoes) {
  const auto [book, made] = make_studio_map({"Ada Quill", "Bram"});
  ASSERT_GT(made, 5);
  const fs::path world = book / "world.json";
  ASSERT_TRUE(focus_on("scene-name", "Tab", 300));
  type("The ambush");
  keys("Return");
  ASSERT_TRUE(wait_page("storyScene", "The ambush"));
  ASSERT_TRUE(focus_on("actor-name", "Tab", 20));
  type("Ada");
  keys("Return");
  ASSERT_TRUE(wait_page("storyActors", "Ada"));

  // Chosen by typing part of the entry's name; the actor is shown by it.
  ASSERT_TRUE(focus_on("actor-entry", "shift+Tab", 10));
  type("quil");
  ASSERT_TRUE(wait_page("entryChoices", "Ada Quill"));
  keys("Return");
  ASSERT_TRUE(wait_page("storyActors", "Ada Quill"));
  EXPECT_EQ(page_value("storyActorEntry"), "Ada Quill");
  shot_into(kDrawnShots, "world-map-story-actor-entry.png");

  // Saved, and the link followed to the entry's page.
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "\"entityId\""));
  EXPECT_EQ(python(kActorLink, "link.py", quoted(world.string()) + " 'Ada Quill'"), "same");
  click_on("actor-open");
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  ASSERT_TRUE(wait_page("worldPage", "Ada Quill"));

  // Opened again, the World's checks take it; the link taken away and that undone.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(focus_on("scene-item-0", "Tab", 300));
  keys("Return");
  ASSERT_TRUE(wait_page("storyActors", "Ada Quill"));
  ASSERT_TRUE(focus_on("actor-entry-off", "Tab", 20));
  keys("Return");
  ASSERT_TRUE(wait_page("storyActors", "Ada"));
  EXPECT_EQ(page_value("storyActorEntry"), "");
  click_on("drawn-undo");
  ASSERT_TRUE(wait_page("storyActors", "Ada Quill"));
  keys("ctrl+s");
  stop();
  EXPECT_EQ(python(kActorLink, "link.py", quoted(world.string()) + " 'Ada Quill'"), "same");

  // The entry gone from the World, the link is kept and the actor shown by its own name, in words.
  python(kActorLink, "link.py", quoted(world.string()) + " 'Ada Quill' delete");
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(focus_on("scene-item-0", "Tab", 300));
  keys("Return");
  ASSERT_TRUE(wait_page("storyActorEntry", "gone"));
  EXPECT_EQ(page_value("storyActors"), "Ada");
  EXPECT_EQ(ask_page("document.getElementById('actor-entry-gone')?.textContent ?? ''"),
            "Ada stood for an entry that is no longer in the World.");
}

// The Vale's World (a calendar of its own and six events) with one fact of its knowledge, put into
// the World file (argv 2), and one chapter into the book file (argv 3), when argv 1 is "make"; or
// what the World (argv 1) holds of the feature named argv 2: with argv 3, its id and its states'
// ids; else its fact, looks and states in words.
constexpr const char* kFeatureStory = R"PY(
import json, sys
if sys.argv[1] == "make":
    w = json.load(open(sys.argv[2]))
    w["knowledge"] = {"propositions": [{"id": "p-fall", "subjectId": "ada", "statement": "Harrow has fallen", "truth": "true",
                                        "basis": {"kind": "day", "day": 2885}, "evidence": {"note": "The chronicle"}}], "records": []}
    json.dump(w, open(sys.argv[2], "w"))
    book = json.load(open(sys.argv[3]))
    book["sections"] = [{"kind": "chapter", "id": "ch-return", "title": "The Return", "nodes": []}]
    json.dump(book, open(sys.argv[3], "w"))
    sys.exit()
w = json.load(open(sys.argv[1]))
st = w["drawnMaps"][0]["studio"]
f = [f for f in st["features"] if f.get("name") == sys.argv[2]]
if len(f) != 1: print("features: %r" % st["features"], end=""); sys.exit()
stories = [s for s in (st.get("story") or {}).get("features", []) if s["featureId"] == f[0]["id"]]
if len(sys.argv) > 3: print(" ".join([f[0]["id"]] + [x["id"] for s in stories for x in s.get("states", [])]), end=""); sys.exit()
if len(stories) != 1: print("stories: %r" % st.get("story"), end=""); sys.exit()
s = stories[0]
words = [s.get("propositionId", "-"), s.get("whenTrue", {}).get("name", "-"), s.get("whenFalse", {}).get("name", "-")]
for x in s.get("states", []):
    b = x["basis"]
    words.append("%s %s %s %r" % (x["appearance"].get("name", "-"), b["kind"], b.get("day", b.get("eventId", "order" if b.get("sectionId") else "?")), x["note"]))
print(" | ".join(words), end="")
)PY";

TEST_F(DrawnMap, AFeatureChangesWithTheStoryByADayAnEventAndAChapterShownAtEachAndSavedReopenedAndUndone) {
  const fs::path book = new_book("Map Book");
  const fs::path world = book / "world.json";
  fs::copy_file(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/timeline/world.json", world);
  python(kFeatureStory, "story.py",
         "make " + quoted(world.string()) + " " + quoted((book / "book.json").string()));
  ASSERT_TRUE(open_world(book, "Map Book"));
  const int made = studio_map_here();
  ASSERT_GT(made, 5);

  // A settlement put on the map and named; it changes with the story, hangs on the World's fact.
  const Box stage = box("drawnStage");
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature"));
  click(stage.x(0.4), stage.y(0.4));
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  type("Harrow");
  keys("Return");
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  ASSERT_TRUE(focus_on("feature-story-on", "Tab", 10));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "0"));
  ASSERT_TRUE(focus_on("feature-fact", "Tab", 10));
  keys("Down");
  ASSERT_TRUE(wait_page("featureStorySaid", "The look now follows that fact."));
  ASSERT_TRUE(focus_on("feature-when-true"));
  type("Harrow in ruins");
  keys("Return");
  ASSERT_TRUE(wait_page("featureStorySaid", "Its look is now “Harrow in ruins”."));
  ASSERT_TRUE(focus_on("feature-when-false"));
  type("Harrow standing");
  keys("Return");
  ASSERT_TRUE(wait_page("featureStorySaid", "Its look is now “Harrow standing”."));

  // Three states: from a day of the calendar, from an event chosen by name, from a chapter.
  ASSERT_TRUE(wait_page("storyBooks", "1"));
  ASSERT_TRUE(focus_on("state-year"));
  keys("ctrl+a");
  type("310");
  ASSERT_TRUE(focus_on("state-look", "Tab", 4));
  type("Walled Harrow");
  keys("Tab");
  type("The guild raised the walls.");
  ASSERT_TRUE(focus_on("state-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "1"));
  EXPECT_EQ(page_value("featureStorySaid"),
            "From the 3rd of Frostwane, 310 TA, Harrow looks like “Walled Harrow”.");
  ASSERT_TRUE(focus_on("state-kind", "shift+Tab", 10));
  keys("Down");  // An event; the first in time is the siege
  ASSERT_TRUE(focus_on("state-look", "Tab", 4));
  type("Harrow besieged");
  ASSERT_TRUE(focus_on("state-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "2"));
  ASSERT_TRUE(focus_on("state-kind", "shift+Tab", 10));
  keys("Down");  // A place in a book: the book's first chapter
  ASSERT_TRUE(focus_on("state-look", "Tab", 4));
  type("Harrow rebuilt");
  ASSERT_TRUE(focus_on("state-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "3"));
  const std::string listed = page_value("featureStateWords");
  EXPECT_EQ(listed.substr(0, listed.find("|Harrow rebuilt, from ")),
            "Walled Harrow, from the 3rd of Frostwane, 310 TA|Harrow besieged, from “The siege of Harrow”");
  EXPECT_EQ(listed.substr(listed.find("|Harrow rebuilt")),
            "|Harrow rebuilt, from “The Return” of “Map Book”");

  // A look past the World's cap is refused before the save, in words, and nothing is added.
  ASSERT_TRUE(focus_on("state-look", "shift+Tab", 6));
  type(std::string(513, 'x'));
  ASSERT_TRUE(focus_on("state-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStorySaid", "A state's look holds at most 512 letters; this one has 513."));
  EXPECT_EQ(page_value("featureStates"), "3");

  // The map at a time: the feature takes the look of the state that holds then, drawn so.
  const auto drawn = [&] {
    return ask_page(
        "[...document.querySelectorAll('[data-mark=feature] text')].map((t) => t.textContent)"
        ".filter((t) => t.startsWith('Harrow') || t.startsWith('Walled')).join(',')");
  };
  const auto show_at = [&](const std::string& kind_keys, const std::string& year, const std::string& look) {
    ASSERT_TRUE(focus_on("map-at-kind", "shift+Tab", 10));
    if (!kind_keys.empty()) keys(kind_keys);
    if (!year.empty()) {
      ASSERT_TRUE(focus_on("map-at-year"));
      keys("ctrl+a");
      type(year);
    }
    ASSERT_TRUE(focus_on("map-at-show", "Tab", 6));
    keys("Return");
    for (int i = 0; i < 50 && drawn() != look; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(drawn(), look) << page_value("storyAt");
  };
  ASSERT_TRUE(focus_on("map-at-kind", "Tab", 200));
  EXPECT_EQ(drawn(), "Harrow");
  show_at("", "305", "Harrow standing");  // before any state, and before the fact holds
  show_at("", "311", "Walled Harrow");
  show_at("Down", "", "Harrow besieged");
  show_at("Down", "", "Harrow rebuilt");
  EXPECT_EQ(bar_rows(), "1");
  // The list beside the map holds the story's fields without a sideways scroll that would take clicks.
  EXPECT_EQ(ask_page("(() => { const s = document.querySelector('.map-side'); return s.scrollWidth <= "
                     "s.clientWidth ? 'fits' "
                     ": s.scrollWidth + ' > ' + s.clientWidth; })()"),
            "fits");
  shot_into(kDrawnShots, "world-map-feature-states.png");

  // Saved as the World keeps it; no id shown beside the map.
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "Harrow rebuilt"));
  const std::string kept =
      "p-fall | Harrow in ruins | Harrow standing | Walled Harrow day 2405 'The guild raised the walls.' | "
      "Harrow besieged event e-siege '' | Harrow rebuilt order order ''";
  EXPECT_EQ(python(kFeatureStory, "story.py", quoted(world.string()) + " Harrow"), kept);
  const std::string ids = python(kFeatureStory, "story.py", quoted(world.string()) + " Harrow ids");
  const std::string side = ask_page("document.querySelector('.map-side').textContent");
  for (std::size_t at = 0, end = 0; at < ids.size(); at = end + 1) {
    end = ids.find(' ', at);
    if (end == std::string::npos) end = ids.size();
    EXPECT_EQ(side.find(ids.substr(at, end - at)), std::string::npos) << ids.substr(at, end - at);
  }

  // Opened again, the World's checks take it; a state taken away and a look changed, each undone
  // by one undo.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  std::string feature = ids.substr(0, ids.find(' '));
  for (char& c : feature)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
  ASSERT_TRUE(focus_on("mark-item-feature_" + feature, "Tab", 300));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "3"));
  EXPECT_EQ(page_value("featureStateWords"), listed);
  ASSERT_TRUE(focus_on("feature-state-off-1", "Tab", 20));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "2"));
  ASSERT_TRUE(focus_on("feature-when-true", "shift+Tab", 20));
  keys("ctrl+a");
  type("Harrow burnt");
  keys("Return");
  ASSERT_TRUE(wait_page("featureStorySaid", "Its look is now “Harrow burnt”."));
  const auto when_true = [&] {
    return ask_page("document.getElementById('feature-when-true')?.value ?? ''");
  };
  click_on("drawn-undo");
  for (int i = 0; i < 50 && when_true() != "Harrow in ruins"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(when_true(), "Harrow in ruins");
  EXPECT_EQ(page_value("featureStates"), "2");
  click_on("drawn-undo");
  ASSERT_TRUE(wait_page("featureStates", "3"));
  EXPECT_EQ(page_value("featureStateWords"), listed);
  keys("ctrl+s");
  stop();
  EXPECT_EQ(python(kFeatureStory, "story.py", quoted(world.string()) + " Harrow"), kept);
}

// A story made elsewhere put into the World file (argv 1) for the feature named argv 2: a look
// while true that only hides and blocks it, kept private false; a state hidden from a day with a
// long look, after one from a book the World no longer reaches; and another feature hanging on a
// fact whose mark is U+FEFF (no white space to the World). With argv 3, what is kept of it, in words.
constexpr const char* kStoryMadeElsewhere = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
st = w["drawnMaps"][0]["studio"]
f = [f for f in st["features"] if f.get("name") == sys.argv[2]][0]
other = [g for g in st["features"] if g["id"] != f["id"]][0]
if len(sys.argv) > 3:
    s = {x["featureId"]: x for x in st["story"]["features"]}
    h = s[f["id"]]
    print("private %r | true %r | false %r | %s | other %r" % (h.get("private"), h.get("whenTrue"), h.get("whenFalse"),
          " ".join(json.dumps(x["appearance"], sort_keys=True) for x in h["states"]), s[other["id"]].get("propositionId")), end="")
    sys.exit()
st["story"] = {"version": 1, "features": [
    {"featureId": f["id"], "private": False, "whenTrue": {"visible": False, "blocked": True},
     "states": [{"id": "s-book", "basis": {"kind": "order", "bookId": "b-gone", "sectionId": "c-gone"}, "appearance": {}, "note": ""},
                {"id": "s-day", "basis": {"kind": "day", "day": 2405}, "appearance": {"name": "Harrow under the long winter siege", "visible": False}, "note": ""}]},
    {"featureId": other["id"], "propositionId": "\ufeff"}]}
json.dump(w, open(sys.argv[1], "w"))
print(f["id"], end="")
)PY";

TEST_F(DrawnMap, AStoryMadeElsewhereLosesNoLookThatHidesOrBlocksAndNoOddMarkLocksItsChanges) {
  const fs::path book = new_book("Map Book");
  const fs::path world = book / "world.json";
  fs::copy_file(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/timeline/world.json", world);
  python(kFeatureStory, "story.py",
         "make " + quoted(world.string()) + " " + quoted((book / "book.json").string()));
  ASSERT_TRUE(open_world(book, "Map Book"));
  ASSERT_GT(studio_map_here(), 5);
  const Box stage = box("drawnStage");
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature"));
  click(stage.x(0.4), stage.y(0.4));
  ASSERT_TRUE(wait_focus("INPUT#mark-text"));
  type("Harrow");
  keys("Return");
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "Harrow"));
  stop();
  std::string feature = python(kStoryMadeElsewhere, "elsewhere.py", quoted(world.string()) + " Harrow");
  for (char& c : feature)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';

  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(focus_on("mark-item-feature_" + feature, "Tab", 300));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "2"));
  // What a look with no name does is said beside it, and a state's long words wrap in the side.
  EXPECT_EQ(ask_page("document.getElementById('feature-when-true-does')?.textContent ?? ''"),
            "(hidden, blocks the way)");
  EXPECT_EQ(page_value("featureStateWords"),
            "Harrow, from a place in a book this World no longer reaches|"
            "Harrow under the long winter siege (hidden), from the 3rd of Frostwane, 310 TA");
  EXPECT_EQ(
      ask_page("[...document.querySelectorAll('.feature-states li, .feature-state-words')].filter((e) => "
               "e.scrollWidth > e.clientWidth || e.getBoundingClientRect().right > "
               "document.querySelector('.map-side').getBoundingClientRect().right).length"),
      "0");

  // A blank day is asked for in words; with a day the state is added, though another feature hangs
  // on an odd mark.
  ASSERT_TRUE(focus_on("state-day", "Tab", 40));
  keys("ctrl+a BackSpace");
  ASSERT_TRUE(focus_on("state-add", "Tab", 6));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStorySaid", "Give the day of the month."));
  EXPECT_EQ(page_value("featureStates"), "2");
  ASSERT_TRUE(focus_on("state-day", "Tab", 6));
  type("4");
  ASSERT_TRUE(focus_on("state-add", "Tab", 6));
  keys("Return");
  ASSERT_TRUE(wait_page("featureStates", "3"));

  // A name given to the look and emptied again leaves what it does.
  ASSERT_TRUE(focus_on("feature-when-true", "shift+Tab", 30));
  type("Harrow in ruins");
  keys("Return");
  ASSERT_TRUE(wait_page("featureStorySaid", "Its look is now “Harrow in ruins”."));
  ASSERT_TRUE(focus_on("feature-when-true"));
  keys("ctrl+a BackSpace Return");
  ASSERT_TRUE(wait_page("featureStorySaid", "It keeps its own name."));
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "2406"));  // the new state, from the 4th
  stop();
  EXPECT_EQ(python(kStoryMadeElsewhere, "elsewhere.py", quoted(world.string()) + " Harrow kept"),
            "private False | true {'visible': False, 'blocked': True} | false None | {} "
            "{\"name\": \"Harrow under the long winter siege\", \"visible\": false} {} | other '\\ufeff'");
}

// The saved story's constraints, anchors and views (argv 1) against the features, entry and map
// named, as "kind distance", "kind point target-point" and "name perspective day" lines; a record
// that names another feature, entry or map than the one chosen by name is said.
constexpr const char* kSavedRecords = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
maps = {d["name"]: d for d in w.get("drawnMaps", [])}
st = maps["The Vale"]["studio"]
ids = {f.get("name"): f["id"] for f in st["features"]}
story = st.get("story") or {}
out = []
for c in story.get("constraints", []):
    if (c["featureId"], c["targetId"]) != (ids["Thornby"], ids["Ashford"]): out.append("constraint names others: %r" % c)
    out.append("%s %s" % (c["kind"], c.get("distance")))
for a in story.get("anchors", []):
    keep = maps["The Keep"]
    gate = [f for f in keep["studio"]["features"] if f.get("name") == "Gate"][0]
    if (a["featureId"], a["targetMapId"], a["targetFeatureId"]) != (ids["Thornby"], keep["id"], gate["id"]): out.append("anchor names others: %r" % a)
    want = [round(v, 1) for v in gate["geometry"]["point"]]
    out.append("%s %g,%g %s" % (a["kind"], *a["point"], "at the gate" if a["targetPoint"] == want else "%r, not %r" % (a["targetPoint"], want)))
ada = [e["id"] for e in w.get("entities", []) if e.get("name") == "Ada Quill"]
for p in story.get("plates", []):
    v = p["view"]
    if v.get("characterId") not in (None, *ada): out.append("view names another: %r" % p)
    at = v.get("at") or {}
    if at.get("kind") == "order" and not (at.get("bookId") and at.get("sectionId")): out.append("a chapter of no book: %r" % at)
    out.append("%s %s %s%s" % (p["name"], v["perspective"], at.get("day", at.get("kind")), " in black and white" if p.get("monochrome") else ""))
print("|".join(out), end="")
)PY";

// The ids of the saved story's constraints, anchors and views (argv 1), one a line.
constexpr const char* kStoryIds = R"PY(
import json, sys
s = json.load(open(sys.argv[1]))["drawnMaps"][0]["studio"]["story"]
print("\n".join(r["id"] for k in ("constraints", "anchors", "plates") for r in s.get(k, [])), end="")
)PY";

TEST_F(DrawnMap, ConstraintsAndViewsOfAStoryAreMadeRefusedInWordsChangedRenamedSavedReopenedAndUndone) {
  const auto [book, made] = make_studio_map({"Ada Quill"}, "The road was empty at dawn.");
  ASSERT_GT(made, 5);
  const fs::path world = book / "world.json";
  const Box stage = box("drawnStage");
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature"));
  for (const auto& [name, at] : {std::pair{"Thornby", 0.3}, std::pair{"Ashford", 0.6}}) {
    click(stage.x(at), stage.y(0.5));
    ASSERT_TRUE(wait_focus("INPUT#mark-text"));
    type(name);
    keys("Return");
    ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  }

  // Thornby near Ashford: refused without a distance, in words, then kept with one.
  ASSERT_TRUE(focus_on("constraint-feature", "Tab", 400));
  type("Thornby");
  ASSERT_TRUE(focus_on("constraint-kind", "Tab", 3));
  keys("Down");
  ASSERT_TRUE(focus_on("constraint-target", "Tab", 3));
  type("Ashford");
  ASSERT_TRUE(focus_on("constraint-distance", "Tab", 3));
  keys("Return");
  ASSERT_TRUE(
      wait_page("storyRecordSaid", "“near” needs a distance: a number from 0 to 20,000 in the map's units."));
  EXPECT_EQ(page_value("storyConstraints"), "");
  type("150");
  keys("Return");
  ASSERT_TRUE(wait_page("storyConstraints", "Thornby is near Ashford (150 map units)"));

  // Changed to far from it: a distance past the World's bound is refused, the constraint kept as it was.
  ASSERT_TRUE(focus_on("constraint-change-0", "shift+Tab", 10));
  keys("Return");
  ASSERT_TRUE(wait_focus("SELECT#constraint-feature"));
  ASSERT_TRUE(focus_on("constraint-kind", "Tab", 3));
  keys("Down");
  ASSERT_TRUE(focus_on("constraint-distance", "Tab", 3));
  keys("ctrl+a");
  type("30000");
  keys("Return");
  ASSERT_TRUE(wait_page("storyRecordSaid", "A distance is a number from 0 to 20,000 in the map's units."));
  EXPECT_EQ(page_value("storyConstraints"), "Thornby is near Ashford (150 map units)");
  keys("ctrl+a");
  type("900");
  keys("Return");
  ASSERT_TRUE(wait_page("storyConstraints", "Thornby is far from Ashford (900 map units)"));

  // Ada Quill's view on day 12, her name typed in part; a day past the World's bound refused.
  ASSERT_TRUE(focus_on("plate-new-name", "Tab", 80));
  type("Ada's eyes");
  ASSERT_TRUE(focus_on("plate-perspective", "Tab", 3));
  keys("Down Down");
  ASSERT_TRUE(focus_on("plate-character", "Tab", 3));
  type("quil");
  ASSERT_TRUE(wait_page("entryChoices", "Ada Quill"));
  keys("Return");
  ASSERT_TRUE(focus_on("plate-when", "Tab", 3));
  keys("Down");
  ASSERT_TRUE(focus_on("plate-day", "Tab", 3));
  type("9007199254740992");
  keys("Return");
  ASSERT_TRUE(wait_page("storyRecordSaid",
                        "The day is a whole number from −9,007,199,254,740,991 to 9,007,199,254,740,991."));
  keys("ctrl+a");
  type("12");
  keys("Return");
  ASSERT_TRUE(wait_page("storyPlates", "Ada's eyes: Ada Quill's view, on day 12"));

  // Renamed, and shown: the map is drawn in that view.
  ASSERT_TRUE(focus_on("plate-rename-0", "shift+Tab", 20));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#plate-name-0"));
  keys("ctrl+a");
  type("Ada at dawn");
  keys("Return");
  ASSERT_TRUE(wait_page("storyPlates", "Ada at dawn: Ada Quill's view, on day 12"));
  ASSERT_TRUE(focus_on("plate-show-0", "shift+Tab", 3));
  keys("Return");
  ASSERT_TRUE(wait_page_has("studioFeatures"));
  for (int i = 0;
       i < 50 && ask_page("document.getElementById('studio-plate')?.selectedOptions[0]?.textContent ?? ''") !=
                     "Ada at dawn";
       ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page("document.getElementById('studio-plate')?.selectedOptions[0]?.textContent ?? ''"),
            "Ada at dawn");
  EXPECT_EQ(bar_rows(), "1");
  // Drawn in black and white by the author's choice, said in the view's words.
  const std::string paper = "document.querySelector('#drawn-stage svg > g > rect').getAttribute('fill')";
  EXPECT_NE(ask_page(paper), "#eeeeee");
  click_on("plate-mono-0");
  ASSERT_TRUE(wait_page("storyPlates", "Ada at dawn: Ada Quill's view, on day 12, in black and white"));
  EXPECT_EQ(ask_page(paper), "#eeeeee");

  // A reader's view at the book's first chapter, chosen from the book's own chapters.
  ASSERT_TRUE(focus_on("plate-new-name", "Tab", 20));
  type("Read at the start");
  ASSERT_TRUE(focus_on("plate-perspective", "Tab", 3));
  keys("Down");
  ASSERT_TRUE(focus_on("plate-when", "Tab", 3));
  keys("Down Down");
  ASSERT_TRUE(focus_on("plate-chapter", "Tab", 3));
  keys("Down");
  const std::string chapter =
      ask_page("document.getElementById('plate-chapter').selectedOptions[0].textContent");
  EXPECT_EQ(chapter.rfind("Map Book, “", 0), 0u) << chapter;
  ASSERT_TRUE(focus_on("plate-add", "Tab", 3));
  keys("Return");
  const std::string views = "Ada at dawn: Ada Quill's view, on day 12, in black and white|Read at the start: A "
                            "reader's view, at " +
                            chapter;
  ASSERT_TRUE(wait_page("storyPlates", views));
  shot_into(kDrawnShots, "world-map-story-constraints-views.png");

  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "Ada at dawn"));
  EXPECT_EQ(python(kSavedRecords, "records.py", quoted(world.string())),
            "far 900.0|Ada at dawn character 12 in black and white|Read at the start reader order")
      << slurp(world);
  // The ids the screen made are never shown.
  std::istringstream ids(python(kStoryIds, "ids.py", quoted(world.string())));
  const std::string side = ask_page("document.querySelector('.map-side').textContent");
  int seen = 0;
  for (std::string id; ids >> id; ++seen) EXPECT_EQ(side.find(id), std::string::npos) << id;
  EXPECT_EQ(seen, 3);

  // Opened again, the World's checks take them; each removal is one undo step.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(wait_page("storyConstraints", "Thornby is far from Ashford (900 map units)"));
  ASSERT_TRUE(wait_page("storyPlates", views));
  // Thornby taken off the map takes the constraint that names it in the same step, and says so.
  const std::string thornby = ask_page(
      "[...document.querySelectorAll('.map-side button.link')].find((b) => b.textContent === 'Thornby')?.id ?? ''");
  ASSERT_FALSE(thornby.empty());
  ask_page("document.getElementById('" + thornby + "').scrollIntoView({ block: 'center' })");
  click_on(thornby);
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  keys("Delete");
  ASSERT_TRUE(wait_status("“Thornby” is taken away with 1 constraint. Ctrl+Z brings them back."));
  EXPECT_EQ(page_value("storyConstraints"), "");
  keys("ctrl+z");
  ASSERT_TRUE(wait_page("storyConstraints", "Thornby is far from Ashford (900 map units)"));
  ASSERT_TRUE(focus_on("constraint-remove-0", "Tab", 400));
  keys("Return");
  ASSERT_TRUE(wait_page("storyConstraints", ""));
  ASSERT_TRUE(focus_on("plate-remove-0", "Tab", 80));
  keys("Return");
  ASSERT_TRUE(wait_page("storyPlates", "Read at the start: A reader's view, at " + chapter));
  click_on("drawn-undo");
  ASSERT_TRUE(wait_page("storyPlates", views));
  EXPECT_EQ(page_value("storyConstraints"), "");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world_without(world, "\"far\""));
  stop();
  EXPECT_EQ(python(kSavedRecords, "records.py", quoted(world.string())),
            "Ada at dawn character 12 in black and white|Read at the start reader order");
}

TEST_F(DrawnMap,
       AScaleAnchorTiesAFeatureToOneOfAnotherMapChosenByNameIsRefusedOffTheMapSavedReopenedAndUndone) {
  const auto [book, made] = make_studio_map();
  ASSERT_GT(made, 5);
  const fs::path world = book / "world.json";
  const auto settle = [&](const char* name) {
    const Box stage = box("drawnStage");
    keys("a");
    ASSERT_TRUE(wait_page("drawnTool", "feature"));
    click(stage.x(0.4), stage.y(0.45));
    ASSERT_TRUE(wait_focus("INPUT#mark-text"));
    type(name);
    keys("Return");
    ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  };
  settle("Thornby");
  // Until the World holds another studio map, the anchor says how to make one.
  ASSERT_TRUE(wait_page("storyAnchors", ""));
  EXPECT_EQ(ask_page("String(!!document.getElementById('anchor-feature'))"), "false");

  // A second studio map, "The Keep", with its gate.
  click_on("new-map-name");
  type("The Keep");
  ASSERT_TRUE(focus_on("new-drawn-map", "Tab", 10));
  keys("Return");
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(focus_on("studio-seed", "Tab", 60));
  keys("ctrl+a");
  type("keep");
  ASSERT_TRUE(focus_on("studio-make", "Tab", 10));
  keys("Return");
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  settle("Gate");

  // Back on The Vale: Thornby tied to the Keep's gate, both chosen by name, a point off the map refused.
  click_on("map-item-0");
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(focus_on("anchor-feature", "Tab", 400));
  type("Thornby");
  ASSERT_TRUE(focus_on("anchor-point", "Tab", 3));
  EXPECT_NE(ask_page("document.getElementById('anchor-point').value"), "");
  keys("ctrl+a");
  type("10001, 5");
  ASSERT_TRUE(focus_on("anchor-map", "Tab", 3));
  keys("Down");
  ASSERT_TRUE(focus_on("anchor-target", "Tab", 3));
  type("Gate");
  ASSERT_TRUE(focus_on("anchor-target-point", "Tab", 3));
  ASSERT_TRUE(focus_on("anchor-kind", "Tab", 3));
  keys("Down");
  ASSERT_TRUE(focus_on("anchor-add", "Tab", 3));
  keys("Return");
  ASSERT_TRUE(wait_page("storyRecordSaid", "The point here lies from 0 to 10,000 each way."));
  EXPECT_EQ(page_value("storyAnchors"), "");
  ASSERT_TRUE(focus_on("anchor-point", "shift+Tab", 6));
  keys("ctrl+a");
  type("120, 340");
  keys("Return");
  const std::string said = wait_page_change("storyAnchors", "");
  EXPECT_EQ(said.rfind("Thornby (120, 340) is Gate on “The Keep” (", 0), 0u) << said;
  EXPECT_NE(said.find("), an entrance"), std::string::npos) << said;

  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "\"anchors\""));
  EXPECT_EQ(python(kSavedRecords, "records.py", quoted(world.string())), "entrance 120,340 at the gate")
      << slurp(world);

  // Opened again, the World's checks take it; removed and that undone.
  stop();
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(wait_page("storyAnchors", said));
  ASSERT_TRUE(focus_on("anchor-remove-0", "Tab", 400));
  shot_into(kDrawnShots, "world-map-story-anchor.png");
  keys("Return");
  ASSERT_TRUE(wait_page("storyAnchors", ""));
  click_on("drawn-undo");
  ASSERT_TRUE(wait_page("storyAnchors", said));
  EXPECT_EQ(bar_rows(), "1");
}

// A studio map whose feature and view are named by one long word, put into the World file (argv 1).
constexpr const char* kLongWordMap = R"PY(
import json, sys
w = json.load(open(sys.argv[1]))
word = "Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch"
point = lambda i, name, x: {"id": i, "kind": "settlement", "name": name, "geometry": {"type": "point", "point": [x, 300]}}
w["drawnMaps"] = [{"id": "vale", "name": "The Vale", "widthIn": 11, "heightIn": 8.5, "studio": {
    "version": 1, "generatorVersion": 1, "kind": "realm", "theme": "vellum", "width": 1000, "height": 700,
    "recipe": {"seed": "vale", "size": "small", "water": "inland", "density": 0.5},
    "features": [point("w", word, 200), point("h", "Hall", 600)],
    "story": {"version": 1, "constraints": [{"id": "c", "kind": "near", "featureId": "w", "targetId": "h", "distance": 5}],
              "plates": [{"id": "p", "name": word + word, "view": {"perspective": "author"}}]}}}]
json.dump(w, open(sys.argv[1], "w"))
)PY";

TEST_F(DrawnMap, ALongWordInAStorysNamesWrapsWithinTheSideWhichNeverScrollsSideways) {
  const fs::path book = new_book("Map Book");
  ASSERT_TRUE(open_with_new_world(book, "Map Book"));
  stop();
  ASSERT_EQ(python(kLongWordMap, "long.py", quoted((book / "world.json").string())), "");
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  ASSERT_TRUE(wait_page_has("storyPlates"));
  // Every row of the constraints and views ends inside the side, and the side is no wider than shown.
  EXPECT_EQ(ask_page("(() => { const side = document.querySelector('.map-side'); const edge = "
                     "side.getBoundingClientRect().right; const out = [...side.querySelectorAll('.story-records "
                     "li, .story-records li > *')].filter((n) => n.getBoundingClientRect().right > edge + "
                     "0.5).length; return out + ' ' + (side.scrollWidth > side.clientWidth ? 'sideways' : "
                     "'fits'); })()"),
            "0 fits");
  shot_into(kDrawnShots, "world-map-story-long-word.png");
}

// A sheet of 5,000 coast lines put into the World file (argv 1); or, with argv 2, the lines
// added after those, each as its kind and its number of points, "back" after one whose points do
// not go left to right as they were clicked.
constexpr const char* kBusySheet = R"PY(
import json, random, sys
w = json.load(open(sys.argv[1]))
if len(sys.argv) > 2:
    ln = w["drawnMaps"][0]["strokes"][5000:]
    print(" ".join("%s %d%s" % (s["kind"], len(s["points"]), "" if [p[0] for p in s["points"]] == sorted(p[0] for p in s["points"]) else " back") for s in ln), end="")
    sys.exit()
random.seed(2)
lines = []
for i in range(5000):
    x, y = random.uniform(0.5, 10.5), random.uniform(0.5, 8)
    lines.append({"id": "s%d" % i, "kind": "coast", "width": 2, "points": [[x, y], [x + 0.2, y + 0.1], [x + 0.3, y - 0.1]]})
w["drawnMaps"] = [{"id": "vale", "name": "The Vale", "widthIn": 11, "heightIn": 8.5, "strokes": lines}]
json.dump(w, open(sys.argv[1], "w"))
)PY";

TEST_F(DrawnMap, FPressedAtOnceAfterTheClicksOnABusySheetKeepsEveryPointInItsOwnLine) {
  const fs::path book = new_book("Map Book");
  ASSERT_TRUE(open_with_new_world(book, "Map Book"));
  stop();
  const fs::path world = book / "world.json";
  ASSERT_EQ(python(kBusySheet, "busy.py", quoted(world.string())), "");
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  const Box stage = box("drawnStage");
  // The stage takes the keys by a click on its bottom edge, where no line lies.
  click(stage.x(0.5), stage.bottom - 4);
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  keys("d");
  ASSERT_TRUE(wait_page("drawnTool", "line", 60s));
  const auto lines = [&] {
    return ask_page("String((document.body.dataset.sheetLines ?? '').split(', ').filter(Boolean).length)");
  };
  // The clicks of a line and F, in one go, as fast as the window takes them.
  const auto line_at = [&](double y) {
    std::string how;
    for (const double x : {0.3, 0.5, 0.7})
      how +=
          " mousemove --sync " + std::to_string(stage.x(x)) + " " + std::to_string(stage.y(y)) + " click 1";
    return how + " key f";
  };
  const auto wait_lines = [&](const std::string& count) {
    for (int i = 0; i < 300 && lines() != count; ++i) std::this_thread::sleep_for(100ms);
    return lines();
  };
  run(environment() + "xdotool" + line_at(0.2));
  EXPECT_EQ(wait_lines("5001"), "5001") << status_line();
  // Two lines one straight after the other: neither joins the other, nor leaves a point behind.
  run(environment() + "xdotool" + line_at(0.4) + line_at(0.6));
  EXPECT_EQ(wait_lines("5003"), "5003") << status_line();
  EXPECT_EQ(ask_page("String(document.getElementById('drawn-finish').disabled)"), "true") << status_line();

  keys("ctrl+s");
  for (int i = 0; i < 600 && python(kBusySheet, "busy.py", quoted(world.string()) + " added").empty(); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(python(kBusySheet, "busy.py", quoted(world.string()) + " added"), "coast 3 coast 3 coast 3");
}

// A studio map of argv 2 roads put into the World file (argv 1); or, with argv 3, the features
// added after those, as for the sheet's lines.
constexpr const char* kBusyStudio = R"PY(
import json, random, sys
w = json.load(open(sys.argv[1]))
n = int(sys.argv[2])
if len(sys.argv) > 3:
    fs = w["drawnMaps"][0]["studio"]["features"][n:]
    print(" ".join("%s %d%s" % (f["kind"], len(f["geometry"]["points"]), "" if [p[0] for p in f["geometry"]["points"]] == sorted(p[0] for p in f["geometry"]["points"]) else " back") for f in fs), end="")
    sys.exit()
random.seed(3)
roads = []
for i in range(n):
    x, y = random.uniform(50, 900), random.uniform(50, 650)
    roads.append({"id": "r%d" % i, "kind": "road", "geometry": {"type": "line", "points": [[x, y], [x + 20, y + 10], [x + 30, y - 10]]}})
w["drawnMaps"] = [{"id": "vale", "name": "The Vale", "widthIn": 11, "heightIn": 8.5, "studio": {
    "version": 1, "generatorVersion": 1, "kind": "realm", "theme": "vellum", "width": 1000, "height": 700,
    "recipe": {"seed": "vale", "size": "small", "water": "inland", "density": 0.5}, "features": roads}}]
json.dump(w, open(sys.argv[1], "w"))
)PY";

TEST_F(DrawnMap, FPressedAtOnceAfterTheClicksOnABusyStudioMapKeepsEveryPointOfTheRoad) {
  const fs::path book = new_book("Map Book");
  ASSERT_TRUE(open_with_new_world(book, "Map Book"));
  stop();
  const fs::path world = book / "world.json";
  const int count = 5000;
  const std::string roads = " " + std::to_string(count);
  ASSERT_EQ(python(kBusyStudio, "busy.py", quoted(world.string()) + roads), "");
  open_maps(book);
  ASSERT_TRUE(wait_page("drawnFitted", "yes"));
  const Box stage = box("drawnStage");
  click(stage.x(0.5), stage.bottom - 4);
  ASSERT_TRUE(wait_focus("DIV#drawn-stage"));
  keys("a");
  ASSERT_TRUE(wait_page("drawnTool", "feature", 60s));
  // The kind is chosen by its keys; the map is what is busy, not the way to the select.
  ask_page("(() => { document.getElementById('studio-feature-kind').focus(); return ''; })()");
  ASSERT_TRUE(wait_focus("SELECT#studio-feature-kind"));
  for (int i = 0; i < 3; ++i) keys("Down");
  // Each Down draws the busy map again before the page takes the next key: wait for the third.
  const auto until = std::chrono::steady_clock::now() + 30s;
  std::string kind;
  while ((kind = ask_page("document.getElementById('studio-feature-kind').value")) != "road" &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(kind, "road");
  ASSERT_TRUE(focus_on("drawn-stage", "Tab", 10));

  std::string how = environment() + "xdotool";
  for (const double x : {0.3, 0.5, 0.7})
    how +=
        " mousemove --sync " + std::to_string(stage.x(x)) + " " + std::to_string(stage.y(0.3)) + " click 1";
  run(how + " key f");
  EXPECT_TRUE(wait_page("studioFeatures", std::to_string(count + 1))) << status_line();
  EXPECT_TRUE(wait_focus("INPUT#mark-text"));
  keys("Return");
  keys("ctrl+s");
  for (int i = 0;
       i < 600 && python(kBusyStudio, "busy.py", quoted(world.string()) + roads + " added").empty(); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(python(kBusyStudio, "busy.py", quoted(world.string()) + roads + " added"), "road 3");
}

// Keys the sheet does not take, each followed by a click: WebKit hands such a key back to the
// window, and it must not count as a second key the page is to see, or the window holds the click
// back waiting for it. The page has each click before it answers the second question asked after
// it.
TEST_F(DrawnMap, AClickAfterAKeyTheSheetDoesNotTakeIsNotHeldBackForAKeyThePageNeverSees) {
  make_sheet("The Fens");
  const Box sheet = box("drawnStage");
  keys("d");
  ASSERT_TRUE(wait_page("drawnTool", "line"));
  ask_page(
      "(() => { window.__downs = 0; window.__keys = 0; addEventListener('pointerdown', () => "
      "window.__downs++, true); addEventListener('keydown', () => window.__keys++, true); return ''; })()");
  int downs = 0, keyed = 0;
  for (const std::string key : {"Escape", "shift", "q"}) {
    keys(key);
    ++keyed;
    // The key handed back (it comes back once the page has had it) before the click.
    for (int i = 0; i < 100 && ask_page("String(window.__keys)") != std::to_string(keyed); ++i)
      std::this_thread::sleep_for(50ms);
    click(sheet.x(0.3), sheet.y(0.3));
    ++downs;
    ask_page("''");
    EXPECT_EQ(ask_page("String(window.__downs)"), std::to_string(downs)) << "a click after " << key;
    keys("Escape");  // the point made goes; a key the sheet takes
    ++keyed;
  }
}

// A line's last click held back behind "+" typed while the page is busy, and F pressed with that
// click: the window gives F to the page only after the click, so F finishes the line with all its
// points and the click starts no new line.
TEST_F(DrawnMap, FPressedWithAHeldClickNeverFinishesTheLineBeforeItsLastPoint) {
  const fs::path book = make_sheet("The Fens");
  const Box sheet = box("drawnStage");
  keys("d");
  ASSERT_TRUE(wait_page("drawnTool", "line"));
  const auto draft = [&] {
    return ask_page("String(document.querySelectorAll('.drawn-draft-point').length)");
  };
  click(sheet.x(0.2), sheet.y(0.6));
  click(sheet.x(0.4), sheet.y(0.7));
  for (int i = 0; i < 100 && draft() != "2"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(draft(), "2") << status_line();
  const pid_t page = web_process();
  ASSERT_GT(page, 0) << "no page process under the window";
  kill(page, SIGSTOP);  // busy: "+" waits for it, and the click behind "+"
  run(environment() + "xdotool key plus mousemove --sync " + std::to_string(sheet.x(0.6)) + " " +
      std::to_string(sheet.y(0.6)) + " click 1 key f");
  kill(page, SIGCONT);
  ASSERT_TRUE(wait_page("sheetLines", "Coast")) << status_line();
  EXPECT_EQ(draft(), "0") << status_line();
  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "\"strokes\""));
  EXPECT_EQ(python(kLinePoints, "points.py", quoted(world.string())), "3") << slurp(world);
}

// The same with no key before the last click: nothing holds the click, and WebKit gives F to the
// busy page at once while the click waits in its pointer queue. F must still come after the click,
// also behind a thumb button's Back or Forward click (a pointerdown and pointerup in the page too)
// and with the page, once it goes on, busy in slices of its own work.
TEST_F(DrawnMap, FPressedWithALastClickNoKeyCameBeforeNeverFinishesTheLineShort) {
  const fs::path book = make_sheet("The Fens");
  const Box sheet = box("drawnStage");
  keys("d");
  ASSERT_TRUE(wait_page("drawnTool", "line"));
  const auto draft = [&] {
    return ask_page("String(document.querySelectorAll('.drawn-draft-point').length)");
  };
  const auto lines = [&] {
    return ask_page("String((document.body.dataset.sheetLines ?? '').split(', ').filter(Boolean).length)");
  };
  const std::vector<std::string> rows = {"click 1", "click 8 click 1", "click 8 click 9 click 1"};
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const double y = 0.3 + 0.2 * static_cast<double>(row);
    click(sheet.x(0.2), sheet.y(y));
    click(sheet.x(0.4), sheet.y(y));
    for (int i = 0; i < 100 && draft() != "2"; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(draft(), "2") << rows[row] << ": " << status_line();
    ask_page(
        "window.__busy = true; (function slice() { if (!window.__busy) return;"
        " const end = performance.now() + 40; while (performance.now() < end); setTimeout(slice, 0); })(); "
        "''");
    const pid_t page = web_process();
    ASSERT_GT(page, 0) << "no page process under the window";
    kill(page, SIGSTOP);
    run(environment() + "xdotool mousemove --sync " + std::to_string(sheet.x(0.6)) + " " +
        std::to_string(sheet.y(y)) + " " + rows[row] + " key f");
    kill(page, SIGCONT);
    const std::string finished = std::to_string(row + 1);
    for (int i = 0; i < 200 && lines() != finished; ++i) std::this_thread::sleep_for(50ms);
    ask_page("window.__busy = false; ''");
    ASSERT_EQ(lines(), finished) << rows[row] << ": " << status_line();
    ASSERT_EQ(draft(), "0") << rows[row] << ": " << status_line();
  }
  keys("ctrl+s");
  const fs::path world = book / "world.json";
  ASSERT_TRUE(wait_world(world, "\"strokes\""));
  EXPECT_EQ(python(kLinePoints, "points.py", quoted(world.string())), "3 3 3") << slurp(world);
}

// Buttons clicked while another is held: the page sees each of those presses and releases as a move
// of the held pointer, never as a press. With the page stopped while they are made and slow over
// every pointer event once it goes on, it answers the window between those moves, counting no press;
// F pressed at once after the last release must still reach it after that release.
TEST_F(DrawnMap, FAfterClicksMadeWhileAButtonIsHeldReachesASlowPageAfterTheLastRelease) {
  make_sheet("The Fens");
  const Box sheet = box("drawnStage");
  keys("d");
  ASSERT_TRUE(wait_page("drawnTool", "line"));
  ask_page(
      "window.__order = []; for (const type of ['pointerup', 'keydown']) addEventListener(type, (e) => {"
      " if (e.isTrusted) window.__order.push(type); }, true);"
      " for (const type of ['pointerdown', 'pointermove', 'pointerup']) addEventListener(type, () => {"
      " const end = performance.now() + 20; while (performance.now() < end); }, true); ''");
  const auto held_through = [](const std::string& held, const std::string& clicked) {
    std::string steps = "mousedown " + held;
    for (int i = 0; i < 6; ++i) steps += " click " + clicked;
    return steps + " mouseup " + held;
  };
  for (const std::string& row : {held_through("1", "2"), held_through("1", "8")}) {
    ask_page("window.__order = []; ''");
    const pid_t page = web_process();
    ASSERT_GT(page, 0) << "no page process under the window";
    kill(page, SIGSTOP);
    run(environment() + "xdotool mousemove --sync " + std::to_string(sheet.x(0.5)) + " " +
        std::to_string(sheet.y(0.5)) + " " + row + " key f");
    kill(page, SIGCONT);
    const auto order = [&] { return ask_page("window.__order.join(' ')"); };
    for (int i = 0; i < 200 && order() != "pointerup keydown" && order() != "keydown pointerup"; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(order(), "pointerup keydown") << row << ": " << status_line();
  }
}

// A release the page never gets (it went to the menu its press opened) keeps the next key waiting
// only until the page has been quiet a few answers, never for the window's whole bound of questions
// (100, a second and more): counted here as the window's questions while the key waited, which the
// page reads as its key count, less the keys it counted itself.
TEST_F(DrawnMap, TheFirstKeyAfterAMenuClosedByEscapeOrAChordWaitsForFewQuestions) {
  make_sheet("The Fens");
  const Box sheet = box("drawnStage");
  ask_page(
      "(() => { let keys = window.__sorvelKeysSeen; window.__reads = 0; window.__keys = 0;"
      " Object.defineProperty(window, '__sorvelKeysSeen', { configurable: true, get() { window.__reads++;"
      " return keys; }, set(v) { keys = v; } }); addEventListener('keydown', (e) => { if (!e.isTrusted) "
      "return;"
      " window.__keys++; if (e.key === 'Shift') window.__shift = 1; }, true); return ''; })()");
  const std::string at = std::to_string(sheet.x(0.5)) + " " + std::to_string(sheet.y(0.5));
  const std::string menu_closed = " sleep 0.5 key Escape sleep 0.3 mousemove --sync " + at + " click 1";
  for (const std::string& row : {"click 3" + menu_closed, "mousedown 1 click 3 mouseup 1" + menu_closed,
                                 std::string("mousedown 8 click 1 mouseup 8")}) {
    ask_page("window.__reads = window.__keys = window.__shift = 0; ''");
    run(environment() + "xdotool mousemove --sync " + at + " " + row + " key shift");
    for (int i = 0; i < 100 && ask_page("String(window.__shift)") != "1"; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(ask_page("String(window.__shift)"), "1") << row;
    EXPECT_LT(std::stoi(ask_page("String(window.__reads - window.__keys)")), 50) << row;
  }
}
