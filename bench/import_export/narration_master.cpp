// Measuring and mastering a one-hour narration take on one core, beside sox measuring the same
// file (`sox -n stats`) and sox running a comparable chain (high-pass, gain, limiter, padding).
// Prints each step's time and how many times faster than real time it runs.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

#include "src/audio/narration/audio_decoding.hpp"
#include "src/audio/narration/audio_measurement.hpp"
#include "src/audio/narration/master_encode.hpp"
#include "src/audio/narration/mastering.hpp"
#include "src/persistence/audio/wav_master.hpp"

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;
// Synthesises an hour of mono sound, writes it as a WAV, then times decoding, measuring,
// mastering, measuring again and encoding, each step feeding the next. The sox commands then read
// the same WAV from disk, so their times include file reading, while our measuring and mastering
// work on samples already in memory. Everything is written to a temporary folder named after the
// process id, which is removed at the end.
constexpr std::uint32_t kRate = 44'100;
// Sets both the length of the take and the figure that each step's time is divided into for the
// real-time factor.
constexpr double kSeconds = 3600;

// Speech-like: phrases of a few voiced partials with a syllable envelope, pauses between them,
// a faint noise bed throughout, at about -30 dB RMS, so every stage of mastering has work to do.
std::vector<float> one_hour_take() {
  // 3600 s at 44,100 Hz gives 158,760,000 samples, about 635 MB as floats.
  const auto n = static_cast<std::size_t>(kSeconds * kRate);
  std::vector<float> x(n);
  std::uint32_t seed = 1;
  for (std::size_t k = 0; k < n; ++k) {
    // Unsigned arithmetic wraps, and the seed is fixed, so each run gets the same noise.
    seed = seed * 1103515245u + 12345u;
    const double t = static_cast<double>(k) / kRate;
    const double phrase = std::fmod(t, 7.0);
    // Each 7 s cycle has 5.5 s of voice and 1.5 s of pause. The squared sine makes four syllables
    // a second, falling to zero at every 0.25 s edge, so phrases end without a click.
    const double voiced =
        phrase < 5.5 ? std::pow(std::sin(std::numbers::pi * std::fmod(t, 0.25) / 0.25), 2) : 0;
    const double f = 140 + 20 * std::sin(t * 0.7);
    // The three weights add up to 1, so this stays within ±1 and the 0.06 below caps the voice
    // near -24 dB.
    const double v = 0.6 * std::sin(2 * std::numbers::pi * f * t) +
                     0.3 * std::sin(4 * std::numbers::pi * f * t) +
                     0.1 * std::sin(6 * std::numbers::pi * f * t);
    // Sixteen bits of the seed become a value from -0.0002 up to 0.0002. It is added outside the
    // voiced product, so pauses hold noise rather than digital silence.
    const double hiss = (static_cast<double>((seed >> 9) & 0xffff) / 65536.0 - 0.5) * 0.0004;
    x[k] = static_cast<float>(0.06 * voiced * v + hiss);
  }
  return x;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char* step, double seconds) {
  std::printf("  %-52s %8.2f s  %7.0fx real time\n", step, seconds, kSeconds / seconds);
}

// A failing command is reported but still timed, so its row in the table must be read with the
// failure line above it.
double timed_command(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::printf("  (failed: %s)\n", command.c_str());
  return seconds_since(start);
}

}  // namespace

int main() {
  // Line buffering lets each result appear as its step ends, even when the output is piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("sorvel-bench-narration-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path wav = folder / "take.wav";
  audio::DecodedAudio take{one_hour_take(), kRate, 1};
  if (!persistence::write_wav_master(wav, take.samples, 1)) return 1;
  std::printf("One hour of mono narration at 44.1 kHz, one core\n");

  auto start = Clock::now();
  auto decoded = audio::decode_audio_file(wav);
  report("decode the WAV take", seconds_since(start));
  if (!decoded) return 1;

  start = Clock::now();
  const auto before = audio::measure_audio(*decoded);
  const double measure = seconds_since(start);
  report("measure", measure);

  start = Clock::now();
  const auto master = audio::master_audio(*decoded, model::kDefaultNarrationSettings);
  const double mastering = seconds_since(start);
  report("master (high-pass, levelling, limiter, room tone)", mastering);

  start = Clock::now();
  const auto after = audio::measure_audio(master);
  const double remeasure = seconds_since(start);
  report("measure the master", remeasure);
  // Reaching 50x means the three steps together take at most 3600 / 50 = 72 s.
  report("measure + master + measure again (the goal: 50x)", measure + mastering + remeasure);

  start = Clock::now();
  auto encoded = audio::encode_master(master, folder, "chapter-01-bench", model::kDefaultNarrationSettings);
  report("encode MP3 (LAME, quality 0) and write the WAV", seconds_since(start));

  std::printf("Peers on the same file\n");
  report("sox -n stats", timed_command("sox " + wav.string() + " -n stats 2>/dev/null"));
  report("sox highpass 80, gain, compand limiter, pad 0.75 1.25",
         timed_command("sox " + wav.string() + " " + (folder / "sox.wav").string() +
                       " highpass 80 gain -n -3 compand 0,0.01 -3,-3 0 -3 pad 0.75 1.25 2>/dev/null"));
  std::printf("Levels: RMS %.1f dB before, %.1f dB after; peak %.1f dB after; noise floor %.1f dB after\n",
              before.rms_db, after.rms_db, after.peak_db, after.noise_floor_db);
  std::filesystem::remove_all(folder);
  // The exit status depends on our own encoding; a missing or failing sox does not change it.
  return encoded ? 0 : 1;
}
