// The window tests' own keyboard walk and clicks on a page slower than they are, under Xvfb from
// an empty home: a key taken late is not pressed again, and a click waits for its button to be
// laid out.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/room_fixture.hpp"

namespace sorvel::testing::room {
namespace {

class RoomFixture : public WritingRoom {};

TEST_F(RoomFixture, FocusOnStopsOnItsTargetWhenThePageTakesEachTabLate) {
  start_on_shelf();
  // Four fields above the shelf and a page that takes a second over each Tab, as a busy one does;
  // the right Ctrl alone says where the focus is once every key sent before it has been handled.
  ask_page(
      "(() => { document.body.insertAdjacentHTML('afterbegin', ['a', 'b', 'c', 'd']"
      ".map((n) => `<input id=\"walk-${n}\">`).join(''));"
      " addEventListener('keydown', (e) => { if (e.key === 'Tab') { const until = Date.now() + 1000;"
      " while (Date.now() < until); } if (e.code === 'ControlRight') window.walkEnded = document.activeElement.id; },"
      " true); document.getElementById('walk-a').focus(); return 'ready'; })()");
  ASSERT_TRUE(wait_focus("INPUT#walk-a"));
  keys("Tab");  // to walk-b, a second later
  ASSERT_TRUE(focus_on("walk-c"));
  keys("Control_R");
  std::string ended;
  for (int i = 0; i < 300 && (ended = ask_page("window.walkEnded ?? ''")).empty(); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ended, "walk-c");
}

TEST_F(RoomFixture, AClickWaitsForItsButtonToStopMovingAndToBeUncovered) {
  start_on_shelf();
  // A button sliding to its place over a second and a half, under a veil taken away after two.
  ask_page(
      "(() => { document.body.insertAdjacentHTML('beforeend', '<button id=\"moving\" style=\"position: fixed;"
      " left: 100px; top: 300px; width: 160px; height: 60px; z-index: 9998; transition: left 1.5s linear\">Go</button>"
      "<div id=\"veil\" style=\"position: fixed; left: 0; top: 0; width: 1280px; height: 800px; z-index: 9999\"></div>');"
      " const b = document.getElementById('moving'); b.addEventListener('click', () => { b.textContent = 'clicked'; });"
      " requestAnimationFrame(() => requestAnimationFrame(() => { b.style.left = '700px'; }));"
      " setTimeout(() => document.getElementById('veil').remove(), 2000); return 'ready'; })()");
  ASSERT_TRUE(click_still("document.getElementById('moving')"));
  std::string said;
  for (int i = 0; i < 50 && (said = ask_page("document.getElementById('moving').textContent")) != "clicked"; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(said, "clicked");
}

}  // namespace
}  // namespace sorvel::testing::room
