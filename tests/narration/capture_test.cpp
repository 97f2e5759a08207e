// The capture layer over the stand-in microphone: which input configuration opens, how device
// samples become mono floats, pieces taken back, limits, the recording claim, a microphone that
// fails or disappears, and the file a finished take is written to.
#include "src/audio/capture/capture.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <thread>

#include "json/record.hpp"
#include "src/audio/capture/capture_stream_error.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/writes/wav_pcm16.hpp"
#include "tests/narration/capture_fixture.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::audio {
namespace {

namespace fs = std::filesystem;
using capture_testing::eventually;
using capture_testing::use_microphone;
using capture_testing::write_source;

class CaptureTest : public persistence::testing::TempFolderTest {
 protected:
  // The microphone variables are process-wide and would otherwise reach the next test, including
  // one that wants the real device layer.
  void TearDown() override {
    ::unsetenv("SORVEL_TEST_MICROPHONE");
    ::unsetenv("SORVEL_TEST_MICROPHONE_MODE");
    TempFolderTest::TearDown();
  }
  // Samples are given in the units of the chosen format: raw integers for 8, 16 and 32 bits (128
  // is the middle of unsigned 8-bit), plain amplitudes when `floating`. A second call in the same
  // test overwrites the first file.
  fs::path source(const std::vector<double>& samples, std::uint32_t rate, std::uint16_t channels, int bits,
                  bool floating = false) {
    const fs::path path = root() / "source.wav";
    write_source(path, samples, rate, channels, bits, floating);
    return path;
  }
  static double seconds(CaptureHandle& handle) { return capture_state(handle).seconds; }
};

TEST(CaptureCandidates, FormatRankComesBeforeRateAndTheDefaultConfigurationComesLast) {
  using F = SampleFormat;
  // The 48 kHz float range wins although the 16-bit one offers 44.1 kHz, the rate preferred among
  // equals: the format is compared before the rate.
  const auto both = input_candidates(
      std::vector<InputConfigRange>{{2, 44100, 44100, F::I16}, {2, 48000, 48000, F::F32}}, std::nullopt);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], (InputConfig{2, 48000, F::F32}));
  // The range 8000 to 22050 holds neither 44.1 nor 48 kHz, so its top rate is taken. The device's
  // default configuration follows as the last resort, even with a format no range listed.
  const auto low =
      input_candidates(std::vector<InputConfigRange>{{1, 8000, 22050, F::I16}}, InputConfig{1, 16000, F::U8});
  EXPECT_EQ(low, (std::vector<InputConfig>{{1, 22050, F::I16}, {1, 16000, F::U8}}));
  // A range topping out at 48 kHz adds no second 48 kHz candidate; nearer 44.1 kHz comes first.
  const auto wide = input_candidates(std::vector<InputConfigRange>{{1, 8000, 48000, F::F32}}, std::nullopt);
  EXPECT_EQ(wide, (std::vector<InputConfig>{{1, 44100, F::F32}, {1, 48000, F::F32}}));
  EXPECT_TRUE(input_candidates(std::nullopt, std::nullopt).empty());
}

// A stream error's words: a device that is gone, or the device layer's failure under the
// capture service's own heading.
TEST(CaptureStreamError, AGoneDeviceOrTheDeviceLayersDescription) {
  // For a device that is gone the description is dropped, which is why "ignored" must not appear
  // in the sentence.
  EXPECT_EQ(capture_stream_error_message({InputError::Kind::NotAvailable, "ignored"}),
            "The microphone was disconnected, so recording stopped.");
  EXPECT_EQ(capture_stream_error_message({InputError::Kind::Other, "Connection terminated"}),
            "The microphone stopped: A backend-specific error has occurred: Connection terminated");
}

TEST(CapturePcm, SamplesAreScaledBy32767AndRoundedAwayFromZero) {
  // 0.5 * 32767 is 16383.5 and goes to 16384, its negative to -16384. Input beyond full scale is
  // limited, so 1.5 gives 32767, and -1.0 gives -32767 rather than -32768.
  const std::pair<float, int> cases[] = {{1.0f, 32767},   {-1.0f, -32767}, {0.5f, 16384},
                                         {-0.5f, -16384}, {1.5f, 32767},   {0.0f, 0}};
  for (auto [x, want] : cases) EXPECT_EQ(persistence::pcm16_sample(x), want) << x;
}

