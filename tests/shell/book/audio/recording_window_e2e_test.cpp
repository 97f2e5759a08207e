// Recording in the real window at 1280×800, by real keys, from the stand-in microphone (a WAV
// file played as a microphone, chosen by SORVEL_TEST_MICROPHONE): a new book's chapter recorded
// in the narration panel with a pause, a piece taken back and the take kept; and a voice note on
// a new World's entry recorded, paused, finished and attached from its saved takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/narration/capture_fixture.hpp"
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

class RecordingWindow : public WritingRoom {
 protected:
  void SetUp() override {
    WritingRoom::SetUp();
    std::vector<double> voice(8000 * 30);
    for (std::size_t i = 0; i < voice.size(); ++i)
      voice[i] = 9000 * std::sin(i * 0.07) * (0.6 + 0.4 * std::sin(i * 0.0005));
    sorvel::capture_testing::write_source(dir_ / "microphone.wav", voice, 8000, 1, 16);
    sorvel::capture_testing::use_microphone(dir_ / "microphone.wav");
  }
  void TearDown() override {
    ::unsetenv("SORVEL_TEST_MICROPHONE");
    ::unsetenv("SORVEL_TEST_MICROPHONE_MODE");
    WritingRoom::TearDown();
  }
  bool wait_seconds_at_least(int seconds) {
    for (int i = 0; i < 300; ++i) {
      const std::string shown = page_value("narrationSeconds");
      if (!shown.empty() && std::stoi(shown) >= seconds) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
};

}  // namespace

TEST_F(RecordingWindow, AChapterIsRecordedPausedTakenBackAndKeptInTheNarrationPanel) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Lantern\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Lantern");
  keys("ctrl+shift+n F6");
  type("The lamp was lit at dusk by the keeper.");
  save_and_wait(book / "book.json");

