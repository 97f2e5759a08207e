// The narration recording commands in a started application, recording from the stand-in
// microphone: the slot with and without a take, keeping a take for a chapter, a silent take, a
// chapter that is gone, the microphone test, and a take that has no bound on its length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "src/app/events.hpp"
#include "src/export/common/base64.hpp"
#include "src/persistence/files/writes/growing_wav.hpp"
#include "src/platform/app_folders.hpp"
#include "tests/narration/capture_fixture.hpp"
#include "tests/narration/narration_fixture.hpp"

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using capture_testing::eventually;
using capture_testing::use_microphone;
using capture_testing::write_source;

class RecordingCommandsTest : public NarrationAppTest {
 protected:
  void SetUp() override {
    NarrationAppTest::SetUp();
    app.set_event_sink(&events);
    microphone = root() / "voice.wav";
    std::vector<double> tone(8000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 8000 * std::sin(i * 0.05);
    write_source(microphone, tone, 8000, 1, 16);
    use_microphone(microphone, "pace=4");
  }
  void TearDown() override {
    (void)call("narration_record_cancel", "{}");
    ::unsetenv("SORVEL_TEST_MICROPHONE");
    ::unsetenv("SORVEL_TEST_MICROPHONE_MODE");
    ::unsetenv("SORVEL_NARRATION_TAKE_MAX_MINUTES");
    NarrationAppTest::TearDown();
  }
  json::Value state() { return ok("narration_record_state", "{}"); }
  bool played_out() {
    return eventually([&] {
      auto s = state();
      return s.is_object() && s["seconds"].as_double() >= 1.0;
    });
  }
  fs::path spills() const { return *platform::application_local_data_folder() / "narration-recordings"; }
  fs::path microphone;
  app::RecordingEventSink events;
};

TEST_F(RecordingCommandsTest, WithNoTakeTheSlotAnswersNullOrSaysWhatIsMissing) {
  EXPECT_EQ(*call("narration_record_state", "{}"), "null");
  EXPECT_EQ(*call("narration_record_pause", "{}"), "null");
  EXPECT_EQ(*call("narration_record_cancel", "{}"), "null");
  EXPECT_EQ(refused("narration_record_resume", "{}"), "There is no recording to carry on with.");
  EXPECT_EQ(refused("narration_record_redo", "{}"), "There is no recording to take back.");
  EXPECT_EQ(refused("narration_record_finish", with_book(R"("scriptIndex":0)")),
            "There is no recording to keep.");
  const auto listed = call("narration_input_devices", "{}");
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, R"([{"id":"Test microphone","label":"Test microphone","isDefault":true}])");
}

TEST_F(RecordingCommandsTest, AFinishedTakeBecomesTheChaptersTakeInTheBooksNarrationFolder) {
  EXPECT_EQ(*call("narration_record_start", R"({"deviceId":null})"), "null");
  ASSERT_TRUE(played_out());
  const auto s = state();
  EXPECT_TRUE(s["recording"].as_bool());
  EXPECT_TRUE(s["heardAnything"].as_bool());
  EXPECT_EQ(s["sampleRateHz"].as_uint(), 8000u);
  // No failure is written as "error": null, not left out.
  EXPECT_NE(call("narration_record_state", "{}")->find(R"("error":null,"limitReached":false})"),
            std::string::npos);
  // A chapter that is not in the book leaves the take in the slot for another try.
  EXPECT_EQ(refused("narration_record_finish", with_book(R"("scriptIndex":3)")),
            "That chapter is no longer in this book. Reopen the Narration Studio to see the current list.");
  EXPECT_TRUE(state().is_object());
  auto record = ok("narration_record_finish", with_book(R"("scriptIndex":0)"));
  ASSERT_EQ(record["takes"].size(), 1u);
  const fs::path file = book / "narration" / "chapter-01-one.wav";
  EXPECT_EQ(record["takes"][0]["sourcePath"].as_string(), file.string());
  EXPECT_EQ(record["takes"][0]["measurement"]["sampleRateHz"].as_uint(), 8000u);
  EXPECT_EQ(fs::file_size(file), 44u + 16000u);
  EXPECT_EQ(*call("narration_record_state", "{}"), "null");
  EXPECT_TRUE(fs::is_empty(spills())) << "the take's working file moved into the book";
  // The same chapter again replaces the file and the take; a title that slugs to nothing stays empty.
  ASSERT_TRUE(call("narration_record_start", "{}"));
  ASSERT_TRUE(played_out());
  record = ok("narration_record_finish", with_book(R"("scriptIndex":0)"));
  EXPECT_EQ(record["takes"].size(), 1u);
  ASSERT_TRUE(call("narration_record_start", "{}"));
  ASSERT_TRUE(played_out());
  record = ok("narration_record_finish", with_book(R"("scriptIndex":2)"));
  EXPECT_TRUE(fs::exists(book / "narration" / "chapter-03-.wav"));
}

