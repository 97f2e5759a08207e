// A voice memo transcribed in the real window, by keys at 1280x800: a new book and its new World
// with one entry; the memo recorded earlier sits on the entry; the author turns local AI work on,
// asks for the text, reviews it and keeps it, and the saved World holds it. The speech engine is
// the stand-in library with a scripted model in the speech pack's folder (no whisper.cpp here).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// The speech helpers come before the window fixture, whose X11 headers define `Bool`.
#include "tests/speech/speech_fixture.hpp"
// (keep this order)
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

void write_to(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST_F(WritingRoom, AVoiceMemoIsTranscribedReviewedAndKept) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("The Fens"));
  const fs::path book = dir_ / "home" / "Sorvel" / "The-Fens.bookproj", world = book / "world.json";
  ASSERT_TRUE(create_the_world("Fenland"));
  keys("ctrl+shift+n");
  ASSERT_TRUE(wait_focus("INPUT#new-entry-name"));
  type("Ada Reed");
  keys("Tab");
  type("pilot");
  keys("Return");
  ASSERT_TRUE(wait_page("worldEntries", "1"));
  keys("ctrl+s");
  for (int i = 0; i < 300 && slurp(world).find("Ada Reed") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  stop();

  // The memo as a recording leaves it on the entry, and the speech pack in its folder.
  using namespace sorvel::speech_testing;
  std::string text = slurp(world);
  const std::string name = "\"name\": \"Ada Reed\",";
  ASSERT_NE(text.find(name), std::string::npos) << text;
  text.insert(text.find(name) + name.size(),
              std::string("\n      \"voiceMemos\": [{\"id\": \"5d0b7f1e-8a3c-4e2b-9f61-0c2d4b6a8e11\", "
                          "\"title\": \"Fog at the lock\", "
                          "\"asset\": \"") +
                  kVoiceAsset + "\", \"durationMs\": 1500}],");
  write_to(world, text);
  write_to(book / "world" / kVoiceAsset, wav(tone(1.5, 48'000), 48'000));
  const fs::path home = dir_ / "home";
  fs::create_directories(home / ".sorvel" / "speech");
  fs::copy_file(SORVEL_WHISPER_STAND_IN, home / ".sorvel" / "speech" / "libwhisper.so");
  const std::string model =
      test_model("segment 0 90 The fog lies low on the lock.\nsegment 90 140 Ada waits.\n");
  write_to(home / ".sorvel" / "speech" / "ggml-base.bin", model);
  name_test_model(model);

  open(book, "The Fens");
  ASSERT_TRUE(choose_the_world());
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(focus_on("Ada Reed"));
  keys("Return");
  ASSERT_TRUE(focus_on("Transcription on this computer"));
  keys("Return");
  ASSERT_TRUE(focus_on("local-ai-enabled"));
  keys("space");
  ASSERT_TRUE(wait_page("localAi", "on"));
  ASSERT_TRUE(focus_on("memo-transcribe-0", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("memoTranscription", "review")) << page_value("memoTranscription");
  shot("memo-transcript-review.png");
  ASSERT_TRUE(focus_on("memo-keep-0"));
  keys("Return");
  ASSERT_TRUE(wait_page("memoTranscription", "kept"));
  keys("ctrl+s");
  for (int i = 0; i < 300 && slurp(world).find("Ada waits.") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_NE(slurp(world).find("The fog lies low on the lock."), std::string::npos) << slurp(world);
  EXPECT_NE(slurp(world).find("Ada waits."), std::string::npos);
}
