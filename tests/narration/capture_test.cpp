// The capture layer over the stand-in microphone: which input configuration opens, how device
// samples become mono floats, pieces taken back, limits, the recording claim, a microphone that
// fails or disappears, and the spill file a take is written to while it records.
#include "src/audio/capture/capture.hpp"
#include "src/audio/capture/capture_stream_error.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <thread>

#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/writes/growing_wav.hpp"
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
  void TearDown() override {
    ::unsetenv("SORVEL_TEST_MICROPHONE");
    ::unsetenv("SORVEL_TEST_MICROPHONE_MODE");
    TempFolderTest::TearDown();
  }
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
  const auto both = input_candidates(
      std::vector<InputConfigRange>{{2, 44100, 44100, F::I16}, {2, 48000, 48000, F::F32}}, std::nullopt);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], (InputConfig{2, 48000, F::F32}));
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
  EXPECT_EQ(capture_stream_error_message({InputError::Kind::NotAvailable, "ignored"}),
            "The microphone was disconnected, so recording stopped.");
  EXPECT_EQ(capture_stream_error_message({InputError::Kind::Other, "Connection terminated"}),
            "The microphone stopped: A backend-specific error has occurred: Connection terminated");
}

TEST(CapturePcm, SamplesAreScaledBy32767AndRoundedAwayFromZero) {
  const std::pair<float, int> cases[] = {{1.0f, 32767},   {-1.0f, -32767}, {0.5f, 16384},
                                         {-0.5f, -16384}, {1.5f, 32767},   {0.0f, 0}};
  for (auto [x, want] : cases) EXPECT_EQ(persistence::pcm16_sample(x), want) << x;
}

TEST_F(CaptureTest, DeviceFormatsBecomeMonoFloats) {
  // Unsigned 8-bit 128, 255 and 0, one sample each.
  use_microphone(source({128, 255, 0}, 8000, 1, 8));
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(eventually([&] { return seconds(*handle) * 8000 >= 3; }));
  auto got = capture_samples_since(*handle, 0);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->samples, (std::vector<float>{0.0f, 0.9921875f, -1.0f}));
  EXPECT_EQ(got->sample_rate_hz, 8000u);
}

TEST_F(CaptureTest, AStereoMicrophoneWhoseChannelsCancelIsCompletelySilent) {
  use_microphone(source({16384, -16384, 16384, -16384}, 8000, 2, 16));
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) * 8000 >= 2; }));
  const auto finished = finish_capture_to_wav(std::move(*handle), root() / "out.wav");
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().rfind("That recording is completely silent, so it has not been kept.", 0), 0u);
  EXPECT_FALSE(fs::exists(root() / "out.wav"));
}

TEST_F(CaptureTest, ALimitedCaptureKeepsExactlyItsAllowanceAndThenRefusesToResume) {
  use_microphone(source(std::vector<double>(48000 * 4, 1000), 48000, 1, 16), "pace=20");
  auto handle = start_capture(std::nullopt, CaptureLimits{67'108'864, 3});
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return capture_state(*handle).limit_reached; }));
  const auto state = capture_state(*handle);
  EXPECT_EQ(state.seconds, 3.0);
  ASSERT_TRUE(eventually([&] { return !capture_state(*handle).recording; }));
  pause_capture(*handle);
  EXPECT_EQ(resume_capture(*handle).error(),
            "This recording has stopped. Keep the captured audio and start a new take.");
}

TEST_F(CaptureTest, PiecesBeginAtEachResumeAndAreTakenBackOneByOne) {
  use_microphone(source(std::vector<double>(4000, 500), 8000, 1, 16), "pace=4");
  auto handle = start_capture(std::nullopt, std::nullopt);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) == 0.5; }));  // the source is played out
  pause_capture(*handle);
  ASSERT_TRUE(resume_capture(*handle));
  pause_capture(*handle);
  ASSERT_TRUE(resume_capture(*handle));  // no audio since the last resume: no new piece
  EXPECT_EQ(capture_state(*handle).segments, 2u);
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
  use_microphone(source(std::vector<double>(8000 * 2, 500), 8000, 1, 16), "unplug-after=0.2,pace=4");
  auto handle = start_capture(std::nullopt, std::nullopt, root() / "spill.wav");
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return capture_state(*handle).error.has_value(); }));
  const auto finished = finish_capture_to_wav(std::move(*handle), root() / "take.wav");
  EXPECT_EQ(finished.error(), "The microphone was disconnected, so recording stopped.");
  EXPECT_FALSE(fs::exists(root() / "take.wav"));
  EXPECT_FALSE(fs::exists(root() / "spill.wav")) << "a take given up on leaves no spill file";
}

