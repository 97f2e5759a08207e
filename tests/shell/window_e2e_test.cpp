// The real program under a virtual display, used as a person would: it opens its main
// window, the page comes from the embedded table, a command answers through the bridge,
// an event arrives, and the page's requests for new windows open World reference windows
// one at a time; closing the window goes through the exit guard and the page's
// confirmation. The program's test hook (SORVEL_E2E_REPORT) writes what the page shows
// and a snapshot of the window; this test judges both.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// After GDK: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/narration/capture_fixture.hpp"
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace sorvel::testing::room;
namespace capture_testing = sorvel::capture_testing;

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

// The program on the test's own display, run to its end (it stops by itself once its report is
// written).
class WindowTest : public WritingRoom {
 protected:
  Outcome run_to_end(const std::string& variables, const std::string& link) {
    Outcome r;
    r.output = run("timeout -k 5 120 " + environment() + "SORVEL_E2E_REPORT=" + dir_.string() + " " +
                       variables + " " + kProgram + " " + quoted(link),
                   &r.status);
    return r;
  }
};

using NoDisplay = TestHome;

}  // namespace

TEST_F(WindowTest, OpensTheFirstPageAndTheBridgeWorksBothWays) {
  // Two local pictures: the window lets the first into its asset scope, as a picked file.
  const auto picture = [&](const char* name, int w, int h) {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    gdk_pixbuf_fill(p, 0x336699ff);
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(gdk_pixbuf_save(p, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(p);
    return path;
  };
  const std::string allowed = picture("in scope.png", 3, 2), refused = picture("outside.png", 5, 4);
  // A stand-in microphone of two seconds, 8 kHz mono, for the microphone test's clip.
  const fs::path microphone = dir_ / "microphone.wav";
  capture_testing::write_source(microphone, std::vector<double>(16000, 3000), 8000, 1, 16);
  const Outcome r = run_to_end(quoted("SORVEL_E2E_ASSET=" + allowed + ":" + refused) + " " +
                                   quoted("SORVEL_TEST_MICROPHONE=" + microphone.string()),
                               "sorvel://book/open?id=7");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string report = slurp(dir_ / "report.json");
  ASSERT_FALSE(report.empty()) << r.output;

  // What the page shows, as its own script wrote it.
  for (const char* expected :
       {"\"state\":\"ready\"", "\"name\":\"Sorvel\"", "\"version\":\"1.45.2\"",
        "\"command\":\"answered true\"", "\"event\":\"arrived: hello from the page\"",
        "\"acl\":\"Command plugin:updater|check not allowed by ACL\"", "\"csp\":\"enforced",
        "\"worker\":\"answered 42\"", "\"url\":\"sorvel-app://localhost/index.html\"",
        "\"window_title\":\"Sorvel\"",
        // about:blank three times: labels 1, 2, 3, each replacing the one
        // before; another address opens nothing.
        "\"windows\":[\"main\",\"world-reference-3\"]", "\"views_made\":4",
        // asset://localhost serves a file in the scope and nothing else.
        "\"assets\":{\"allowed\":\"3x2\",\"refused\":\"error\"",
        // a typed array reaches the dispatcher as a byte body
        "expected a JSON value for key event but the call carried bytes",
        // and a byte answer, the microphone test's WAV clip, reaches the page as bytes
        "\"clip\":\"RIFF 32044\"",
        // the page fetches its own files
        "\"fetched\":\"200 text/css\"",
        // and keeps data in local storage and IndexedDB, below the test's own XDG data folder
        "\"storage\":\"kept indexeddb\"",
        // the link the program was started with reaches the page, though it came early
        "\"links\":\"Opened with sorvel://book/open?id=7\"",
        // and is what the deep-link query answers; the scoped plug-ins refuse before any contact
        "\"current\":\"[\\\"sorvel://book/open?id=7\\\"]\"",
        "\"scoped\":\"url not allowed on the configured scope: http://127.0.0.1:8001/ | "
        "Not allowed to open url https://sorvel.app/auth/desktop/x\""})
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  // The page and its files came from the embedded table.
  for (const char* served : {"200 sorvel-app://localhost/index.html -> /index.html",
                             "200 sorvel-app://localhost/assets/app.js -> /assets/app.js",
                             "200 sorvel-app://localhost/assets/app.css -> /assets/app.css"})
    EXPECT_NE(report.find(served), std::string::npos) << served << "\n" << report;

  EXPECT_TRUE(fs::exists(dir_ / "home/data/sorvel/localstorage")) << "web data outside the XDG data folder";
  // The page can play the front end's sounds: WAVE and AAC in MP4 ("maybe" or "probably").
  const std::size_t media = report.find("\"media\":\"");
  ASSERT_NE(media, std::string::npos) << report;
  const std::string playable = report.substr(media + 9, report.find('"', media + 9) - media - 9);
  EXPECT_EQ(playable.find("no"), std::string::npos) << playable;
  EXPECT_EQ(std::count(playable.begin(), playable.end(), ' '), 1) << playable;

  // A page of another origin shown in the main window gets no bridge.
  EXPECT_EQ(slurp(dir_ / "remote.json"), "{\"bridge\":\"undefined\",\"url\":\"http://127.0.0.1:9/\"}\n");

  // The snapshot: the full 1280 x 800 page on paper, the name in ink, and the header rule
  // in the colour the page gives it only when every check passed.
  GError* error = nullptr;
  GdkPixbuf* shot = gdk_pixbuf_new_from_file((dir_ / "window.png").c_str(), &error);
  ASSERT_NE(shot, nullptr) << (error ? error->message : "");
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 1280);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), 800);
  const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* px = gdk_pixbuf_read_pixels(shot);
  long paper = 0, ink = 0, ready_rule = 0, failed_rule = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1280; ++x) {
      const guchar* p = px + y * stride + x * channels;
      const auto is = [&](int r, int g, int b) {
        return std::abs(p[0] - r) < 6 && std::abs(p[1] - g) < 6 && std::abs(p[2] - b) < 6;
      };
      paper += is(0xf6, 0xf0, 0xe1);
      ink += is(0x1f, 0x3a, 0x5f);
      ready_rule += is(0x1d, 0x6b, 0x3a);
      failed_rule += is(0x9a, 0x2b, 0x1f);
    }
  g_object_unref(shot);
  EXPECT_GT(paper, 1280L * 800 / 2);
  EXPECT_GT(ink, 2000);            // the mark and the heading
  EXPECT_GT(ready_rule, 600 * 3);  // the header rule, 4 px high and about 650 wide
  EXPECT_LT(failed_rule, 100);
}