  keys("ctrl+alt+n");
  ASSERT_TRUE(wait_page("panel", "Narration"));
  ASSERT_TRUE(wait_page("narrationRecording", "none"));
  ASSERT_TRUE(focus_on("narration-record"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationRecording", "recording"));
  ASSERT_TRUE(wait_seconds_at_least(1));
  shot("narration-recording.png");
  ASSERT_TRUE(focus_on("narration-record-pause"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationRecording", "paused"));
  keys("Return");  // the same button now carries on
  ASSERT_TRUE(wait_page("narrationRecording", "recording"));
  ASSERT_TRUE(wait_seconds_at_least(2));
  ASSERT_TRUE(focus_on("narration-record-redo"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationRecording", "paused"));
  ASSERT_TRUE(focus_on("narration-record-pause"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationRecording", "recording"));
  ASSERT_TRUE(wait_seconds_at_least(2));
  ASSERT_TRUE(focus_on("narration-record-keep"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationTakes", "1"));
  ASSERT_TRUE(wait_page("narrationRecording", "none"));
  shot("narration-recorded.png");
  const std::string record = invoke("narration_get", "{\"projectPath\":\"" + book.string() + "\"}");
  EXPECT_NE(record.find("\"sourcePath\":\"" + (book / "narration").string()), std::string::npos) << record;
  int status = 0;
  const std::string seconds = run("soxi -D " + quoted((book / "narration").string()) + "/*.wav", &status);
  EXPECT_EQ(status, 0) << seconds;
  EXPECT_GE(std::atof(seconds.c_str()), 1.5) << seconds;
  stop();
}

TEST_F(RecordingWindow, AVoiceNoteIsRecordedOnAWorldEntryAndAttachedFromItsSavedTakes) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("The Lighthouse"));
  const fs::path book = dir_ / "home" / "Sorvel" / "The-Lighthouse.bookproj", world = book / "world.json";
  ASSERT_TRUE(create_the_world("The Northern Coast"));
  keys("ctrl+shift+n");
  ASSERT_TRUE(wait_focus("INPUT#new-entry-name"));
  type("Ann Quill");
  keys("Tab");
  type("character");
  keys("Return");
  ASSERT_TRUE(wait_page("worldEntries", "1"));

  ASSERT_TRUE(focus_on("voice-record"));
  keys("Return");
  ASSERT_TRUE(wait_page("voiceState", "recording"));
  ASSERT_TRUE(focus_on("voice-pause"));
  keys("Return");
  ASSERT_TRUE(wait_page("voiceState", "paused"));
  keys("Return");
  ASSERT_TRUE(wait_page("voiceState", "recording"));
  shot("world-voice-recording.png");
  ASSERT_TRUE(focus_on("voice-finish"));
  keys("Return");
  ASSERT_TRUE(wait_page("voiceState", "idle"));
  ASSERT_TRUE(wait_page("voiceDrafts", "1"));
  ASSERT_TRUE(focus_on("voice-attach-0"));
  keys("Return");
  for (int i = 0; i < 300 && slurp(world).find("\"voiceMemos\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  const std::string saved = slurp(world);
  ASSERT_NE(saved.find("\"voiceMemos\""), std::string::npos) << saved;
  const auto at = saved.find("\"asset\": \"voice-");
  ASSERT_NE(at, std::string::npos) << saved;
  const std::string asset = saved.substr(at + 10, saved.find('"', at + 10) - at - 10);
  EXPECT_TRUE(fs::is_regular_file(book / "world" / asset)) << asset;
  shot("world-voice-attached.png");
  stop();
}

// The take is filed under the chapter chosen when its recording began: in the imported novel,
// Chapter 1 chosen and recorded, then Chapter 8 chosen by the arrow keys while the recording goes
// on (the chapter list keeps the keyboard), and the take kept: it is Chapter 1's.
TEST_F(RecordingWindow, ATakeIsFiledUnderTheChapterChosenWhenItsRecordingBegan) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(
      books, fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md"));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  const fs::path book = only_book(books);

  keys("ctrl+alt+n");
  ASSERT_TRUE(wait_page("panel", "Narration"));
  ASSERT_TRUE(wait_page("narrationRecording", "none"));
  // The chapters as the panel lists them: "ID=LABEL|…".
  const std::string listed = ask_page(
      "[...document.querySelectorAll('input[name=narration-script]')].map((r) => "
      "`${r.id}=${r.labels[0].textContent}`).join('|')");
  const auto id_of = [&](const std::string& title) {
    const std::size_t at = listed.find("= " + title + " (");
    const std::size_t from = listed.rfind('|', at);
    return at == std::string::npos ? std::string()
                                   : listed.substr(from == std::string::npos ? 0 : from + 1,
                                                   at - (from == std::string::npos ? 0 : from + 1));
  };
  const std::string first = id_of("The Lamp on the Point"), eighth = id_of("The Drowned Bell");
  ASSERT_FALSE(first.empty()) << listed;
  ASSERT_FALSE(eighth.empty()) << listed;

  // Tab reaches the list at its chosen row, the title page; Down chooses the next.
  ASSERT_TRUE(focus_on("narration-script-0"));
  keys("Down");
  ASSERT_TRUE(wait_focus("INPUT#" + first + " "));
  ASSERT_TRUE(focus_on("narration-record"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationRecording", "recording"));
  ASSERT_TRUE(wait_seconds_at_least(1));
  // Back to the chapter list while recording, and down to the eighth chapter.
  ASSERT_TRUE(focus_on(first, "shift+Tab"));
  keys("Down Down Down Down Down Down Down");
  ASSERT_TRUE(wait_focus("INPUT#" + eighth + " "));
  ASSERT_TRUE(wait_seconds_at_least(2));
  ASSERT_TRUE(focus_on("narration-record-keep"));
  keys("Return");
  ASSERT_TRUE(wait_page("narrationTakes", "1"));
  ASSERT_TRUE(wait_page("narrationRecording", "none"));
  const std::string record = invoke("narration_get", "{\"projectPath\":\"" + book.string() + "\"}");
  const std::string index = first.substr(first.rfind('-') + 1);
  EXPECT_NE(record.find("\"scriptIndex\":" + index + ","), std::string::npos)
      << "the take is not Chapter 1's: " << record;
  stop();
}