TEST_F(CaptureTest, ASpilledTakeIsOnDiskWhileItRecordsAndTakingBackCutsTheFile) {
  use_microphone(source(std::vector<double>(8000, 500), 8000, 1, 16), "pace=4");
  const fs::path spill = root() / "spill.wav";
  // The header catches up at each checkpoint: the file on disk always reads as a whole WAV.
  auto header_samples = [&] {
    auto bytes = persistence::read_file_limited(spill, 1 << 20);
    if (!bytes || bytes->size() < 44) return std::uint64_t(0);
    const auto* d = reinterpret_cast<const unsigned char*>(bytes->data());
    return std::uint64_t(d[40] | d[41] << 8 | d[42] << 16 | std::uint32_t(d[43]) << 24) / 2;
  };
  {
    auto handle = start_capture(std::nullopt, std::nullopt, spill);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(eventually([&] { return header_samples() == 8000; }));
    EXPECT_EQ(fs::file_size(spill), 44u + 16000u);
    EXPECT_EQ(take_back_last_piece(*handle), 0.0);
    EXPECT_EQ(header_samples(), 0u);
    EXPECT_EQ(fs::file_size(spill), 44u);
    EXPECT_EQ(finish_capture_to_wav(std::move(*handle), root() / "take.wav").error(),
              "Nothing was recorded. Check the microphone is the one you meant, and that your system's sound "
              "settings give Sorvel access to it.");
  }
  auto handle = start_capture(std::nullopt, std::nullopt, spill);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) == 1.0; }));
  ASSERT_TRUE(finish_capture_to_wav(std::move(*handle), root() / "book" / "take.wav"));
  auto kept = persistence::read_file_limited(root() / "book" / "take.wav", 1 << 20);
  ASSERT_TRUE(kept);
  std::string expected = persistence::wav_header_16_mono(8000, 8000);
  persistence::append_pcm16(expected, std::vector<float>(8000, 500.0f / 32768));
  EXPECT_EQ(*kept, expected);
  EXPECT_FALSE(fs::exists(spill));
}

// Lowers the largest file this process may write, as a full disk would stop it, until dropped.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the cap then fails with EFBIG
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeCap() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

std::string steady_take(std::uint64_t samples) {
  std::string expected = persistence::wav_header_16_mono(8000, samples);
  persistence::append_pcm16(expected, std::vector<float>(samples, 500.0f / 32768));
  return expected;
}

TEST_F(CaptureTest, ASpillFileThatStopsTakingSamplesLeavesTheRestOfTheTakeInMemory) {
  use_microphone(source(std::vector<double>(8000, 500), 8000, 1, 16), "pace=4");
  const fs::path spill = root() / "spill.wav";
  std::optional<Result<CaptureHandle>> handle;
  {
    FileSizeCap full(4096);  // the spill file fills after about 2,000 samples
    handle.emplace(start_capture(std::nullopt, std::nullopt, spill));
    ASSERT_TRUE(*handle);
    ASSERT_TRUE(eventually([&] { return seconds(**handle) == 1.0; }));
    EXPECT_FALSE(capture_state(**handle).error) << "the take goes on";
    EXPECT_LE(fs::file_size(spill), 4096u);
  }
  ASSERT_TRUE(finish_capture_to_wav(std::move(**handle), root() / "book" / "take.wav"));
  auto kept = persistence::read_file_limited(root() / "book" / "take.wav", 1 << 20);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(*kept == steady_take(8000)) << "the samples on disk and in memory make one take, not "
                                          << kept->size() << " bytes";
  EXPECT_FALSE(fs::exists(spill));
}

