// The rules of narration audio on signals built in the test: the measurement, the audiobook
// requirement rows and their texts, mastering, the master's files and names.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "src/audio/narration/acx_checks.hpp"
#include "src/audio/narration/audio_decoding.hpp"
#include "src/audio/narration/audio_engine_guard.hpp"
#include "src/audio/narration/audio_measurement.hpp"
#include "src/audio/narration/master_encode.hpp"
#include "src/audio/narration/mastering.hpp"
#include "src/audio/narration/narration_takes.hpp"
#include "src/domain/narration/narration_scripts.hpp"
#include "src/persistence/audio/wav_master.hpp"
#include "src/persistence/files/writes/wav_pcm16.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::audio {
namespace {

namespace fs = std::filesystem;

DecodedAudio mono(std::vector<float> samples, std::uint32_t rate) { return {std::move(samples), rate, 1}; }

void append(std::vector<float>& x, std::size_t count, float value) { x.insert(x.end(), count, value); }

// Appends a sine that starts at `phase` on each call, whatever came before it, so two calls in a
// row do not join smoothly. With phase 0 the first sample is 0; with pi / 2 it is the full
// amplitude.
void append_sine(std::vector<float>& x, std::size_t count, float amplitude, double hz, std::uint32_t rate,
                 double phase = 0) {
  for (std::size_t k = 0; k < count; ++k)
    x.push_back(amplitude * static_cast<float>(
                                std::sin(2 * std::numbers::pi * hz * static_cast<double>(k) / rate + phase)));
}

// Largest magnitude in the half-open range [from, to), or 0 when the range is empty. A NaN is
// passed over, because std::max keeps its first argument when the comparison is false.
float largest_magnitude(const std::vector<float>& x, std::size_t from, std::size_t to) {
  float m = 0;
  for (std::size_t k = from; k < to; ++k) m = std::max(m, std::fabs(x[k]));
  return m;
}

TEST(NarrationMeasurement, FullScaleCountsFromTheLastSixteenBitStep) {
  const float step = 32767.0f / 32768.0f;
  // The threshold is 32767 / 32768. The first sample sits on it and counts, the float just below
  // does not, -1.0 does and 0.5 does not, which makes two. The peak of 0 dB comes from -1.0.
  const auto m = measure_audio(mono({step, std::nextafter(step, 0.0f), -1.0f, 0.5f}, 8000));
  EXPECT_EQ(m.clipped_samples, 2u);
  EXPECT_EQ(m.peak_db, 0.0f);
  // Decoded samples beyond full scale are limited first, so they count too.
  DecodedAudio loud{{}, 8000, 1};
  // Limiting happens while samples are appended: 1.5 and -2.0 become full scale and NaN becomes 0,
  // so the measurement after it sees two clipped samples and no NaN.
  const float over[] = {1.5f, -2.0f, NAN};
  append_down_mixed(loud, over, 3, 1);
  EXPECT_EQ(loud.samples, (std::vector<float>{1.0f, -1.0f, 0.0f}));
  EXPECT_EQ(measure_audio(loud).clipped_samples, 2u);
}

TEST(NarrationMeasurement, StereoIsMixedDownFrameByFrame) {
  DecodedAudio audio{{}, 8000, 2};
  // The frames average to (0.5 - 0.5) / 2 and (0.25 - 0.25) / 2, both 0. The mix divides by the
  // channel count, so two equal channels of 0.5 stay 0.5 instead of adding up to 1.0.
  const float opposite[] = {0.5f, -0.5f, 0.25f, -0.25f, 0.9f};  // the odd last sample is dropped
  append_down_mixed(audio, opposite, 5, 2);
  EXPECT_EQ(audio.samples, (std::vector<float>{0.0f, 0.0f}));
  const float equal[] = {0.5f, 0.5f};
  append_down_mixed(audio, equal, 2, 2);
  EXPECT_EQ(audio.samples.back(), 0.5f);
}

// With no sound to separate a head from a tail, the whole second counts as head, so the same
// silence is not reported twice. Levels stop at -120 dB instead of becoming minus infinity.
TEST(NarrationMeasurement, DigitalSilenceIsAllHeadAndNoTail) {
  const auto m = measure_audio(mono(std::vector<float>(8000, 0.0f), 8000));
  EXPECT_EQ(m.peak_db, -120.0f);
  EXPECT_EQ(m.rms_db, -120.0f);
  EXPECT_EQ(m.noise_floor_db, -120.0f);
  EXPECT_FLOAT_EQ(m.head_silence_secs, 1.0f);
  EXPECT_EQ(m.tail_silence_secs, 0.0f);
  EXPECT_FLOAT_EQ(m.duration_secs, 1.0f);
}

TEST(NarrationMeasurement, SilencesAndNoiseFloorOfAToneBetweenPauses) {
  // 16,000 samples at 8000 Hz: pauses of 2400 (0.3 s) and 5600 (0.7 s) around one second of tone.
  // 0.001 is -60 dB, and the closing pause is longer than half a second, so a quiet stretch of
  // that length exists for the noise floor.
  std::vector<float> x;
  append(x, 2400, 0.001f);                // 0.3 s at -60 dB
  append_sine(x, 8000, 0.5f, 440, 8000);  // 1 s
  append(x, 5600, 0.001f);                // 0.7 s
  const auto m = measure_audio(mono(x, 8000));
  EXPECT_NEAR(m.noise_floor_db, -60.0f, 0.01f);
  EXPECT_NEAR(m.head_silence_secs, 0.3f, 1e-6f);
  EXPECT_NEAR(m.tail_silence_secs, 0.7f, 1e-6f);
  EXPECT_NEAR(m.peak_db, 20 * std::log10(0.5f), 0.01f);
  // Shorter than half a second: the whole file's RMS stands for the noise floor.
  const auto short_take = measure_audio(mono(std::vector<float>(3999, 0.1f), 8000));
  EXPECT_EQ(short_take.noise_floor_db, short_take.rms_db);
}

// A measurement that meets each requirement, in the struct's field order: duration, rate,
// channels, peak, RMS, noise floor, clipped samples, head silence, tail silence. Tests copy it and
// change what they are about, so a row that turns to failing is due to that change.
model::AudioMeasurement passing() { return {600.0f, 44'100, 1, -4.0f, -20.0f, -70.0f, 0, 0.8f, 1.5f}; }

// Finds a row by its rule name, or returns null when the report has none. The pointer leads into
// the report, so it is valid only while that report lives; called on a temporary, it must be used
// within the same expression.
const model::AcxCheck* row(const model::AcxReport& report, std::string_view rule) {
  for (const auto& r : report.checks)
    if (r.rule == rule) return &r;
  return nullptr;
}

TEST(NarrationChecks, APassingTakeShowsEveryRuleInTheAuthorsWords) {
  const auto report = acx_checks(passing());
  std::vector<std::string> rules;
  for (const auto& r : report.checks) {
    rules.push_back(r.rule);
    EXPECT_TRUE(r.passed) << r.rule;
  }
  // The order of the rows is part of the result, and the checks by index below depend on it.
  EXPECT_EQ(rules, (std::vector<std::string>{"rms", "peak", "noise_floor", "sample_rate", "duration",
                                             "head_room_tone", "tail_room_tone", "clipping"}));
  EXPECT_EQ(report.checks[0].measured, "\u221220.0 dB");
  EXPECT_EQ(report.checks[0].required, "between \u221223 dB and \u221218 dB");
  EXPECT_EQ(report.checks[1].required, "\u22123 dB or lower");
  EXPECT_EQ(report.checks[2].required, "\u221260 dB or quieter");
  EXPECT_EQ(report.checks[3].measured, "44.1 kHz");
  // The 600 s of passing() are shown in minutes.
  EXPECT_EQ(report.checks[4].measured, "10.0 min");
  EXPECT_EQ(report.checks[4].required, "120 minutes or less");
  EXPECT_EQ(report.checks[5].required, "at least 0.5 s");
  EXPECT_EQ(report.checks[6].required, "at least 1 s");
  EXPECT_EQ(report.checks[7].measured, "none");
  EXPECT_EQ(report.checks[7].required, "no samples at full scale");
}

TEST(NarrationChecks, BoundariesAndShownValues) {
  struct Case {
    const char* name;
    void (*change)(model::AudioMeasurement&);
    const char* rule;
    bool passed;
    const char* measured;
  };
  // The bounds are inclusive: -23 dB and 7200 s still pass. Shown values are cut to one decimal,
  // not rounded, so 59.99 s reads "59.9 s" and a failing tail of 0.99 s reads "0.9 s". Rounded, it
  // would show the very 1 second that the rule asks for.
  const Case cases[] = {
      {"rms at the lower bound", [](auto& m) { m.rms_db = -23.0f; }, "rms", true, "\u221223.0 dB"},
      {"two hours", [](auto& m) { m.duration_secs = 7200.0f; }, "duration", true, "120.0 min"},
      {"under a minute", [](auto& m) { m.duration_secs = 59.99f; }, "duration", true, "59.9 s"},
      {"48 kHz", [](auto& m) { m.sample_rate_hz = 48'000; }, "sample_rate", false, "48 kHz"},
      {"one clipped sample", [](auto& m) { m.clipped_samples = 1; }, "clipping", false, "1 samples"},
      {"room tone floored", [](auto& m) { m.head_silence_secs = 0.76f; }, "head_room_tone", true, "0.7 s"},
      {"short tail", [](auto& m) { m.tail_silence_secs = 0.99f; }, "tail_room_tone", false, "0.9 s"},
      {"hot peak", [](auto& m) { m.peak_db = -2.5f; }, "peak", false, "\u22122.5 dB"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh passing measurement, so changes do not add up from one case to
    // the next.
    auto m = passing();
    c.change(m);
    const auto report = acx_checks(m);
    const auto* r = row(report, c.rule);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->passed, c.passed) << c.name;
    EXPECT_EQ(r->measured, c.measured) << c.name;
  }
  // The mark belongs to the rule, not to the outcome: both rows pass here, yet the sample rate is
  // marked as something mastering can fix and clipping is not.
  EXPECT_TRUE(row(acx_checks(passing()), "sample_rate")->fixable_by_mastering);
  EXPECT_FALSE(row(acx_checks(passing()), "clipping")->fixable_by_mastering);
}

TEST(NarrationChecks, AQuietTakeWhoseNoiseWouldRiseGetsAFourthRow) {
  auto m = passing();
  // Raising a quiet take raises its noise by the same amount. RMS -30 and noise -65 are 35 dB
  // apart, less than the 37 dB between -23 and -60, so levelling to even the quietest allowed RMS
  // of -23 would lift the noise to -58, above the limit.
  m.rms_db = -30.0f;
  m.noise_floor_db = -65.0f;
  auto report = acx_checks(m);
  ASSERT_EQ(report.checks.size(), 9u);
  EXPECT_EQ(report.checks[3].rule, "noise_after_levelling");
  EXPECT_EQ(report.checks[3].measured, "35.0 dB");
  EXPECT_EQ(report.checks[3].required, "at least 37 dB");
  EXPECT_FALSE(report.checks[3].passed);
  EXPECT_FALSE(row(report, "rms")->passed);
  // Neither floor adds the row. At -70 the distance is 40 dB, which is enough. At -55 the noise is
  // already over the limit, and the ordinary noise floor row says so.
  for (float floor : {-70.0f, -55.0f}) {
    m.noise_floor_db = floor;
    EXPECT_EQ(acx_checks(m).checks.size(), 8u) << floor;
  }
  // A NaN level fails the RMS rule and adds no row, although comparisons with NaN are false.
  m.rms_db = NAN;
  EXPECT_EQ(acx_checks(m).checks.size(), 8u);
  EXPECT_FALSE(acx_checks(m).checks[0].passed);
}

TEST(NarrationChecks, RatesInKilohertz) {
  // Decimals appear as far as they are needed: 48000 has none, 44100 one and 22050 two.
  EXPECT_EQ(format_khz(44'100), "44.1 kHz");
  EXPECT_EQ(format_khz(48'000), "48 kHz");
  EXPECT_EQ(format_khz(22'050), "22.05 kHz");
  EXPECT_EQ(format_khz(0), "0 kHz");
}

TEST(NarrationGuard, AnEscapingFailureBecomesASentenceAndErrorsPassThrough) {
  // The exception's own text, "boom", must not reach the user; the first argument completes the
  // sentence instead. A callable that returns a Result has its error handed on unchanged, without
  // a second Result around it.
  auto failed =
      audio_engine_guard("master that recording", []() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(
      failed.error(),
      "Sorvel could not master that recording: something went wrong inside the audio engine. Your recording "
      "has not been changed.");
  auto passed = audio_engine_guard("x", []() -> Result<int> { return make_error("plain"); });
  EXPECT_EQ(passed.error(), "plain");
  // Any Unicode white space around the decoder's words (here a no-break and an ideographic space).
  for (const char* text : {" Not Implemented\n", "\u00a0not implemented\u3000"})
    EXPECT_EQ(friendly_audio_error(text),
              "Sorvel cannot open that kind of audio file. WAV, MP3, FLAC, M4A and AAC all work.")
        << text;
  // The whole text has to match, so the same words with more after them are left as they are.
  EXPECT_EQ(friendly_audio_error("not implemented yet"), "not implemented yet");
}

TEST(NarrationMastering, TheMasterCarriesRoomToneAtBothEnds) {
  const model::NarrationSettings settings = model::kDefaultNarrationSettings;
  // Room tone is 0.75 s before and 1.25 s after the speech: 36,000 + 60,000 = 96,000 samples at 48
  // kHz. An empty take still gets both, as silence.
  const auto empty = master_audio(mono({}, 48'000), settings);
  EXPECT_EQ(empty.samples, std::vector<float>(96'000, 0.0f));
  std::vector<float> x;
  append_sine(x, 48'000, 0.1f, 300, 48'000);
  const auto master = master_audio(mono(x, 48'000), settings);
  EXPECT_EQ(master.samples.size(), 48'000u + 36'000u + 60'000u);
  EXPECT_EQ(master.sample_rate_hz, 48'000u);
  EXPECT_EQ(master.channels, 1u);
  // A continuous tone has no quiet stretch: the room tone is digital silence.
  EXPECT_EQ(largest_magnitude(master.samples, 0, 36'000), 0.0f);
  EXPECT_EQ(largest_magnitude(master.samples, master.samples.size() - 60'000, master.samples.size()), 0.0f);
}

TEST(NarrationMastering, AQuietPauseIsCopiedAsRoomToneAndFadedAtTheOuterEnds) {
  model::NarrationSettings settings = model::kDefaultNarrationSettings;
  // The filter is switched off because it would disturb the pause next to the loud tone, and the
  // comparisons below need its level unchanged.
  settings.high_pass_hz = 0;
  std::vector<float> x;
  append_sine(x, 44'100, 0.3f, 220, 44'100);
  for (int k = 0; k < 22'050; ++k) x.push_back(k % 2 ? 0.001f : -0.001f);  // 0.5 s pause, 50 dB down
  append_sine(x, 44'100, 0.3f, 220, 44'100, std::numbers::pi / 2);         // no quiet first sample after it
  const auto master = master_audio(mono(x, 44'100), settings);
  // 0.75 s and 1.25 s at 44.1 kHz.
  const std::size_t head = 33'075, tail = 55'125;
  ASSERT_EQ(master.samples.size(), x.size() + head + tail);
  // The middle of the pause, after the head and the first second of tone. Comparing with this
  // sample, not with 0.001, keeps the check independent of the gain that levelling applied.
  const float pause = std::fabs(master.samples[head + 44'100 + 11'025]);
  EXPECT_GT(pause, 0.0f);
  // The room tone repeats the pause's level; the outer ends fade over 441 samples.
  EXPECT_FLOAT_EQ(std::fabs(master.samples[1000]), pause);
  EXPECT_FLOAT_EQ(std::fabs(master.samples[0]), pause / 441.0f);
  EXPECT_FLOAT_EQ(std::fabs(master.samples.back()), pause / 441.0f);
}

TEST(NarrationMastering, LevellingReachesTheTargetAndPeaksStayBelowTheCeiling) {
  model::NarrationSettings settings = model::kDefaultNarrationSettings;
  std::vector<float> x;
  append_sine(x, 44'100, 0.05f, 440, 44'100);
  // Ten clicks of 0.9 in a tone of 0.05: lifting the tone to the target would push them far past
  // full scale, so this fails unless the peaks are held down after the gain.
  for (std::size_t k = 0; k < x.size(); k += 4410) x[k] = 0.9f;  // clicks far above the speech
  const auto master = master_audio(mono(x, 44'100), settings);
  const std::size_t head = 33'075;
  EXPECT_LE(largest_magnitude(master.samples, head, head + x.size()), kMasterCeiling);
  // A take already at the target, with its peaks under the ceiling, is left nearly as it was.
  std::vector<float> quiet;
  // A sine's RMS is its amplitude divided by the square root of 2, so this amplitude, about 0.134,
  // gives an RMS of -20.5 dB.
  const float amplitude = std::pow(10.0f, -20.5f / 20.0f) * std::sqrt(2.0f);
  append_sine(quiet, 44'100, amplitude, 441, 44'100);
  settings.high_pass_hz = 0;
  const auto same = master_audio(mono(quiet, 44'100), settings);
  // 441 Hz at 44.1 kHz is 100 samples per cycle, so sample 25 is the top of the wave, where a
  // change of gain shows most.
  EXPECT_NEAR(same.samples[head + 25], quiet[25], 1e-3f);
  // The speech is cut out without the room tone, whose silence would pull the measured RMS down.
  std::vector<float> speech(same.samples.begin() + head, same.samples.begin() + head + 44'100);
  EXPECT_NEAR(measure_audio(mono(speech, 44'100)).rms_db, -20.5f, 0.05f);
}

TEST(NarrationMastering, TheHighPassFilterRemovesAConstantOffset) {
  std::vector<float> x(44'100, 0.5f);
  high_pass(x, 44'100, 80.0f);
  EXPECT_LT(std::fabs(x.back()), 1e-4f);
  // Zero, negative, NaN and half the sample rate are no usable cutoffs, and each leaves the
  // samples exactly as they were.
  for (float cutoff : {0.0f, -5.0f, NAN, 22'050.0f}) {
    std::vector<float> y(100, 0.5f);
    high_pass(y, 44'100, cutoff);
    EXPECT_EQ(y, std::vector<float>(100, 0.5f)) << cutoff;
  }
}

TEST(NarrationEncoding, MasterFileNamesAndStems) {
  // Leading dots and outer white space go, and a name with nothing left becomes "narration". Each
  // character that file systems refuse turns into one underscore, so the two at the end of the
  // fifth name give two. Long stems are cut at 120 characters.
  const std::pair<std::string, std::string> names[] = {
      {"...chapter", "chapter"},
      {"...", "narration"},
      {"   ", "narration"},
      {"a:b", "a_b"},
      {"x/y\\z|\"", "x_y_z__"},
      {std::string(130, 'a'), std::string(120, 'a')},
      {"\u00a0chapter\u3000", "chapter"},
  };
  for (const auto& [stem, name] : names) EXPECT_EQ(master_file_name(stem), name) << stem;
  // The index counts from 0 and the number from 1, padded to two digits and growing when it needs
  // more, as with index 99. A title with no letter or digit becomes "untitled".
  EXPECT_EQ(master_file_stem(0, "The Storm"), "chapter-01-the-storm");
  EXPECT_EQ(master_file_stem(9, "Ünter"), "chapter-10-ünter");
  EXPECT_EQ(master_file_stem(99, "x"), "chapter-100-x");
  EXPECT_EQ(master_file_stem(0, "?!"), "chapter-01-untitled");
  // Every number counts as a digit of the slug, as in the other exports' file names.
  EXPECT_EQ(master_file_stem(1, "Part ½"), "chapter-02-part-½");
  EXPECT_EQ(master_file_stem(2, "Act ²"), "chapter-03-act-²");
}

TEST(NarrationEncoding, Resampling) {
  // One second at 48 kHz must come out as exactly one second at 44.1 kHz, with no samples lost at
  // the end of the conversion. Audio already at 44.1 kHz comes back bit for bit.
  EXPECT_EQ(resample_to_44100(std::vector<float>(48'000, 0.25f), 48'000, 1).size(), 44'100u);
  const std::vector<float> same(441, 0.5f);
  EXPECT_EQ(resample_to_44100(same, 44'100, 1), same);
}

class NarrationFilesTest : public persistence::testing::TempFolderTest {};

TEST_F(NarrationFilesTest, WavMasterSamples) {
  // Full scale is 32767 in both directions, and 1.5 is limited to it instead of wrapping round to
  // a negative value.
  const std::vector<float> samples = {1.0f, -1.0f, 1.5f, 0.0f};
  ASSERT_TRUE(persistence::write_wav_master(root() / "m.wav", samples, 1));
  const std::string wav = persistence::testing::read_text(root() / "m.wav");
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // Reads sample k, little-endian, after the 44-byte header. The casts through unsigned char stop
  // a low byte of 0x80 or more from being sign-extended over the high one.
  auto sample = [&](int k) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * k]) |
                                     (static_cast<unsigned char>(wav[45 + 2 * k]) << 8));
  };
  EXPECT_EQ(sample(0), 32767);
  EXPECT_EQ(sample(1), -32767);
  EXPECT_EQ(sample(2), 32767);
  EXPECT_EQ(sample(3), 0);
}

// A take is decoded whatever the size of its file: a sparse file past 8 GiB whose sound is
// four samples, with the rest of the file in skipped chunks, decodes to those four samples.
TEST_F(NarrationFilesTest, ATakeInALargeFileIsDecodedWhateverItsSize) {
  const fs::path huge = root() / "huge.wav";
  // The parts add up to this size: 52 bytes of header and sound, then two chunks of 8 +
  // 4,294,967,294 bytes each, which makes 8 GiB + 64.
  const std::uint64_t size = (8ull << 30) + 64;
  {
    std::string head = persistence::wav_header_16_mono(44'100, 4);
    persistence::append_pcm16(head, std::vector<float>{0.5f, -0.5f, 0.25f, 0.0f});
    // Unknown chunks after the sound, each as large as a chunk can be; the last ends past the file.
    auto junk = [] { return std::string("JUNK") + std::string("\xfe\xff\xff\xff", 4); };
    std::ofstream out(huge, std::ios::binary);
    out << head << junk();
    // Skips the first chunk's body without writing it, so the second chunk's header lands where a
    // reader that follows the sizes will look for it.
    out.seekp(std::streamoff(head.size() + 8 + 0xfffffffeull));
    out << junk();
  }
  // Stretches the file over the second chunk's body. The gaps take up hardly any disk space where
  // the file system supports sparse files.
  fs::resize_file(huge, size);
  const auto decoded = decode_audio_file(huge);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->samples.size(), 4u);
  EXPECT_NEAR(decoded->samples[0], 0.5f, 1e-4);
}

// A read that fails with a system error after the sound ends the take as its end does: the
// samples read so far are the take. A local socket whose peer went away with unread data answers
// "connection reset" once its data has been read.
TEST(NarrationDecoding, AnInputOutputErrorAfterTheSoundEndsTheStream) {
  auto codecs = narration_codecs();
  ASSERT_TRUE(codecs) << codecs.error();
  std::string wav = persistence::wav_header_16_mono(8'000, 800);
  // The last four bytes of the header are the data chunk's length. With 0 there, the decoder
  // cannot stop at a known count and has to read on until it meets the error.
  std::fill(wav.end() - 4, wav.end(), '\0');  // a data chunk of no stated length runs to the end
  persistence::append_pcm16(wav, std::vector<float>(800, 0.5f));
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  // The order matters: this byte waits unread at ends[0], so closing ends[0] resets the
  // connection. Without it the reader would see an ordinary end of stream and the test would prove
  // nothing.
  ASSERT_EQ(::write(ends[1], "x", 1), 1);  // left unread by the far end
  // The 1,644 bytes have to fit the socket's buffer in one go, because nothing is reading yet.
  ASSERT_EQ(::write(ends[0], wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
  ::close(ends[0]);
  struct Taken {
    std::size_t frames = 0;
  } taken;
  // A lambda without captures converts to the plain function pointer the decoder takes, so the
  // count travels through the context pointer. It returns 0 for each block, and decoding goes on.
  const auto collect = [](void* context, const float*, std::size_t frames, std::uint32_t, std::uint32_t) {
    static_cast<Taken*>(context)->frames += frames;
    return 0;
  };
  char message[256] = "";
  // Decodes straight from the descriptor, which being a socket cannot seek, so the format has to
  // be read from front to back.
  const int status = (*codecs)->decode(ends[1], "wav", collect, &taken, message, sizeof message);
  ::close(ends[1]);
  EXPECT_EQ(status, kSorvelDecodeOk) << message;
  EXPECT_EQ(taken.frames, 800u);
}

// A file that is no recording is refused in words, not in the decoder's own.
TEST_F(NarrationFilesTest, AFileThatIsNoRecordingIsRefusedInWords) {
  const fs::path take = root() / "take 3.mp3";
  std::ofstream(take, std::ios::binary) << std::string(4096, '\x5a');
  const auto decoded = decode_audio_file(take);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().find("Invalid data"), std::string::npos) << decoded.error();
  EXPECT_NE(decoded.error().find("cannot be read as a recording"), std::string::npos) << decoded.error();
}

TEST_F(NarrationFilesTest, MoreThanTwoChannelsAndLinkedTargetsAreRefused) {
  // The channel count is checked before anything touches the disk, so not even the output folder
  // is created.
  DecodedAudio three{std::vector<float>(300, 0.0f), 44'100, 3};
  auto refused = encode_master(three, root() / "out", "x", model::kDefaultNarrationSettings);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "3-channel audio cannot be submitted as an audiobook: ACX takes mono or stereo");
  EXPECT_FALSE(fs::exists(root() / "out"));
  auto nowhere = encode_master(mono(std::vector<float>(4410, 0.0f), 44'100), fs::path(), "x",
                               model::kDefaultNarrationSettings);
  ASSERT_FALSE(nowhere);
  // The empty folder path is named as it is, which leaves nothing between "resolve " and the
  // colon.
  EXPECT_TRUE(nowhere.error().starts_with("could not resolve : ")) << nowhere.error();
  fs::create_directories(root() / "out");
  persistence::testing::write_text(root() / "elsewhere.mp3", "keep");
  // Opening x.mp3 in the ordinary way would follow the link and overwrite elsewhere.mp3, so its
  // unchanged content shows that the refusal came before any write.
  fs::create_symlink(root() / "elsewhere.mp3", root() / "out" / "x.mp3");
  auto linked = encode_master(mono(std::vector<float>(4410, 0.0f), 44'100), root() / "out", "x",
                              model::kDefaultNarrationSettings);
  ASSERT_FALSE(linked);
  const std::string refusal = ": is a symbolic link; refusing to write a master through it";
  EXPECT_EQ(linked.error(), (root() / "out" / "x.mp3").string() + refusal);
  EXPECT_EQ(persistence::testing::read_text(root() / "elsewhere.mp3"), "keep");
  // The WAV master's link, dangling here, is refused the same way once the MP3 is written.
  fs::remove(root() / "out" / "x.mp3");
  // The target does not exist, so a check that follows links would find nothing in the way, and
  // the write would create gone.wav. The link itself has to be examined.
  fs::create_symlink(root() / "gone.wav", root() / "out" / "x.wav");
  auto wav_linked = encode_master(mono(std::vector<float>(4410, 0.0f), 44'100), root() / "out", "x",
                                  model::kDefaultNarrationSettings);
  ASSERT_FALSE(wav_linked);
  EXPECT_EQ(wav_linked.error(), (root() / "out" / "x.wav").string() + refusal);
  EXPECT_FALSE(fs::exists(root() / "gone.wav"));
}

// The WAV master is written by the master writer: a folder in its place cannot be opened, and the
// MP3 written before it stays.
TEST_F(NarrationFilesTest, AWavMasterThatCannotBeOpenedSaysSo) {
  fs::create_directories(root() / "out" / "x.wav");
  auto written = encode_master(mono(std::vector<float>(4410, 0.0f), 44'100), root() / "out", "x",
                               model::kDefaultNarrationSettings);
  ASSERT_FALSE(written);
  // Matches the start of the message alone, since the system's own words follow the colon.
  EXPECT_EQ(written.error().rfind("could not open " + (root() / "out" / "x.wav").string() + ": ", 0), 0u)
      << written.error();
  EXPECT_TRUE(fs::is_regular_file(root() / "out" / "x.mp3"));
}

TEST_F(NarrationFilesTest, WithoutKeepingTheWavAnOlderOneStays) {
  model::NarrationSettings settings = model::kDefaultNarrationSettings;
  settings.keep_wav_master = false;
  fs::create_directories(root() / "out");
  // Stands for a WAV left by an earlier run. With the setting off it is neither overwritten nor
  // removed, and the result names no WAV, so the old file is not passed off as this master's.
  persistence::testing::write_text(root() / "out" / "x.wav", "older");
  auto written = encode_master(mono(std::vector<float>(44'100, 0.0f), 44'100), root() / "out", "x", settings);
  ASSERT_TRUE(written) << written.error();
  EXPECT_FALSE(written->wav_path);
  EXPECT_EQ(written->mp3_path, (root() / "out" / "x.mp3").string());
  EXPECT_EQ(persistence::testing::read_text(root() / "out" / "x.wav"), "older");
}

}  // namespace
}  // namespace sorvel::audio
