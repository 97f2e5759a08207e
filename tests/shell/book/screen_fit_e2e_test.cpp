// What opens over the window stays on a 1280 × 800 screen, by real keys and clicks: the file
// chooser the shelf opens for an import, and the outline's list of kinds to add, which sits at the
// foot of a long outline scrolled to its end.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

class ScreenFit : public WritingRoom {
 protected:
  // The X window's place and size on the screen, as xdotool reads them.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry geometry(const std::string& window) {
    Geometry g;
    const std::string said = run(environment() + "xdotool getwindowgeometry --shell " + window);
    for (const auto& [key, value] : {std::pair{"X=", &g.x}, std::pair{"Y=", &g.y},
                                     std::pair{"WIDTH=", &g.width}, std::pair{"HEIGHT=", &g.height}}) {
      const auto at = said.find(key);
      if (at != std::string::npos) *value = std::stoi(said.substr(at + std::string(key).size()));
    }
    return g;
  }
  Box box_of(const std::string& selector) {
    Box b;
    std::sscanf(ask_page("(() => { const e = document.querySelector(\"" + selector +
                         "\"); if (!e) return ''; const r = e.getBoundingClientRect(); "
                         "return [r.left, r.top, r.right, r.bottom].map(Math.round).join(','); })()")
                    .c_str(),
                "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  void click_at(int x, int y) {
    run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
  }
};

}  // namespace

TEST_F(ScreenFit, TheImportsFileChooserFitsTheScreen) {
  start_on_shelf();
  ASSERT_TRUE(focus_on("import-manuscript"));
  keys("Return");
  ASSERT_TRUE(wait_title("^Choose a manuscript$", 30s)) << slurp(dir_ / "window.log");
  std::string dialog;
  for (int i = 0; i < 300 && dialog.empty(); ++i) {
    dialog = shown_window("Choose a manuscript");
    if (dialog.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(dialog.empty());
  std::this_thread::sleep_for(1s);  // mapped at its final size
  const Geometry g = geometry(dialog);
  shot("file-chooser-fits.png");
  EXPECT_GE(g.x, 0);
  EXPECT_GE(g.y, 0);
  EXPECT_LE(g.x + g.width, 1280) << g.width;
  EXPECT_LE(g.y + g.height, 800) << g.height;
  keys("Escape");
}

TEST_F(ScreenFit, TheOutlinesKindListOpensWithinTheScreen) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Long Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Long Book");
  // Enough chapters that the outline is longer than the screen.
  for (int i = 0; i < 30; ++i) keys("ctrl+shift+n");
  for (int i = 0; i < 100 && box_of(".binder-add").bottom == 0; ++i) std::this_thread::sleep_for(100ms);
  ask_page(
      "(() => { const b = document.querySelector('.binder'); b.scrollTop = b.scrollHeight; return ''; })()");
  const Box chooser = box_of(".binder-add .add-kind");
  ASSERT_GT(chooser.bottom, 600) << "the outline is not long enough to show the fault";
  click_at(chooser.x(0.5), chooser.y(0.5));
  for (int i = 0; i < 50 && box_of("#add-kinds").bottom == 0; ++i) std::this_thread::sleep_for(100ms);
  const Box list = box_of("#add-kinds");
  shot("outline-kind-list.png");
  EXPECT_GT(list.bottom, list.top);
  EXPECT_GE(list.top, 0);
  EXPECT_LE(list.bottom, 800);
  // A kind is chosen by a click and added by "Add".
  click_at(list.x(0.5), list.top + (list.bottom - list.top) * 7 / 8);
  EXPECT_EQ(ask_page("document.querySelector('.binder-add .add-kind').textContent"), "Back matter");
}