TEST_F(CaptureTest, DeviceFormatsBecomeMonoFloats) {
  // Unsigned 8-bit 128, 255 and 0, one sample each.
  use_microphone(source({128, 255, 0}, 8000, 1, 8));
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle) << handle.error();
  // Seconds times the rate is the number of samples held, so this waits for all three.
  ASSERT_TRUE(eventually([&] { return seconds(*handle) * 8000 >= 3; }));
  auto got = capture_samples_since(*handle, 0);
  ASSERT_TRUE(got);
  // Unsigned 8-bit maps through (v - 128) / 128: 128 gives 0, 255 gives 127 / 128 = 0.9921875, and
  // 0 gives -1.
  EXPECT_EQ(got->samples, (std::vector<float>{0.0f, 0.9921875f, -1.0f}));
  EXPECT_EQ(got->sample_rate_hz, 8000u);
}

TEST_F(CaptureTest, AStereoMicrophoneWhoseChannelsCancelIsCompletelySilent) {
  // Two stereo frames, each averaging 16384 and -16384 to 0. The silence is judged on the mono
  // mix, so a source with loud channels still counts as completely silent.
  use_microphone(source({16384, -16384, 16384, -16384}, 8000, 2, 16));
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) * 8000 >= 2; }));
  const auto finished = finish_capture_to_wav(std::move(*handle), root() / "out.wav");
  ASSERT_FALSE(finished);
  EXPECT_EQ(
      finished.error(),
      "That recording is completely silent, so it has not been kept. The sound server is most likely "
      "muting the microphone: open Settings › Sound › Input (or pavucontrol) and switch the microphone "
      "on, then record again. If it is already on, check the microphone at the top of this panel is the "
      "one you are speaking into.");
  EXPECT_FALSE(fs::exists(root() / "out.wav"));
}

TEST_F(CaptureTest, ATakeWhosePiecesWereAllTakenBackRecordedNothing) {
  use_microphone(source(std::vector<double>(800, 500), 8000, 1, 16));
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) == 0.1; }));
  // The return value is the length left after the piece is removed, here 0.0 because the single
  // piece held all 800 samples (0.1 s). Finishing then reports an empty take, a different refusal
  // from the one for silence.
  EXPECT_EQ(take_back_last_piece(*handle), 0.0);
  const auto finished = finish_capture_to_wav(std::move(*handle), root() / "out.wav");
  ASSERT_FALSE(finished);
  EXPECT_EQ(
      finished.error(),
      "Nothing was recorded. Check the microphone is the one you meant, and that your system's sound "
      "settings give Sorvel access to it.");
  EXPECT_FALSE(fs::exists(root() / "out.wav"));
}

TEST_F(CaptureTest, ALimitedCaptureKeepsExactlyItsAllowanceAndThenRefusesToResume) {
  // The source holds 4 s against an allowance of 3 s, so the capture has to cut inside audio the
  // device is still delivering and keep exactly 3 * 48000 = 144,000 samples.
  use_microphone(source(std::vector<double>(48000 * 4, 1000), 48000, 1, 16), "pace=20");
  auto handle = start_capture(std::nullopt, CaptureLimits{67'108'864, 3});
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return capture_state(*handle).limit_reached; }));
  const auto state = capture_state(*handle);
  EXPECT_EQ(state.seconds, 3.0);
  // Reaching the limit and leaving the recording state are waited for separately, since the second
  // may become visible a little after the first.
  ASSERT_TRUE(eventually([&] { return !capture_state(*handle).recording; }));
  pause_capture(*handle);
  // A take that ended at its limit stays ended: pausing it first does not make it resumable.
  EXPECT_EQ(resume_capture(*handle).error(),
            "This recording has stopped. Keep the captured audio and start a new take.");
}

TEST_F(CaptureTest, AudioThatIsNotANumberStopsALimitedCaptureAndShowsAsNoLevelInAnUnlimitedOne) {
  // One of the four samples is NaN. With limits the capture stops with an error and keeps none of
  // the samples; without limits it goes on and keeps all four.
  use_microphone(source({0.25, std::nan(""), 0.25, 0.25}, 8000, 1, 32, true));
  {
    // The inner scope drops this handle, which gives up the claim on recording. Without it the
    // unlimited start below would be refused.
    auto limited = start_capture(std::nullopt, CaptureLimits{2'000'000, 3});
    ASSERT_TRUE(limited) << limited.error();
    ASSERT_TRUE(eventually([&] { return capture_state(*limited).error.has_value(); }));
    EXPECT_EQ(*capture_state(*limited).error, "The microphone sent invalid audio, so recording stopped.");
    EXPECT_TRUE(capture_samples_since(*limited, 0)->samples.empty());
  }
  auto unlimited = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(unlimited) << unlimited.error();
  ASSERT_TRUE(eventually([&] { return capture_samples_since(*unlimited, 0)->samples.size() >= 4; }));
  const auto state = capture_state(*unlimited);
  EXPECT_FALSE(state.error.has_value());
  // The peak passes over the NaN and comes from 0.25, about -12 dB. The RMS takes the NaN in, and
  // JSON has no such number, so it is written as null.
  EXPECT_FLOAT_EQ(state.peak_db, 20.0f * std::log10(0.25f));
  const std::string shown = json::write_compact(state);
  EXPECT_NE(shown.find(R"("rmsDb":null)"), std::string::npos) << shown;
}

