// The World reference window's rules, with a window and a shell double.
#include "src/commands/world/world_reference.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/updates/test_support.hpp"

namespace sorvel::commands {
namespace {

TEST(ReferenceBounds, WritesCompactAndReadsBothForms) {
  EXPECT_EQ(write_reference_bounds_json({-20, 30, 800, 600}), R"({"x":-20,"y":30,"width":800,"height":600})");
  struct Case {
    const char* text;
    bool ok;
  };
  // The array form gives x, y, width and height by position, so all four must be there. The object
  // form goes by name.
  const Case cases[] = {
      {R"({"x":-20,"y":30,"width":800,"height":600})", true},
      {R"({"height":600,"width":800,"y":30,"x":-20,"extra":true})", true},  // order free, others ignored
      {R"([-20,30,800,600])", true},
      {R"({"x":-20,"y":30,"width":800})", false},                      // height missing
      {R"({"x":-20,"x":1,"y":30,"width":800,"height":600})", false},   // a key twice
      {R"({"x":-20,"y":30,"width":-800,"height":600})", false},        // width is unsigned
      {R"({"x":2147483648,"y":30,"width":800,"height":600})", false},  // beyond 32 bits
      {R"({"x":1.5,"y":30,"width":800,"height":600})", false},
      {R"([-20,30,800])", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto bounds = read_reference_bounds(c.text);
    EXPECT_EQ(bounds.ok(), c.ok) << c.text;
    // Every accepted case holds the same numbers, so checking x and height, the first and last
    // entries of the array form, shows that both forms are read in the right order.
    if (c.ok) {
      EXPECT_EQ(bounds->x, -20);
      EXPECT_EQ(bounds->height, 600u);
    }
  }
}

// A saved position is restored or refused as a whole, never moved, while a size is adjusted to
// fit. Position and size are judged against the work areas of the monitors present now.
TEST(ReferenceBounds, RestoredOnlyWhereTheWindowStaysReachable) {
  const std::vector<WorkArea> one_screen = {{0, 0, 1920, 1080}};
  struct Case {
    ReferenceBounds saved;
    std::vector<WorkArea> areas;
    // The two types order their fields differently: saved bounds are x, y, width, height, but
    // restored ones are width, height, x, y. So saved {100, 100, 200, 150} becomes {360, 320, 100,
    // 100}: the size raised to its minimum, the position unchanged.
    std::optional<RestoredBounds> expected;
  };
  // On a screen 1920 wide, x = 1820 leaves 1920 - 1820 = 100 px and is refused, while 1819 leaves
  // 101 and passes. Likewise y = 1032 leaves 1080 - 1032 = 48 px and is refused. With two
  // monitors, x = 2000 lies 80 px inside the second. In the overflow case 2147483600 + 4294967295
  // = 6442450895, which no 32-bit type can hold. An empty list of areas restores nothing.
  const Case cases[] = {
      {{3000, 100, 800, 600}, one_screen, std::nullopt},                       // off the screen
      {{100, 100, 200, 150}, one_screen, RestoredBounds{360, 320, 100, 100}},  // grown to the minimum
      {{0, 0, 5000, 600}, one_screen, RestoredBounds{1920, 600, 0, 0}},        // shrunk to the work area
      {{1820, 10, 800, 600}, one_screen, std::nullopt},                        // exactly 100 px left: refused
      {{1819, 10, 800, 600}, one_screen, RestoredBounds{800, 600, 1819, 10}},
      {{10, 1032, 800, 600}, one_screen, std::nullopt},  // exactly 48 px below: refused
      {{2000, 50, 800, 600}, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, RestoredBounds{800, 600, 2000, 50}},
      {{-5, 10, 800, 600}, one_screen, std::nullopt},
      {{2147483647, 2147483647, 800, 600},
       {{2147483600, 2147483600, 4294967295u, 4294967295u}},
       RestoredBounds{800, 600, 2147483647, 2147483647}},  // no overflow in the sums
      {{10, 10, 800, 600}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto restored = restored_reference_bounds(c.saved, c.areas);
    // ASSERT and not EXPECT, because the lines below dereference both values and must not run when
    // only one is present.
    ASSERT_EQ(restored.has_value(), c.expected.has_value()) << c.saved.x << "," << c.saved.y;
    if (restored) {
      EXPECT_EQ(restored->width, c.expected->width);
      EXPECT_EQ(restored->height, c.expected->height);
      EXPECT_EQ(restored->x, c.expected->x);
      EXPECT_EQ(restored->y, c.expected->y);
    }
  }
}

// The setters only record their calls and leave `position` and `size` as they are. What gets saved
// is therefore what the test put in those fields, and `calls` shows what was restored and in which
// order.
struct FakeWindow final : ReferenceWindow {
  std::string name = "world-reference-1";
  // An empty `position` or `size` stands for a window that cannot report it.
  std::optional<std::pair<std::int32_t, std::int32_t>> position{{10, 20}};
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size{{640, 480}};
  std::vector<WorkArea> areas{{0, 0, 1920, 1080}};
  std::vector<std::string> calls;
  std::string label() const override { return name; }
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() const override { return position; }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> inner_size() const override { return size; }
  void set_inner_size(std::uint32_t w, std::uint32_t h) override {
    calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
  }
  void set_outer_position(std::int32_t x, std::int32_t y) override {
    calls.push_back("position " + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<WorkArea> monitor_work_areas() const override { return areas; }
};

TEST(ReferenceWindowLifecycle, RestoresSavesAndReportsItsEnd) {
  updates::test::TempFolder folder;
  const auto data = folder.path() / "local" / "sorvel";
  // Neither `local` nor `sorvel` exists yet, so the first save has to create the folders before it
  // can write the file.
  const auto file = data / "world-reference-window.json";
  std::vector<std::pair<std::string, std::string>> emitted;
  // Captures `emitted` by reference and copies both views into strings, since a view may not
  // outlive the call that passed it.
  const EmitToMain emit = [&](std::string_view name, std::string_view payload) {
    emitted.emplace_back(name, payload);
  };

  // First window: no file yet, built bounds stay; losing the focus saves (the folder is made).
  FakeWindow first;
  auto events = prepare_reference_window(first, Result<std::filesystem::path>(data), emit);
  // The returned handler is what saves and reports later on. It exists even when there was nothing
  // to restore.
  ASSERT_TRUE(events);
  EXPECT_TRUE(first.calls.empty());
  events->handle_reference_window_event(ReferenceWindowEvent::FocusLost);
  EXPECT_EQ(updates::test::read_text(file), R"({"x":10,"y":20,"width":640,"height":480})");

  // Moving and resizing save nothing; a close request saves; destruction reports the label.
  first.position = {{300, 200}};
  // The position has changed by now, so an unchanged file proves that this event does not save.
  events->handle_reference_window_event(ReferenceWindowEvent::Other);
  EXPECT_EQ(updates::test::read_text(file), R"({"x":10,"y":20,"width":640,"height":480})");
  events->handle_reference_window_event(ReferenceWindowEvent::CloseRequested);
  EXPECT_EQ(updates::test::read_text(file), R"({"x":300,"y":200,"width":640,"height":480})");
  events->handle_reference_window_event(ReferenceWindowEvent::Destroyed);
  // One message after all the events so far: saving emits nothing, only the destruction does. The
  // payload is JSON, so the label arrives with its quotes.
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].first, "world-reference-closed");
  EXPECT_EQ(emitted[0].second, R"("world-reference-1")");

  // A window whose position cannot be read writes nothing.
  first.position.reset();
  // The size is still readable, but half the bounds are not written: the whole save is skipped and
  // the earlier file stays.
  events->handle_reference_window_event(ReferenceWindowEvent::FocusLost);
  EXPECT_EQ(updates::test::read_text(file), R"({"x":300,"y":200,"width":640,"height":480})");

  // The next window opens where the last one was: size first, then position.
  FakeWindow second;
  second.name = "world-reference-2";
  ASSERT_TRUE(prepare_reference_window(second, Result<std::filesystem::path>(data), emit));
  // 640x480 is above the minimum and within the 1920x1080 work area, so the saved values come back
  // unchanged.
  EXPECT_EQ(second.calls, (std::vector<std::string>{"size 640x480", "position 300,200"}));

  // The file is read whole, however large: bounds followed by 9 MB of blanks still count.
  updates::test::write_bytes(file,
                             R"({"x":300,"y":200,"width":640,"height":480})" + std::string(9 << 20, ' '));
  FakeWindow padded;
  ASSERT_TRUE(prepare_reference_window(padded, Result<std::filesystem::path>(data), emit));
  // 9 << 20 is 9437184 blanks. A reader with a smaller size limit would drop the file and leave
  // `calls` empty.
  EXPECT_EQ(padded.calls, (std::vector<std::string>{"size 640x480", "position 300,200"}));

  // A damaged file is ignored as a whole and left for the next save to replace.
  updates::test::write_bytes(file, R"({"x":1,"y":2,"width":640})");
  FakeWindow third;
  // The height is missing, so not even the readable x, y and width are applied. The handler is
  // still returned, which lets a later save put good bounds in the file.
  ASSERT_TRUE(prepare_reference_window(third, Result<std::filesystem::path>(data), emit));
  EXPECT_TRUE(third.calls.empty());

  // Without a local data folder: nothing restored, no handler, so nothing saved or reported.
  FakeWindow fourth;
  EXPECT_FALSE(prepare_reference_window(fourth, Result<std::filesystem::path>(make_error("no home")), emit));
}

// The bounds are written in place on the window's thread: no replacing file, and no storage
// rule (here a pending import's marker in the folder) that could hold the window up or refuse it.
TEST(ReferenceWindowLifecycle, BoundsAreAPlainWrite) {
  updates::test::TempFolder folder;
  const auto data = folder.path() / "local" / "sorvel";
  const auto file = data / "world-reference-window.json";
  std::filesystem::create_directories(data);
  // Not valid bounds, so nothing is restored, but the file exists and has an inode to compare
  // afterwards.
  updates::test::write_bytes(file, "old");
  updates::test::write_bytes(data / ".world-import-transaction", "{}");
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  FakeWindow window;
  // No emit function is needed here, because the test never sends the Destroyed event that would
  // report.
  auto events = prepare_reference_window(window, Result<std::filesystem::path>(data), nullptr);
  ASSERT_TRUE(events);
  events->handle_reference_window_event(ReferenceWindowEvent::FocusLost);
  EXPECT_EQ(updates::test::read_text(file), R"({"x":10,"y":20,"width":640,"height":480})");
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Writing a temporary file and renaming it over the old one would put a different inode under
  // this name. The same number shows that the existing file was overwritten in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// Records requests but never changes `open`, so a label stays listed even after its destruction
// was requested.
struct FakeHost final : ReferenceWindowHost {
  std::vector<std::string> open{"main"};
  std::vector<std::string> requests;
  std::optional<std::string> refuse;
  std::vector<std::string> web_view_window_labels() const override { return open; }
  Result<void> post_destroy(std::string_view label) override {
    // A refusal returns before anything is recorded, so `requests` holds only what the host
    // accepted.
    if (refuse) return make_error(*refuse);
    requests.push_back("destroy " + std::string(label));
    return {};
  }
  Result<void> focus(std::string_view label) override {
    if (refuse) return make_error(*refuse);
    requests.push_back("focus " + std::string(label));
    return {};
  }
};

TEST(WorldReferenceCommand, ActionsByTheRules) {
  FakeHost host;
  using Label = std::optional<std::string>;
  // The result has two layers: an error when the call is refused, and otherwise an optional label.
  // `ok()` with an empty label means the call was allowed but there was nothing to act on.
  auto run = [&](std::string_view caller, std::string_view action, Label label) {
    return world_reference_window_command(&host, caller, action, label);
  };

  auto answer = run("main", "identify", std::nullopt);
  ASSERT_TRUE(answer.ok());
  EXPECT_FALSE(*answer);  // none open
  host.open.push_back("world-reference-3");
  answer = run("main", "identify", Label("ignored"));
  ASSERT_TRUE(answer.ok());
  // `identify` answers with the reference window that is open and takes no notice of the label
  // passed in.
  EXPECT_EQ(*answer, Label("world-reference-3"));

  EXPECT_FALSE(*run("main", "focus", Label("main")));               // not a reference label
  EXPECT_FALSE(*run("main", "close", Label("world-reference-2")));  // already gone
  // The label is judged before the action: without one, even an unknown action is no error. With
  // an open window's label the same word is refused below.
  EXPECT_FALSE(*run("main", "minimize", std::nullopt));             // no label: nothing happens
  EXPECT_FALSE(*run("main", "close", Label("world-reference-")));   // the prefix alone is no label
  EXPECT_TRUE(host.requests.empty());

  // Action names are matched exactly, so a capital letter or a stray blank makes them unknown.
  for (const char* unknown : {"minimize", "Close", " close", "focus "}) {
    answer = run("main", unknown, Label("world-reference-3"));
    ASSERT_FALSE(answer.ok()) << unknown;
    EXPECT_EQ(answer.error(), "Unknown reference window action.");
  }
  EXPECT_TRUE(run("main", "focus", Label("world-reference-3")).ok());
  EXPECT_TRUE(run("main", "close", Label("world-reference-3")).ok());
  EXPECT_EQ(host.requests,
            (std::vector<std::string>{"focus world-reference-3", "destroy world-reference-3"}));

  host.refuse = "The window is gone.";
  // Reaches the host although "close" was requested above, because the double still lists the
  // window. The host's own sentence is passed on unchanged.
  answer = run("main", "focus", Label("world-reference-3"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "The window is gone.");

  // Only the exact caller "main" is accepted. The check covers `identify` too, which changes
  // nothing, and a reference window cannot issue commands either.
  for (const char* caller : {"world-reference-3", "", "Main"}) {
    answer = run(caller, "identify", std::nullopt);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Open World from the writing desk.");
  }

  // Without a window at all nothing is open.
  answer = world_reference_window_command(nullptr, "main", "identify", std::nullopt);
  ASSERT_TRUE(answer.ok());
  EXPECT_FALSE(*answer);
}

TEST(WorldReferenceCommand, DestroyAllTakesOnlyReferenceWindows) {
  FakeHost host;
  // "world-referenc" is one letter short of the word and lacks the hyphen and number, so it must
  // be left alone along with "main" and "settings".
  host.open = {"main", "world-reference-1", "world-reference-7", "world-referenc", "settings"};
  destroy_reference_windows(host);
  EXPECT_EQ(host.requests,
            (std::vector<std::string>{"destroy world-reference-1", "destroy world-reference-7"}));
}

}  // namespace
}  // namespace sorvel::commands

namespace sorvel::commands {
namespace {

TEST(WorldReferenceWindow, LabelsAreNumberedOnceAndOnlyBlankPagesLoad) {
  const std::string first = next_reference_window_label();
  ASSERT_TRUE(is_reference_label(first));
  // The counter is shared by the whole process and other code may have used it before, so the test
  // reads the number it starts from and expects the next two, instead of assuming 1.
  const unsigned long n = std::stoul(first.substr(kReferenceLabelPrefix.size()));
  EXPECT_EQ(next_reference_window_label(), "world-reference-" + std::to_string(n + 1));
  EXPECT_EQ(next_reference_window_label(), "world-reference-" + std::to_string(n + 2));

  EXPECT_TRUE(allow_reference_navigation("about:blank"));
  // The address must equal about:blank exactly: a fragment, other letter case or an empty address
  // is refused.
  for (const char* url :
       {"about:blank#x", "ABOUT:BLANK", "https://example.org", "sorvel://localhost/index.html", ""})
    EXPECT_FALSE(allow_reference_navigation(url)) << url;
  EXPECT_EQ(kReferenceWindowTitle, "World \xE2\x80\x94 Sorvel");
}

}  // namespace
}  // namespace sorvel::commands