TEST_F(CaptureTest, ASpillFileThatCannotBeMadeLeavesTheWholeTakeInMemory) {
  use_microphone(source(std::vector<double>(8000, 500), 8000, 1, 16), "pace=4");
  const fs::path blocker = root() / "blocker";
  { std::ofstream(blocker) << "not a folder"; }
  struct Case {
    const char* why;
    fs::path spill;
    std::optional<rlim_t> cap;
  };
  const Case cases[] = {
      {"a file where its folder should be", blocker / "spill.wav", std::nullopt},
      {"a disk too full for its header", root() / "spill.wav", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<Result<CaptureHandle>> handle;
    {
      std::optional<FileSizeCap> full;
      if (c.cap) full.emplace(*c.cap);
      handle.emplace(start_capture(std::nullopt, std::nullopt, c.spill));
    }
    ASSERT_TRUE(*handle) << "the take starts all the same";
    EXPECT_FALSE(fs::exists(c.spill)) << "and leaves no half-made file";
    ASSERT_TRUE(eventually([&] { return seconds(**handle) == 1.0; }));
    EXPECT_FALSE(capture_state(**handle).error);
    const fs::path take = root() / "book" / "take.wav";
    ASSERT_TRUE(finish_capture_to_wav(std::move(**handle), take));
    auto kept = persistence::read_file_limited(take, 1 << 20);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == steady_take(8000)) << kept->size() << " bytes";
  }
  EXPECT_EQ(*persistence::read_file_limited(blocker, 100), "not a folder");
}

TEST_F(CaptureTest, ATakeBackTheSpillFileCannotFollowKeepsTheEarlierPieceAndRecordsOnInMemory) {
  std::vector<double> ramp(8000);
  std::vector<float> heard(ramp.size());
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = 1.0 + double(i);
    heard[i] = float(ramp[i]) / 32768.0f;
  }
  use_microphone(source(ramp, 8000, 1, 16), "pace=1");
  const fs::path spill = root() / "spill.wav";
  auto handle = start_capture(std::nullopt, std::nullopt, spill);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) >= 0.2; }));
  pause_capture(*handle);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the pause takes effect
  const auto first_piece = std::uint64_t(std::llround(seconds(*handle) * 8000));
  ASSERT_TRUE(resume_capture(*handle));
  ASSERT_TRUE(eventually([&] { return fs::file_size(spill) > 44 + 2 * first_piece + 1600; }))
      << "the second piece reaches the spill file";
  double kept_seconds = 0;
  {
    FileSizeCap full(16);  // the cut file's header cannot be written back
    kept_seconds = take_back_last_piece(*handle);
  }
  const auto cut = std::uint64_t(std::llround(kept_seconds * 8000));
  EXPECT_EQ(cut, first_piece);
  EXPECT_FALSE(capture_state(*handle).error) << "the take goes on";
  const auto spill_size = fs::file_size(spill);
  ASSERT_TRUE(resume_capture(*handle));
  ASSERT_TRUE(eventually([&] {
    auto since = capture_samples_since(*handle, cut);  // refused once samples past the cut are spilled
    return since && !since->samples.empty() && since->samples.back() == heard.back();
  })) << "the rest of the take is recorded in memory";
  EXPECT_EQ(fs::file_size(spill), spill_size) << "the spill file takes nothing after a cut it could not make";

  const fs::path take = root() / "book" / "take.wav";
  ASSERT_TRUE(finish_capture_to_wav(std::move(*handle), take));
  auto kept = persistence::read_file_limited(take, 1 << 20);
  ASSERT_TRUE(kept);
  ASSERT_GE(kept->size(), 44 + 2 * cut);
  const std::uint64_t total = (kept->size() - 44) / 2, after = total - cut;
  ASSERT_GT(after, 0u);
  ASSERT_LE(after, heard.size() - cut);
  std::string expected = persistence::wav_header_16_mono(8000, total);
  persistence::append_pcm16(expected, std::span<const float>(heard).first(cut));
  persistence::append_pcm16(expected, std::span<const float>(heard).last(after));
  EXPECT_TRUE(*kept == expected) << "the first piece, then the rest of the source as recorded after it";
  EXPECT_FALSE(fs::exists(spill));
}

