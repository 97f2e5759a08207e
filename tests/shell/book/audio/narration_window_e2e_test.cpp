// Narration in the real window under a virtual display, driven by real keys: the imported novel's
// first chapter gets a take chosen in the file dialog, the check lists the rules it fails in words, and
// mastering writes an MP3 that passes them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace sorvel::testing::room;

TEST_F(WritingRoom, ATakeIsImportedCheckedAndMasteredFromTheNarrationPanel) {
  fs::create_directories(dir_ / "books");
  // A quiet take at 48 kHz with no room tone: sox makes it from espeak-ng's speech.
  const fs::path speech = dir_ / "speech.wav", take = dir_ / "quiet-take.wav";
  ASSERT_EQ(std::system(("espeak-ng -w '" + speech.string() +
                         "' 'The lamp was lit at dusk by the keeper, and the harbour slept. "
                         "Boats rocked on the black water until the bell rang at dawn.'")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("sox -D '" + speech.string() + "' -r 48000 '" + take.string() +
                         "' silence 1 1 0.01% gain -n -16 2>/dev/null")
                            .c_str()),
            0);
  // The novel imported from an empty home: its first chapter is the first script to narrate.
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  ASSERT_TRUE(focus_text());

  keys("ctrl+alt+n");
  ASSERT_TRUE(wait_page("panel", "Narration"));
  ASSERT_TRUE(wait_page("narrationTakes", "0"));
  ASSERT_TRUE(focus_on("narration-choose"));
  keys("Return");
  choose_in_dialog("Choose a take", take);
  ASSERT_TRUE(wait_page("narrationTakes", "1")) << page_value("narrationTakes");
  ASSERT_TRUE(wait_page_has("narrationFailed"));
  EXPECT_NE(page_value("narrationFailed"), "0");
  shot("narration-checked.png");

  ASSERT_TRUE(focus_on("narration-master"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationMastered", "1"));
  ASSERT_TRUE(wait_page("narrationFailed", "0")) << page_value("narrationFailed");
  shot("narration-mastered.png");

  const std::string record = invoke("narration_get", "{\"projectPath\":\"" + book.string() + "\"}");
  const auto at = record.find("\"masteredPath\":\"");
  ASSERT_NE(at, std::string::npos) << record;
  const std::string mp3 = record.substr(at + 16, record.find('"', at + 16) - at - 16);
  EXPECT_EQ(fs::path(mp3).parent_path(), book / "exports" / "narration");
  EXPECT_TRUE(fs::is_regular_file(mp3));
  // The panel names the mastered take by its file, never by a path of folders.
  const std::string listed =
      ask_page("[...document.querySelectorAll('.narration-state')].map((s) => s.textContent).join('|')");
  EXPECT_TRUE(listed.starts_with("Mastered: " + fs::path(mp3).filename().string() + "|")) << listed;
  EXPECT_EQ(listed.find('/'), std::string::npos) << listed;
  stop();
}

// The narrator's pronunciation sheet, from the Narration panel by keys: a name and how it is said
// are saved, changed by saving the name again, and removed.
TEST_F(WritingRoom, ANameAndHowItIsSaidAreKeptInThePronunciationSheet) {
  const fs::path book = new_book("Netherfield");
  open(book, "Netherfield");
  keys("ctrl+alt+n");
  ASSERT_TRUE(wait_page("panel", "Narration"));
  ASSERT_TRUE(wait_page("pronunciations", "0"));
  ASSERT_TRUE(focus_on("pronunciation-term"));
  type("Netherfield");
  keys("Tab");
  type("NETH-er-feeld");
  keys("Return");
  ASSERT_TRUE(wait_page("pronunciations", "1"));
  EXPECT_NE(slurp(book / "pronunciations.json").find("\"NETH-er-feeld\""), std::string::npos)
      << slurp(book / "pronunciations.json");
  // The same name again changes how it is said; there is still one entry.
  ASSERT_TRUE(focus_on("pronunciation-term", "shift+Tab"));
  type("netherfield");
  keys("Tab");
  type("NETHER-field");
  keys("Return");
  ASSERT_TRUE(wait_page("pronunciations", "1"));
  EXPECT_NE(slurp(book / "pronunciations.json").find("\"NETHER-field\""), std::string::npos);
  shot("narration-pronunciations.png");
  ASSERT_TRUE(focus_on("pronunciation-remove-0", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("pronunciations", "0"));
  stop();
}

// A file that is no recording is refused in words; a take of a second or two, mastered, is below
// the loudness rule once its room tone is added, and the check says why.
TEST_F(WritingRoom, AShortMasteredTakeSaysWhyItIsTooQuietAndANonRecordingIsRefusedInWords) {
  fs::create_directories(dir_ / "books");
  const fs::path speech = dir_ / "speech.wav", take = dir_ / "short-take.wav", broken = dir_ / "broken.wav";
  ASSERT_EQ(std::system(("espeak-ng -w '" + speech.string() + "' 'Yes.'").c_str()), 0);
  ASSERT_EQ(std::system(("sox -D '" + speech.string() + "' -r 44100 '" + take.string() +
                         "' silence 1 1 0.01% gain -n -16 2>/dev/null")
                            .c_str()),
            0);
  std::ofstream(broken, std::ios::binary) << std::string(4096, 'Z');
  ASSERT_FALSE(import_novel(dir_ / "books").empty());
  ASSERT_TRUE(focus_text());

  keys("ctrl+alt+n");
  ASSERT_TRUE(wait_page("panel", "Narration"));
  ASSERT_TRUE(focus_on("narration-choose"));
  keys("Return");
  choose_in_dialog("Choose a take", broken);
  ASSERT_TRUE(wait_page_has("panelSaid"));
  for (int i = 0; i < 100 && page_value("panelSaid").find("broken.wav") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_NE(page_value("panelSaid").find("cannot be read as a recording"), std::string::npos)
      << page_value("panelSaid");
  EXPECT_EQ(page_value("panelSaid").find("Invalid data"), std::string::npos);

  ASSERT_TRUE(focus_on("narration-choose"));
  keys("Return");
  choose_in_dialog("Choose a take", take);
  ASSERT_TRUE(wait_page("narrationTakes", "1"));
  ASSERT_TRUE(focus_on("narration-master"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationMastered", "1"));
  for (int i = 0; i < 100 && ask_page("document.getElementById('narration-why')?.textContent ?? ''").empty();
       ++i)
    std::this_thread::sleep_for(100ms);
  // One verdict: the rule mastering cannot meet is not said to be met by mastering, and the note
  // gives the length the list of checks gives.
  EXPECT_EQ(ask_page("document.getElementById('narration-verdict').textContent"),
            "1 of the retailer's rules is not met; mastering again cannot fix it, as the take is too short "
            "(see below).");
  const std::string length = ask_page(
      "[...document.querySelectorAll('.narration-checks li')].map((li) => li.textContent)"
      ".find((t) => t.includes('Length: '))?.replace(/^.*Length: /, '').replace(/ \\(needs.*$/, '') ?? ''");
  ASSERT_FALSE(length.empty());
  const std::string why = ask_page("document.getElementById('narration-why')?.textContent ?? ''");
  EXPECT_NE(why.find("This take is short (" + length +
                     "): the speech was levelled to the target, but the room tone"),
            std::string::npos)
      << why;
  shot("narration-short-master.png");
  stop();
}
