// An author's links to music and video in the real window, by real keys: a new book, its new
// World, one entry; an address pasted from Spotify with its tracking part is kept in the one form
// the World stores, an address of no such service is refused in a sentence; the link plays in a
// player window of its own (its title the link's), which the entry's page closes again; a YouTube
// link says in words that it opens with the service instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-media";

class WorldMedia : public WritingRoom {
 protected:
  fs::path books() { return dir_ / "home" / "Sorvel"; }
  std::string windows_named(const std::string& title) {
    return run(environment() + "xdotool search --onlyvisible --name " + quoted("^" + title + "$"));
  }
  bool wait_windows(const std::string& title, bool shown) {
    for (int i = 0; i < 300; ++i) {
      if (windows_named(title).empty() != shown) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  void media_shot(const std::string& name) {
    fs::create_directories(kShots);
    run(environment() + "import -window root " + (kShots / name).string());
  }
  void add_link(const std::string& title, const std::string& address) {
    ASSERT_TRUE(focus_on("link-title"));
    type(title);
    keys("Tab");
    type(address);
    keys("Return");
  }
};

}  // namespace

TEST_F(WorldMedia, ALinkIsKeptPlayedInItsOwnWindowAndClosed) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("Songs of Ash"));
  const fs::path book = books() / "Songs-of-Ash.bookproj", world = book / "world.json";
  const std::string main_window = shown_window("Songs of Ash — Sorvel");
  ASSERT_FALSE(main_window.empty());

  ASSERT_TRUE(create_the_world("Ashlands"));
  keys("ctrl+shift+n");
  ASSERT_TRUE(wait_focus("INPUT#new-entry-name"));
  type("Mara");
  keys("Return");
  ASSERT_TRUE(wait_page("worldEntries", "1"));

  // Not a page of the three services: refused in words, nothing added.
  add_link("Somewhere", "https://example.org/song/1");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(wait_page(
      "worldLinkSaid",
      "That address is not a song, album, playlist or video page of YouTube, Apple Music or Spotify."));
  keys("ctrl+a BackSpace shift+Tab ctrl+a BackSpace");

  // Pasted with its tracking part: kept without it.
  add_link("Night Song", "https://open.spotify.com/intl-de/track/4uLU6hMCjMI75M1A2tKUQC?si=9f3a");
  ASSERT_FALSE(HasFatalFailure());
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "\"url\": \"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC\""))
      << slurp(world);
  EXPECT_EQ(slurp(world).find("si=9f3a"), std::string::npos);

  // Played in a window of its own, named after the link; closed again from the entry's page.
  ASSERT_TRUE(focus_on("link-play-0", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldLinkSaid", "“Night Song” is playing in its own window."));
  ASSERT_TRUE(wait_windows("Night Song — Sorvel", true));
  media_shot("player-open.png");
  // The player took the keyboard (the display has no window manager): it goes back to the book.
  run(environment() + "timeout 10 xdotool windowfocus --sync " + main_window);
  ASSERT_TRUE(focus_on("link-stop-0"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldLinkSaid", "The player of “Night Song” is closed."));
  ASSERT_TRUE(wait_windows("Night Song — Sorvel", false));

  // YouTube plays with the service: said in words, the way to it focused.
  add_link("Old Hymn", "https://youtu.be/dQw4w9WgXcQ?t=42");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(focus_on("link-play-1", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(
      wait_page("worldLinkSaid",
                "YouTube native playback is not yet supported on this device. Use the provider link."));
  ASSERT_TRUE(wait_focus("BUTTON#link-provider-1"));
  EXPECT_TRUE(windows_named("Old Hymn — Sorvel").empty());
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s")) << slurp(world);
  media_shot("youtube-refused.png");
  stop();
}