TEST_F(CaptureTest, AKeptTakeHasTheModeOfTheFileItReplacesOrOfANewFileWhetherRenamedOrCopied) {
  struct Umask {
    mode_t old = ::umask(027);
    ~Umask() { ::umask(old); }
  } mask;
  struct Case {
    const char* why;
    bool renamed;
    std::optional<mode_t> earlier;
    mode_t expected;
  };
  const Case cases[] = {
      {"renamed to a new name", true, std::nullopt, 0640},
      {"copied to a new name", false, std::nullopt, 0640},
      {"renamed over an earlier take", true, 0604, 0604},
      {"copied over an earlier take", false, 0604, 0604},
  };
  fs::create_directories(root() / "book");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const fs::path spill = root() / ("spill-" + std::to_string(n) + ".wav");
    const fs::path target = root() / "book" / ("take-" + std::to_string(n++) + ".wav");
    if (c.earlier) {
      { std::ofstream(target) << "earlier take"; }
      ASSERT_EQ(::chmod(target.c_str(), *c.earlier), 0);
    }
    auto wav = persistence::GrowingWav::create(spill, 8000);
    ASSERT_TRUE(wav);
    const std::vector<float> samples(100, 0.25f);
    ASSERT_TRUE(wav->append(samples));
    ASSERT_TRUE(wav->checkpoint());
    // A tail the spill file did not take makes the keep a copy.
    const auto tail = c.renamed ? std::span<const float>() : std::span<const float>(samples).first(10);
    ASSERT_TRUE(persistence::keep_recording(spill, samples.size(), 8000, tail, c.renamed, target));
    (void)wav->close();
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
    EXPECT_EQ(std::uint64_t(info.st_size), 44 + 2 * (samples.size() + tail.size()));
    EXPECT_FALSE(fs::exists(spill));
  }
}

TEST_F(CaptureTest, KeepingATakeFromAnotherFileSystemReplacesTheOldTakeWholeOrNotAtAll) {
  std::string shm_template = "/dev/shm/sorvel-spill-XXXXXX";
  if (::mkdtemp(shm_template.data()) == nullptr) GTEST_SKIP() << "no /dev/shm here";
  const fs::path spills = shm_template;
  struct Gone {
    fs::path path;
    ~Gone() { fs::remove_all(path); }
  } gone{spills};
  struct stat a{}, b{};
  ASSERT_EQ(::stat(spills.c_str(), &a), 0);
  ASSERT_EQ(::stat(root().c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the test folder's file system";

  use_microphone(source(std::vector<double>(8000, 500), 8000, 1, 16), "pace=4");
  const fs::path chapter = root() / "book" / "take.wav";
  fs::create_directories(chapter.parent_path());
  const std::string old_take = steady_take(3000);
  { std::ofstream(chapter, std::ios::binary) << old_take; }
  auto folder_names = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(chapter.parent_path())) names.push_back(entry.path().filename());
    return names;
  };
  {
    auto handle = start_capture(std::nullopt, std::nullopt, spills / "one.wav");
    ASSERT_TRUE(handle);
    ASSERT_TRUE(eventually([&] { return fs::file_size(spills / "one.wav") == 44u + 16000u; }));
    FileSizeCap full(8192);  // the new take (16,044 bytes) does not fit
    EXPECT_FALSE(finish_capture_to_wav(std::move(*handle), chapter));
  }
  auto still = persistence::read_file_limited(chapter, 1 << 20);
  ASSERT_TRUE(still);
  EXPECT_TRUE(*still == old_take) << "a failed keep left " << still->size() << " bytes of the earlier take";
  EXPECT_EQ(folder_names(), std::vector<std::string>{"take.wav"}) << "and no part-written file";

  auto handle = start_capture(std::nullopt, std::nullopt, spills / "two.wav");
  ASSERT_TRUE(handle);
  ASSERT_TRUE(eventually([&] { return seconds(*handle) == 1.0; }));
  ASSERT_TRUE(finish_capture_to_wav(std::move(*handle), chapter));
  auto kept = persistence::read_file_limited(chapter, 1 << 20);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(*kept == steady_take(8000)) << kept->size() << " bytes";
  EXPECT_EQ(folder_names(), std::vector<std::string>{"take.wav"});
  EXPECT_FALSE(fs::exists(spills / "two.wav"));
}

TEST_F(CaptureTest, WithoutASoundServerTheRealMicrophonesAnswerInWords) {
  // PulseAudio itself, pointed at a server that is not there: its library opens on first use and
  // its refusal becomes the layer's message.
  ::unsetenv("SORVEL_TEST_MICROPHONE");
  const fs::path nowhere = root() / "no-server";
  ::setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
  auto listed = list_microphones();
  auto started = start_capture(std::nullopt, std::nullopt);
  ::unsetenv("PULSE_SERVER");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().rfind("Could not read the list of microphones: ", 0), 0u) << listed.error();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "No microphone is connected.");
}

}  // namespace
}  // namespace sorvel::audio
