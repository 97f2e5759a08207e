// The World's timeline in the real window at 1280×800 from an empty home, by real keys and clicks,
// on a World with a calendar of its own (eight months, a five-day week, a moon shown with events,
// an era) and events close together: a ten-year siege drawn as a span, labels that never cover
// each other, a lane for each track, a track made and chosen for an event, lengths in years, the
// week day and moon of each date, and the zoom by keys and buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/world/world_document.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

const fs::path kValeWorld = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/timeline/world.json";

class Timeline : public WritingRoom {
 protected:
  // The book made in an empty home with the Vale's World, open on the World's timeline.
  fs::path open_timeline() {
    const fs::path book = new_book("Vale Book");
    fs::copy_file(kValeWorld, book / "world.json");
    EXPECT_TRUE(open_world(book, "Vale Book"));
    keys("alt+2");
    EXPECT_TRUE(wait_page("worldSection", "Timeline"));
    return book / "world.json";
  }
  int width_of(const std::string& id) {
    return std::atoi(
        ask_page("Math.round(document.getElementById('" + id + "')?.getBoundingClientRect().width ?? 0)")
            .c_str());
  }
  // Every pair of marks whose boxes cross, by their names; empty when none covers another.
  std::string covered_labels() {
    return ask_page(
        "(() => { const m = [...document.querySelectorAll('.timeline-mark')].map((e) => [e.textContent, "
        "e.getBoundingClientRect()]); const out = []; for (let i = 0; i < m.length; i++) for (let j = i + 1; "
        "j < m.length; j++) { const a = m[i][1], b = m[j][1]; if (a.left < b.right && b.left < a.right && "
        "a.top < b.bottom && b.top < a.bottom) out.push(m[i][0] + ' / ' + m[j][0]); } return out.join('; '); "
        "})()");
  }
  // "lane: mark|mark; …" in the order drawn.
  std::string lanes() {
    return ask_page(
        "[...document.querySelectorAll('.timeline-lane')].map((l) => "
        "l.querySelector('.timeline-lane-name').textContent + ': ' + "
        "[...l.querySelectorAll('.timeline-mark')].map((m) => m.textContent).join('|')).join('; ')");
  }
  void click_on(const std::string& id) {
    const std::string at =
        ask_page("(() => { const r = document.getElementById('" + id +
                 "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' ' + "
                 "Math.round(r.top + r.height / 2); })()");
    run(environment() + "xdotool mousemove --sync " + at + " click 1");
  }
};

}  // namespace