TEST_F(WindowTest, OpensTheSampleBookFromTheShelf) {
  // The sample book is made the way the shelf's button makes it, then opened by its link.
  const fs::path path = project(invoke("create_sample_project", "{}"));
  const Outcome r = run_to_end("", "sorvel://book/open?path=" + path.string());
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string report = slurp(dir_ / "report.json");
  ASSERT_FALSE(report.empty()) << r.output;
  EXPECT_NE(report.find("\"state\":\"ready\""), std::string::npos) << report;
  // The shelf lists the book by its title, and the book view shows its title and its outline.
  const std::size_t shelf = report.find("\"shelf\":\""), book = report.find("\"book\":\"");
  ASSERT_NE(shelf, std::string::npos) << report;
  ASSERT_NE(book, std::string::npos) << report;
  EXPECT_NE(report.find("The Specimen Book", shelf), std::string::npos) << report;
  // Its card says how long it is and that it was never exported.
  EXPECT_NE(report.find("words · 6 chapters · Not exported yet", shelf), std::string::npos) << report;
  const std::string view = report.substr(book, report.find("\",\"", book) - book);
  for (const char* expected :
       {"The Specimen Book", "One Leaf of Every Kind", "by Various Authors", "Part The Blocks",
        "Chapter 1 Prose, Verse and Song", "Chapter 2 Voices", "Chapter 6 Objects That Tell a Story",
        "Back matter Where every piece comes from"})
    EXPECT_NE(view.find(expected), std::string::npos) << expected << "\n" << view;
}

TEST_F(NoDisplay, SaysPlainlyWhenThereIsNoDisplay) {
  Outcome r;
  r.output = run("env -u DISPLAY -u WAYLAND_DISPLAY " + home_environment() + "timeout -k 5 60 " + kProgram,
                 &r.status);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("error while building Sorvel app: Sorvel cannot open its window: no display was found"),
            std::string::npos)
      << r.output;
}
