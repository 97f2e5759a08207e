// Voice memos decoded for the speech engine, judged against sox: its own mix to one channel and
// resampling to 16 kHz of the same recording, the length rule, silence, a recording already at
// 16 kHz, cancellation at the next buffer, and the checks of an attached recording kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "src/audio/world_voice_pcm.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::audio::testing {
namespace {

namespace fs = std::filesystem;
using persistence::testing::read_text;

class SpeechDecoding : public persistence::testing::TempFolderTest {
 protected:
  // Two different tones, one per channel, at `rate`, as a 16-bit file of `ending`.
  std::string stereo_tones(int rate, double seconds, const std::string& ending) {
    const fs::path out = root() / ("tones-" + std::to_string(made_++) + "." + ending);
    const std::string command = std::string(SORVEL_SOX) + " -n -r " + std::to_string(rate) +
                                " -c 2 -b 16 -D '" + out.string() + "' synth " + std::to_string(seconds) +
                                " sine 440 sine 1250 vol 0.6 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_text(out);
  }
  // sox's own reading of the file at 16 kHz, mixed to one channel, as floats.
  std::vector<float> sox_reference(const std::string& bytes, const std::string& ending) {
    const fs::path in = root() / ("ref-" + std::to_string(made_++) + "." + ending);
    persistence::testing::write_text(in, bytes);
    const fs::path out = root() / ("ref-" + std::to_string(made_++) + ".f32");
    const std::string command = std::string(SORVEL_SOX) + " '" + in.string() + "' -t f32 -c 1 -r 16000 '" +
                                out.string() + "' remix - rate -v 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string raw = read_text(out);
    std::vector<float> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
  }
  int made_ = 0;
};

const SpeechTaskCancelled kNeverCancelled = [] { return false; };

double largest_difference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from,
                          std::size_t to) {
  double worst = 0.0;
  for (std::size_t i = from; i < to; ++i) worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
  return worst;
}