// Walks the piece list through its cases: a resume after audio opens a new piece, a resume
// straight after another adds none, and taking pieces back shortens the take from its end.
TEST_F(CaptureTest, PiecesBeginAtEachResumeAndAreTakenBackOneByOne) {
  use_microphone(source(std::vector<double>(4000, 500), 8000, 1, 16), "pace=4");
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) == 0.5; }));  // the source is played out
  pause_capture(*handle);
  ASSERT_TRUE(resume_capture(*handle));
  pause_capture(*handle);
  ASSERT_TRUE(resume_capture(*handle));  // no audio since the last resume: no new piece
  // The first piece is the 0.5 s of audio. The second was opened by the first resume and is still
  // empty, so the second resume finds nothing to close.
  EXPECT_EQ(capture_state(*handle).segments, 2u);
  // Removing the empty second piece leaves the first one's 0.5 s, and the next removal leaves
  // nothing. Taking a piece back also leaves the capture paused.
  EXPECT_EQ(take_back_last_piece(*handle), 0.5);
  EXPECT_TRUE(capture_state(*handle).paused);
  EXPECT_EQ(take_back_last_piece(*handle), 0.0);
  const auto state = capture_state(*handle);
  EXPECT_EQ(state.segments, 0u);
  EXPECT_EQ(state.seconds, 0.0);
  EXPECT_EQ(state.peak_db, -120.0f) << "two reads with no audio between them";
}

TEST_F(CaptureTest, OnlyOneRecordingRunsAtATime) {
  use_microphone(source(std::vector<double>(8000, 500), 8000, 1, 16));
  auto first = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(first);
  // While `first` lives, both another take and a microphone test are refused with the same words.
  // Moving the handle into a scope that ends destroys it, and with it the claim, so the last start
  // succeeds.
  EXPECT_EQ(start_capture(std::nullopt, std::nullopt).error(),
            "Finish the other Sorvel recording before starting another.");
  EXPECT_EQ(test_microphone(std::nullopt, {}).error(),
            "Finish the other Sorvel recording before starting another.");
  { CaptureHandle dropped = std::move(*first); }
  EXPECT_TRUE(start_capture(std::nullopt, std::nullopt));
}

TEST_F(CaptureTest, MicrophonesThatCannotOpenAreRefusedInWords) {
  const fs::path wav = source(std::vector<double>(800, 500), 8000, 1, 16);
  struct Case {
    const char* mode;
    std::optional<std::string> device;
    std::string want;
  };
  // The cases cover the ways a start can fail: no device, a named device that is not in the list,
  // one that will not open, one with no usable format, and one that opens but will not start.
  const Case cases[] = {
      {"none", std::nullopt, "No microphone is connected."},
      {"", "Studio USB", "That microphone is not there any more. Choose another one."},
      {"unavailable", std::nullopt,
       "That microphone is not available. Another app may be using it, it may have been unplugged, or "
       "microphone "
       "access may be turned off in your system privacy settings."},
      {"unsupported", std::nullopt,
       "Sorvel could not open a compatible input on this microphone. Try another microphone or import a "
       "recorded "
       "chapter."},
      {"fail-start", "Test microphone",
       "The microphone would not start: the test microphone refuses to start"},
  };
  for (const auto& c : cases) {
    use_microphone(wav, c.mode);
    // A refused start must hand back the claim on recording; otherwise the next case would get the
    // "other Sorvel recording" message instead of its own.
    auto started = start_capture(c.device, std::nullopt);
    ASSERT_FALSE(started) << c.mode;
    EXPECT_EQ(started.error(), c.want) << c.mode;
  }
  use_microphone(wav);
  auto listed = list_microphones();
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, (std::vector<model::MicrophoneInfo>{{"Test microphone", "Test microphone", true}}));
  EXPECT_TRUE(start_capture(std::nullopt, std::nullopt)) << "the claim is given back after every refusal";
}

TEST_F(CaptureTest, AnUnpluggedMicrophoneEndsTheTakeWithoutWritingIt) {
  // The source lasts 2 s but the device goes away after 0.2 s, so there is audio in the take when
  // the error arrives. Finishing still returns that error and writes no file.
  use_microphone(source(std::vector<double>(8000 * 2, 500), 8000, 1, 16), "unplug-after=0.2,pace=4");
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return capture_state(*handle).error.has_value(); }));
  const auto finished = finish_capture_to_wav(std::move(*handle), root() / "take.wav");
  EXPECT_EQ(finished.error(), "The microphone was disconnected, so recording stopped.");
  EXPECT_FALSE(fs::exists(root() / "take.wav"));
}