TEST_F(RecordingCommandsTest, ASilentTakeIsRefusedAndNothingIsKept) {
  use_microphone(microphone, "silent,pace=4");
  ASSERT_TRUE(call("narration_record_start", "{}"));
  ASSERT_TRUE(played_out());
  const std::string why = refused("narration_record_finish", with_book(R"("scriptIndex":0)"));
  EXPECT_EQ(why.rfind("That recording is completely silent, so it has not been kept.", 0), 0u) << why;
  EXPECT_EQ(*call("narration_record_state", "{}"), "null");
  EXPECT_FALSE(fs::exists(book / "narration"));
  EXPECT_TRUE(fs::is_empty(spills()));
}

TEST_F(RecordingCommandsTest, StartingAgainDiscardsTheEarlierTakeAndRedoEmptiesASinglePiece) {
  ASSERT_TRUE(call("narration_record_start", "{}"));
  ASSERT_TRUE(played_out());
  ASSERT_TRUE(call("narration_record_start", "{}"));
  EXPECT_LT(state()["seconds"].as_double(), 1.0);
  ASSERT_TRUE(played_out());
  EXPECT_EQ(*call("narration_record_redo", "{}"), "0.0");
  const auto s = state();
  EXPECT_TRUE(s["paused"].as_bool());
  EXPECT_EQ(s["segments"].as_uint(), 0u);
  EXPECT_EQ(*call("narration_record_cancel", "{}"), "null");
  EXPECT_TRUE(fs::is_empty(spills()));
}

TEST_F(RecordingCommandsTest, WithoutItsWorkingFolderATakeRecordsInMemory) {
  fs::create_directories(spills().parent_path());
  { std::ofstream(spills()) << "not a folder"; }
  EXPECT_EQ(*call("narration_record_start", "{}"), "null");
  ASSERT_TRUE(played_out());
  EXPECT_TRUE(state()["error"].is_null());
  ok("narration_record_finish", with_book(R"("scriptIndex":0)"));
  std::ifstream kept(book / "narration" / "chapter-01-one.wav", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  std::vector<float> heard(8000);
  for (std::size_t i = 0; i < heard.size(); ++i) heard[i] = float(std::int16_t(8000 * std::sin(i * 0.05))) / 32768;
  std::string expected = persistence::wav_header_16_mono(8000, heard.size());
  persistence::append_pcm16(expected, heard);
  EXPECT_TRUE(bytes == expected) << "the whole take, " << bytes.size() << " bytes";
  std::ifstream blocker(spills());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(blocker), std::istreambuf_iterator<char>()), "not a folder");
}

TEST_F(RecordingCommandsTest, StartingATakeRemovesWhatACrashLeftButNotATakeStillRecording) {
  fs::create_directories(spills());
  const fs::path left = spills() / "0b7c1a52-41d9-4e0f-9a8e-3f1d2c4b5a69.wav";
  const fs::path held = spills() / "6f1e2d3c-4b5a-4978-8a9b-0c1d2e3f4a5b.wav";
  const fs::path other = spills() / "notes.txt";
  for (const auto& path : {left, held, other}) std::ofstream(path) << "RIFF";
  // Another window's take holds its file as long as it records.
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  ASSERT_TRUE(call("narration_record_start", "{}"));
  EXPECT_FALSE(fs::exists(left)) << "a crash's leftover goes when the next take starts";
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(other)) << "only the folder's own recordings are touched";
  // The take now recording holds its own file too.
  persistence::remove_abandoned_recordings(spills());
  std::size_t recordings = 0;
  for (const auto& entry : fs::directory_iterator(spills())) recordings += entry.path().extension() == ".wav";
  EXPECT_EQ(recordings, 2u);
  EXPECT_EQ(*call("narration_record_cancel", "{}"), "null");
  ::close(holder);
  fs::remove(held);
  fs::remove(other);
  EXPECT_TRUE(fs::is_empty(spills()));
}

TEST_F(RecordingCommandsTest, ATakeHasNoBoundAndTheMicrophoneTestAnswersAClip) {
  // The setting that once bounded a take (here to 0.6 s) no longer stops it.
  ::setenv("SORVEL_NARRATION_TAKE_MAX_MINUTES", "0.01", 1);
  write_source(microphone, std::vector<double>(16000, 3000), 8000, 1, 16);
  ASSERT_TRUE(call("narration_record_start", "{}"));
  ASSERT_TRUE(eventually([&] { return state()["seconds"].as_double() >= 2.0; }));
  const auto s = state();
  EXPECT_FALSE(s["limitReached"].as_bool());
  EXPECT_TRUE(s["recording"].as_bool());
  EXPECT_EQ(refused("narration_microphone_test", "{}"),
            "Finish the other Sorvel recording before starting another.");
  ASSERT_TRUE(call("narration_record_finish", with_book(R"("scriptIndex":1)")));
  EXPECT_EQ(fs::file_size(book / "narration" / "chapter-02-two.wav"), 44u + 32000u);

  const auto clip = call("narration_microphone_test", R"({"meter":"__CHANNEL__:7"})");
  ASSERT_TRUE(clip) << clip.error();
  auto bytes = exporting::base64_decode(json::parse(*clip)->as_string());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 4), "RIFF");
  EXPECT_EQ(bytes->size(), 44u + 32000u) << "the stand-in's two seconds fit in the three-second test";
  EXPECT_GT(events.count("channel:7"), 0u);
}

}  // namespace
}  // namespace sorvel::narration_testing