// sox's "remix -" averages the channels as ours does (both tones at 0.6 stay within -1 to 1), and
// its very-high-quality rate change keeps the two tones; the two resamplers then agree within
// 0.001 everywhere but the first and last 20 ms (a delay off by one sample would miss by 0.2).
TEST_F(SpeechDecoding, ResampledRecordingsAgreeWithSox) {
  for (const auto& [rate, ending] : std::vector<std::pair<int, std::string>>{
           {48'000, "wav"}, {44'100, "flac"}, {8'000, "wav"}, {22'050, "wav"}}) {
    SCOPED_TRACE(std::to_string(rate) + " " + ending);
    const std::string bytes = stereo_tones(rate, 1.3, ending);
    auto ours = read_voice_asset(bytes, ending, kNeverCancelled);
    ASSERT_TRUE(ours) << ours.error();
    const auto frames = static_cast<std::uint64_t>(std::llround(1.3 * rate));
    EXPECT_EQ(ours->size(), (frames * 16'000 + rate - 1) / rate);
    const std::vector<float> reference = sox_reference(bytes, ending);
    ASSERT_GE(reference.size() + 1, ours->size());
    const std::size_t edge = 320;  // 20 ms
    EXPECT_LT(largest_difference(*ours, reference, edge, ours->size() - edge), 1e-3);
    for (float sample : *ours) ASSERT_LE(std::fabs(sample), 1.0f);
  }
}

TEST_F(SpeechDecoding, AtSixteenKilohertzTheMonoSamplesAreTheResult) {
  const std::string bytes = stereo_tones(16'000, 0.5, "wav");
  auto ours = read_voice_asset(bytes, "wav", kNeverCancelled);
  ASSERT_TRUE(ours) << ours.error();
  ASSERT_EQ(ours->size(), 8'000u);
  // The 16-bit samples at offset 44, averaged exactly as they were read.
  for (std::size_t i = 0; i < ours->size(); i += 97) {
    std::int16_t left = 0, right = 0;
    std::memcpy(&left, bytes.data() + 44 + i * 4, 2);
    std::memcpy(&right, bytes.data() + 46 + i * 4, 2);
    EXPECT_FLOAT_EQ((*ours)[i], (left / 32768.0f + right / 32768.0f) / 2) << i;
  }
}

TEST_F(SpeechDecoding, SilenceBecomesTheExpectedNumberOfZeros) {
  const fs::path out = root() / "silence.wav";
  const std::string command =
      std::string(SORVEL_SOX) + " -n -r 44100 -c 2 -b 16 -D '" + out.string() + "' trim 0 1.5 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto ours = read_voice_asset(read_text(out), "wav", kNeverCancelled);
  ASSERT_TRUE(ours) << ours.error();
  EXPECT_EQ(ours->size(), (66'150u * 16'000 + 44'099) / 44'100);
  EXPECT_TRUE(std::all_of(ours->begin(), ours->end(), [](float s) { return s == 0.0f; }));
}

TEST_F(SpeechDecoding, CancellationStopsAtTheNextBuffer) {
  const std::string bytes = stereo_tones(48'000, 5.0, "flac");
  int asked = 0;
  auto cancelled = read_voice_asset(bytes, "flac", [&] { return ++asked > 2; });
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), kTranscriptionCancelled);
  EXPECT_EQ(asked, 3);  // two buffers taken, the third refused, nothing decoded after it

  // Cancelled after the last buffer: the end's own check answers the same.
  bool stop = false;
  audio::VoicePcmConverter conversion;
  const std::vector<float> samples(2'048, 0.25f);
  ASSERT_TRUE(push_speech_pcm([&] { return stop; }, conversion, 48'000, 2, samples));
  stop = true;
  auto finished = finish_voice_pcm([&] { return stop; }, conversion);
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), kTranscriptionCancelled);
}

TEST_F(SpeechDecoding, TheAttachedRecordingsChecksStillHold) {
  EXPECT_EQ(read_voice_asset("", "wav", kNeverCancelled).error(), "Choose audio smaller than 64 MB.");
  EXPECT_EQ(read_voice_asset(stereo_tones(16'000, 0.1, "wav"), "mp3", kNeverCancelled).error(),
            "Choose a WAV, MP3, M4A or FLAC audio file with a matching extension.");
  audio::VoicePcmConverter empty;
  EXPECT_EQ(finish_voice_pcm(kNeverCancelled, empty).error(), "This recording contains no audio.");
}

// The resampler's answer to a single impulse is its kernel, read off at the output times: a sinc
// cut off at 0.95 of the lower Nyquist frequency under the squared Blackman-Harris window over
// 256 taps. Computed here without a table, it must match to a few parts in a million, which a
// plain window misses by far and linear steps between the 128 table entries a sample miss too.
// The delay is half the sinc length in output samples, rounded down: 256 × ratio ÷ 2.
TEST(VoiceResampler, TheDelayFollowsTheRatio) {
  for (const auto& [rate, delay] : {std::pair{48'000.0, 42u}, std::pair{8'000.0, 256u}}) {
    auto made = SincResampler::make({.ratio = 16'000.0 / rate});
    ASSERT_TRUE(made) << rate;
    EXPECT_EQ(made->delay(), delay) << rate;
  }
}

TEST(VoiceResampler, AnImpulseComesOutAsTheWindowedSinc) {
  const double ratio = 16'000.0 / 44'100.0, scale = 0.95 * ratio, half = 128.0;
  auto expected = [&](double d) {
    if (std::fabs(d) >= half) return 0.0;
    const double x = std::numbers::pi * scale * d;
    const double p = std::numbers::pi * d / half;
    const double w = 0.35875 + 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) + 0.01168 * std::cos(3 * p);
    return scale * (d == 0.0 ? 1.0 : std::sin(x) / x) * w * w;
  };
  auto made = SincResampler::make({.ratio = ratio});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->delay(), 46u);  // 256 × 16/44.1 ÷ 2, rounded down
  std::vector<float> chunk(1'024, 0.0f), out;
  chunk[300] = 1.0f;
  ASSERT_TRUE(made->process(chunk, out));
  std::fill(chunk.begin(), chunk.end(), 0.0f);
  ASSERT_TRUE(made->process(chunk, out));
  ASSERT_GT(out.size(), 200u);
  double worst = 0.0;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = (static_cast<double>(n) - static_cast<double>(made->delay())) / ratio;
    worst = std::max(worst, std::fabs(double(out[n]) - expected(t - 300.0)));
  }
  EXPECT_LT(worst, 2e-6);
}

// Channels are summed in double precision: a small part beside two large ones that cancel stays.
TEST(VoiceConverter, ChannelsAreMixedWithoutLosingSmallParts) {
  VoicePcmConverter conversion;
  const std::vector<float> frames{0.0f, 0.0f, 0.0f, 1.0f, 3e-8f, -1.0f};
  ASSERT_TRUE(push_speech_pcm(kNeverCancelled, conversion, 16'000, 3, frames));
  auto mixed = finish_voice_pcm(kNeverCancelled, conversion);
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->size(), 2u);
  EXPECT_EQ((*mixed)[0], 0.0f);
  EXPECT_FLOAT_EQ((*mixed)[1], 1e-8f);
}

}  // namespace
}  // namespace sorvel::audio::testing