// Lowers the largest file this process may write, as a full disk would stop it, until dropped.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the cap then fails with EFBIG
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Starting from a copy of the old limits leaves the hard limit as it was. Only the soft one is
    // lowered, and a process may raise that again up to the hard limit, which the destructor
    // relies on.
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeCap() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

// The exact bytes expected for a take of `samples` samples at 8000 Hz, all 500 in the 16-bit
// source. As a float each is 500 / 32768; scaled by 32767 it is 499.98, which rounds back to 500.
std::string steady_take(std::uint64_t samples) {
  std::string expected = persistence::wav_header_16_mono(8000, samples);
  persistence::append_pcm16(expected, std::vector<float>(samples, 500.0f / 32768));
  return expected;
}

// A take of 8,000 samples is a 16,044-byte file, written 8 KiB at a time: a disk that fills
// before the first 8 KiB is a failed write, one that fills after it a file that cannot be
// completed. Either way the chapter's earlier take stays as it was and nothing else is left.
TEST_F(CaptureTest, FinishingTellsAFailedWriteFromAnUnfinishedFileAndKeepsTheEarlierTake) {
  struct Case {
    const char* why;
    std::optional<rlim_t> cap;
    const char* error;  // the start of the message; none: the take is kept
  };
  // With a cap of 4096 bytes the first 8192-byte buffer cannot be written whole. With 10000 the
  // first buffer fits and the rest of the 16,044 bytes does not, which gives the other message.
  const Case cases[] = {
      {"a disk full before the first buffer", 4096, "Could not write the recording: "},
      {"a disk full before the last buffer", 10000, "Could not finish writing the recording: "},
      {"room enough", std::nullopt, nullptr},
  };
  const fs::path chapter = root() / "book" / "take.wav";
  fs::create_directories(chapter.parent_path());
  // 3000 samples make a file of 6044 bytes, so the earlier take cannot be mistaken for the new one
  // of 16,044.
  const std::string earlier = steady_take(3000);
  { std::ofstream(chapter, std::ios::binary) << earlier; }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    use_microphone(source(std::vector<double>(8000, 500), 8000, 1, 16), "pace=4");
    auto handle = start_capture(std::nullopt, std::nullopt);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(eventually([&] { return seconds(*handle) == 1.0; }));
    Result<void> finished;
    {
      // The cap covers the finishing call alone. The next round's source file is itself 16,044
      // bytes and could not be written under it.
      std::optional<FileSizeCap> full;
      if (c.cap) full.emplace(*c.cap);
      finished = finish_capture_to_wav(std::move(*handle), chapter);
    }
    auto kept = persistence::read_file_limited(chapter, 1 << 20);
    ASSERT_TRUE(kept);
    if (c.error) {
      ASSERT_FALSE(finished);
      EXPECT_EQ(finished.error().rfind(c.error, 0), 0u) << finished.error();
      EXPECT_TRUE(*kept == earlier) << kept->size() << " bytes";
    } else {
      ASSERT_TRUE(finished) << finished.error();
      EXPECT_TRUE(*kept == steady_take(8000)) << kept->size() << " bytes";
    }
    std::vector<std::string> names;
    // Lists the folder to catch a partly written file left beside the take under another name.
    for (const auto& entry : fs::directory_iterator(chapter.parent_path()))
      names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"take.wav"});
  }
}

TEST_F(CaptureTest, WithoutASoundServerTheRealMicrophonesAnswerInWords) {
  // PulseAudio itself, pointed at a server that is not there: its library opens on first use and
  // its refusal becomes the layer's message.
  ::unsetenv("SORVEL_TEST_MICROPHONE");
  const fs::path nowhere = root() / "no-server";
  ::setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
  // Both answers are collected before the variable is cleared and before any assertion, because a
  // failing ASSERT returns at once and would leave PULSE_SERVER set for later tests.
  auto listed = list_microphones();
  auto started = start_capture(std::nullopt, std::nullopt);
  ::unsetenv("PULSE_SERVER");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().rfind("Could not read the list of microphones: ", 0), 0u) << listed.error();
  ASSERT_FALSE(started);
  // The same missing server reads differently here: listing reports the failure, while starting on
  // the default device finds no microphone.
  EXPECT_EQ(started.error(), "No microphone is connected.");
}

}  // namespace
}  // namespace sorvel::audio
