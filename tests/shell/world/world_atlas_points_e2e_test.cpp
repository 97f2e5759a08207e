// The atlas in the real window, by the mouse and keys: every point of a route lands where it is
// clicked, the first and the later ones alike (the map does not move under the pointer when the
// route has begun); pins are labelled with their entry's name when they have none of their own,
// and listed by name; a pin's entry is found by typing part of a name with a space in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

constexpr const char* kAtlasWorld = R"({"schemaVersion":37,"id":"w-coast","name":"The Salt Coast",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
"entities":[{"id":"cove","kind":"place","name":"Gull Cove"},{"id":"rock","kind":"place","name":"Gull Rock"},
{"id":"ada","kind":"character","name":"Ada Marrow"}],
"maps":[{"id":"m1","name":"The coast","image":"","width":1600,"height":1000,
"pins":[{"id":"p-zeta","x":0.8,"y":0.2,"label":"Zeal Point"},{"id":"p-cove","x":0.2,"y":0.3,"entity":"cove"},
{"id":"p-bare","x":0.5,"y":0.5}]}]})";

class AtlasPoints : public WritingRoom {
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
};

}  // namespace

TEST_F(AtlasPoints, EveryPointOfARouteLandsWhereItIsClickedAndPinsAreNamedAndListedByName) {
  const fs::path book = new_book("Atlas Book");
  std::ofstream(book / "world.json", std::ios::binary) << kAtlasWorld;
  ASSERT_TRUE(open_world(book, "Atlas Book"));
  keys("alt+6");
  ASSERT_TRUE(wait_page("worldSection", "Maps"));
  ASSERT_TRUE(wait_page("atlasFitted", "yes"));

  // The pins: the cove's pin carries the cove's name; the list goes by name, the unnamed last.
  EXPECT_EQ(
      ask_page("[...document.querySelectorAll('.atlas-pin-label')].map((t) => t.textContent).join('|')"),
      "Zeal Point|Gull Cove");
  EXPECT_EQ(ask_page("[...document.querySelectorAll('[id^=pin-item-]')].map((b) => b.textContent).join('|')"),
            "Gull Cove|Zeal Point|Unnamed pin");

  // A route: three points aimed at places of the map as the author sees it before the first.
  const Box map = box("mapStage");
  ASSERT_GT(map.right - map.left, 400) << page_value("mapStage");
  click(map.x(0.9), map.y(0.9));
  ASSERT_TRUE(wait_focus("DIV#atlas-stage"));
  keys("r");
  ASSERT_TRUE(wait_page("atlasTool", "route"));
  const int xs[] = {map.x(0.3), map.x(0.45), map.x(0.6)}, ys[] = {map.y(0.6), map.y(0.7), map.y(0.4)};
  std::string last;
  for (int i = 0; i < 3; ++i) {
    click(xs[i], ys[i]);
    last = wait_page_change("atlasDraftLast", last);
    EXPECT_TRUE(near(box("atlasDraftLast"), xs[i], ys[i]))
        << "point " << i + 1 << " clicked at " << xs[i] << "," << ys[i] << " is drawn at " << last;
    EXPECT_EQ(words(box("mapStage")), words(map)) << "the map moved after point " << i + 1;
  }
  keys("f");
  ASSERT_TRUE(wait_page("atlasRoutes", "1"));

  // The nameless pin given an entry typed in part, with its space: Gull Rock, not the cove.
  keys("v");
  ASSERT_TRUE(focus_on("pin-item-2", "Tab", 120));
  keys("Return");
  ASSERT_TRUE(focus_on("pin-entry", "Tab", 40));
  type("ull r");
  ASSERT_TRUE(wait_page("entryChoices", "Gull Rock"));
  keys("Return");
  keys("ctrl+s");
  EXPECT_TRUE(wait_world(book / "world.json", "\"entity\": \"rock\"")) << slurp(book / "world.json");
  EXPECT_NE(ask_page("[...document.querySelectorAll('.atlas-pin-label')].map((t) => t.textContent).join('|')")
                .find("Gull Rock"),
            std::string::npos);
}