TEST_F(Timeline, TracksAreMadeAndChosenASiegeIsASpanAndNoLabelCoversAnother) {
  const fs::path world = open_timeline();
  ASSERT_TRUE(wait_page_has("timelineStrip"));

  // The ten-year siege reaches across most of the strip, not a point at its start.
  const Box strip = box("timelineStrip");
  EXPECT_GT(width_of("event-bar-e-siege"), (strip.right - strip.left) * 7 / 10)
      << page_value("timelineStrip");
  // Four events on four days running, and a span under them: stacked, none covers another.
  EXPECT_EQ(covered_labels(), "");
  EXPECT_EQ(lanes(),
            "The War: The siege of Harrow|The treaty of Gull Cove; "
            "On no track: The Lamp is lit|Ada is born|Bram sails west|The long winter");
  // Dates tell the week day and the moon shown with events; lengths are in the calendar's units.
  const std::string siege = ask_page(
      "document.getElementById('event-edit-e-siege').closest('li').querySelector('.event-date').textContent");
  EXPECT_EQ(siege, "the 3rd of Frostwane, 312 TA · a Wodensday · Sel first quarter · lasting 10 years");
  const std::string winter = ask_page(
      "document.getElementById('event-edit-e-winter').closest('li').querySelector('.event-date')."
      "textContent");
  EXPECT_EQ(winter, "the 1st of Longnight, 315 TA · a Wodensday · Sel new · lasting 2 months");

  // A track made by keys, then chosen for Ada's birth in its editor.
  ASSERT_TRUE(focus_on("track-new-name"));
  type("Ada's road");
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#track-new-name"));
  ASSERT_TRUE(focus_on("event-edit-e-born", "shift+Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#event-edit-title"));
  ASSERT_TRUE(focus_on("event-edit-track"));
  keys("Down Down");  // No track, The War, Ada's road
  ASSERT_TRUE(focus_on("event-edit-done"));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#event-edit-e-born"));
  EXPECT_EQ(lanes(),
            "The War: The siege of Harrow|The treaty of Gull Cove; Ada's road: Ada is born; "
            "On no track: The Lamp is lit|Bram sails west|The long winter");
  EXPECT_EQ(covered_labels(), "");
  ask_page("document.querySelector('.timeline-strip-part').scrollIntoView({ block: 'start' })");
  shot("world-timeline-tracks.png");

  // The siege's editor gives its length as ten years.
  ASSERT_TRUE(focus_on("event-edit-e-siege", "shift+Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#event-edit-title"));
  EXPECT_EQ(ask_page("['years', 'months', 'days'].map((u) => document.getElementById('event-edit-' + "
                     "u).value).join(' ')"),
            "10 0 0");

  // The War renamed in its own box; Tab goes on to the next control, and the lane takes the name.
  ASSERT_TRUE(focus_on("track-name-0"));
  keys("ctrl+a");
  type("The Long War");
  keys("Tab");
  ASSERT_TRUE(wait_focus("BUTTON#track-remove-0"));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(page_value("focus").find("BUTTON#track-remove-0"), 0u) << page_value("focus");
  EXPECT_EQ(lanes().find("The Long War: The siege of Harrow"), 0u) << lanes();

  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "The Long War")) << slurp(world);
  auto saved = model::world_from_json_text(slurp(world));
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(saved->tracks.size(), 2u);
  EXPECT_EQ(saved->tracks[0].name, "The Long War");
  EXPECT_EQ(saved->tracks[1].name, "Ada's road");
  for (const auto& event : saved->events) {
    if (event.id == "e-born") {
      EXPECT_EQ(event.track.value_or(""), saved->tracks[1].id);
    } else if (event.id == "e-siege") {
      EXPECT_EQ(event.duration_days, 2403u) << "the siege's length changed unasked";
    }
  }
  stop();
}

TEST_F(Timeline, PlusAndMinusZoomAroundTheChosenEventAndTheButtonsZoomToo) {
  open_timeline();
  ASSERT_TRUE(wait_page_has("timelineStrip"));
  ASSERT_TRUE(focus_on("event-mark-e-lamp"));
  const int whole = width_of("event-bar-e-siege");
  ASSERT_GT(whole, 0);

  keys("plus");
  ASSERT_TRUE(wait_page("timelineZoom", "2"));
  keys("plus");
  ASSERT_TRUE(wait_page("timelineZoom", "4"));
  ASSERT_TRUE(wait_focus("BUTTON#event-mark-e-lamp"));
  EXPECT_NEAR(width_of("event-bar-e-siege"), whole * 4, 8);
  // The chosen event is still in sight, inside the scroller.
  EXPECT_EQ(
      ask_page("(() => { const m = document.getElementById('event-mark-e-lamp').getBoundingClientRect(), "
               "s = document.getElementById('timeline-scroller').getBoundingClientRect(); "
               "return String(m.left >= s.left && m.right <= s.right); })()"),
      "true");
  EXPECT_EQ(covered_labels(), "");
  keys("minus");
  ASSERT_TRUE(wait_page("timelineZoom", "2"));
  keys("0");
  ASSERT_TRUE(wait_page("timelineZoom", "1"));
  EXPECT_NEAR(width_of("event-bar-e-siege"), whole, 2);

  // The buttons, clicked.
  click_on("timeline-zoom-in");
  ASSERT_TRUE(wait_page("timelineZoom", "2"));
  click_on("timeline-zoom-in");
  ASSERT_TRUE(wait_page("timelineZoom", "4"));
  click_on("timeline-zoom-out");
  ASSERT_TRUE(wait_page("timelineZoom", "2"));
  click_on("timeline-zoom-all");
  ASSERT_TRUE(wait_page("timelineZoom", "1"));
  stop();
}
