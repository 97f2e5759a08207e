/*
 * Computes the level, clipping and silence figures of a take from its samples. measure_audio
 * gathers peak, clipped count and sum of squares in one loop, then finds the quietest half second,
 * and finally counts quiet blocks inwards from both ends. The order matters, because the silence
 * threshold is built from the RMS and noise floor found before it. Sums are kept in double so that
 * long takes do not lose small samples to rounding.
 */
#include "src/audio/narration/audio_measurement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace sorvel::audio {
namespace {

// A sample at 32767/32768 or beyond is at full scale for a 16-bit recording.
constexpr float kClipLevel = 0.999969482421875f;

std::size_t rounded(float v) { return static_cast<std::size_t>(std::lround(v)); }

double sum_of_squares(std::span<const float> samples) {
  double sum = 0;
  for (float s : samples) {
    const double d = s;
    sum += d * d;
  }
  return sum;
}

float rms_of(double sum, std::size_t count) {
  return count == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

// The quietest stretch of `window` samples, as the RMS of its running sum of squares.
float quietest_window_rms(std::span<const float> x, std::size_t window) {
  // window must lie between 1 and the sample count, which measure_audio checks before calling.
  double sum = sum_of_squares(x.first(window));
  double smallest = std::max(sum, 0.0);
  for (std::size_t k = window; k < x.size(); ++k) {
    const double in = x[k], out = x[k - window];
    // Adds the sample that enters and subtracts the one that leaves. Rounding can push the sum
    // slightly below zero, hence the max before it reaches the square root.
    sum += in * in - out * out;
    smallest = std::min(smallest, std::max(sum, 0.0));
  }
  return rms_of(smallest, window);
}

}  // namespace

float level_db(float linear) {
  // Written as a negated comparison so that not-a-number also gets the floor.
  if (!(linear > 0.0f)) return kFloorDb;
  return std::max(20.0f * std::log10(linear), kFloorDb);
}

model::AudioMeasurement measure_audio(const DecodedAudio& audio) {
  const std::span<const float> x(audio.samples);
  const std::size_t n = x.size();
  const std::uint32_t r = audio.sample_rate_hz;
  const float rate = r == 0 ? 1.0f : static_cast<float>(r);

  model::AudioMeasurement m;
  m.sample_rate_hz = r;
  m.channels = audio.channels;
  m.duration_secs = static_cast<float>(n) / rate;

  float peak = 0;
  std::uint64_t clipped = 0;
  double total = 0;
  for (float s : x) {
    const float a = std::fabs(s);
    peak = std::max(peak, a);
    if (a >= kClipLevel) ++clipped;
    const double d = s;
    total += d * d;
  }
  m.clipped_samples = clipped;
  m.peak_db = n == 0 ? kFloorDb : level_db(peak);
  m.rms_db = n == 0 ? kFloorDb : level_db(rms_of(total, n));

  const std::size_t window = rounded(0.5f * static_cast<float>(r));
  // A take shorter than half a second has no full window, so its overall RMS serves as the noise
  // floor.
  m.noise_floor_db = window >= 1 && window <= n ? level_db(quietest_window_rms(x, window)) : m.rms_db;

  // Silence: 10 ms blocks whose RMS is at or below the threshold, counted from each end.
  const std::size_t block = rounded(0.01f * static_cast<float>(r));
  if (n == 0 || block == 0) return m;
  // With RMS -20 and noise -65 the threshold is min(-40, -59) = -59 dB; with noise at -45 it is
  // min(-40, -39) = -40 dB, so louder noise cannot raise it to within 20 dB of the overall level.
  const float threshold_db = std::min(m.rms_db - 20.0f, m.noise_floor_db + 6.0f);
  const float threshold = std::pow(10.0f, threshold_db / 20.0f);
  // Rounds up to include a short last block: 1000 samples in blocks of 441 make 3, the last
  // holding 118.
  const std::size_t blocks = (n + block - 1) / block;
  auto silent = [&](std::size_t b) {
    const auto part = x.subspan(b * block, std::min(block, n - b * block));
    return threshold >= rms_of(sum_of_squares(part), part.size());
  };
  std::size_t leading = 0;
  while (leading < blocks && silent(leading)) ++leading;
  // Stops at the blocks already counted from the front, so a wholly silent take is all head and no
  // tail.
  std::size_t trailing = 0;
  while (trailing < blocks - leading && silent(blocks - 1 - trailing)) ++trailing;
  m.head_silence_secs = static_cast<float>(leading * block) / rate;
  m.tail_silence_secs = static_cast<float>(trailing * block) / rate;
  return m;
}

}  // namespace sorvel::audio
