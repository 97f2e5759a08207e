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

#include "src/app/command_table.hpp"
#include "src/app/events.hpp"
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
  EXPECT_EQ(refused("narration_microphone_test", R"({"meter":"__CHANNEL__:7"})"),
            "Finish the other Sorvel recording before starting another.");
  ASSERT_TRUE(call("narration_record_finish", with_book(R"("scriptIndex":1)")));
  EXPECT_EQ(fs::file_size(book / "narration" / "chapter-02-two.wav"), 44u + 32000u);

  // The answer is the clip's own bytes, a WAV file, not text that stands for them.
  const auto clip = call("narration_microphone_test", R"({"meter":"__CHANNEL__:7"})");
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_TRUE(app::answers_bytes("narration_microphone_test"));
  EXPECT_FALSE(app::answers_bytes("narration_record_state"));
  EXPECT_EQ(clip->substr(0, 4), "RIFF");
  EXPECT_EQ(clip->size(), 44u + 32000u) << "the stand-in's two seconds fit in the three-second test";
  EXPECT_GT(events.count("channel:7"), 0u);
}

// The level goes to the front end's channel, which the test cannot do without.
TEST_F(RecordingCommandsTest, TheMicrophoneTestNeedsItsLevelChannel) {
  EXPECT_EQ(refused("narration_microphone_test", "{}"),
            "invalid args `meter` for command `narration_microphone_test`: command "
            "narration_microphone_test missing required key meter");
  EXPECT_EQ(refused("narration_microphone_test", R"({"meter":null})"),
            "invalid args `meter` for command `narration_microphone_test`: invalid channel reference");
}

}  // namespace
}  // namespace sorvel::narration_testing
