/*
 * Turns a raw take into a master: a high-pass filter, up to four rounds of gain and peak limiting,
 * then room tone added at both ends. Filtering comes first so that low rumble does not count
 * towards the level being corrected. Limiting can lower the RMS again, which is why gain and
 * limiter repeat until the level is close to the target. The room tone is taken from the levelled
 * audio, so it already matches the loudness of the speech beside it.
 */
#include "src/audio/narration/mastering.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "src/audio/narration/audio_measurement.hpp"

namespace sorvel::audio {
namespace {

// As a level this is about -3 dB, the peak limit that acx_checks applies.
constexpr double kCeiling = 0.7079457640647888;
// In dB, since it is compared with a difference of levels.
constexpr float kLevelTolerance = 0.05f;
constexpr int kPasses = 4;

// A duration in samples: the single-precision constant widened, times the rate, rounded.
std::size_t samples_for(float seconds, std::uint32_t rate) {
  return static_cast<std::size_t>(std::llround(static_cast<double>(seconds) * rate));
}

float rms(const std::vector<float>& x) {
  if (x.empty()) return 0;
  double sum = 0;
  for (float s : x) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(x.size())));
}

// The factor that brings one sample down to the ceiling: 0.9 needs about 0.787, while a sample at
// or below the ceiling needs 1.
double needed_gain(float sample) {
  const float a = std::fabs(sample);
  return a > kMasterCeiling ? kCeiling / a : 1.0;  // a not-a-number sample needs none
}

// A fixed-capacity queue of (index, value) for the running minimum.
struct MinQueue {
  // Values rise strictly from head to tail, so the front is the minimum. Pushing 1.0, 0.8 and 0.9
  // leaves 0.8 and 0.9, because 1.0 can never be the minimum again once a smaller, later value
  // exists. push does not check the capacity; the caller must size the queue for the entries alive
  // at once.
  std::vector<std::size_t> index;
  std::vector<double> value;
  std::size_t head = 0, size = 0;
  explicit MinQueue(std::size_t capacity) : index(capacity), value(capacity) {}
  std::size_t at(std::size_t k) const { return (head + k) % index.size(); }
  void push(std::size_t i, double v) {
    while (size > 0 && value[at(size - 1)] >= v) --size;
    index[at(size)] = i;
    value[at(size)] = v;
    ++size;
  }
  void drop_before(std::size_t first) {
    // Indices are pushed in ascending order, so the expired ones sit together at the head.
    while (size > 0 && index[head] < first) {
      head = (head + 1) % index.size();
      --size;
    }
  }
  double front() const { return value[head]; }
};

void apply_gain(std::vector<float>& x, float gain) {
  for (float& s : x) s *= gain;
}

// Copies the quietest stretch of `length` samples back and forth into `buffer`.
void fill_with_room_tone(std::vector<float>& buffer, const float* stretch, std::size_t length) {
  for (std::size_t k = 0; k < buffer.size(); ++k) {
    const std::size_t lap = k / length, within = k % length;
    // Odd laps run backwards: a b c is followed by c b a, then a b c. Each turn repeats the edge
    // sample, so the joins have no jump.
    buffer[k] = lap % 2 == 0 ? stretch[within] : stretch[length - 1 - within];
  }
}

// The first start of the stretch of `length` samples with the smallest sum of squares.
std::size_t quietest_stretch(const std::vector<float>& x, std::size_t length, double& smallest) {
  double sum = 0;
  for (std::size_t k = 0; k < length; ++k) sum += static_cast<double>(x[k]) * x[k];
  smallest = std::max(sum, 0.0);
  std::size_t start = 0;
  for (std::size_t k = length; k < x.size(); ++k) {
    sum += static_cast<double>(x[k]) * x[k] - static_cast<double>(x[k - length]) * x[k - length];
    const double counted = std::max(sum, 0.0);
    // The strict comparison keeps the earliest of equally quiet stretches.
    if (counted < smallest) {
      smallest = counted;
      // The stretch ends at k: with k = 5 and length 3 it covers samples 3 to 5.
      start = k - length + 1;
    }
  }
  return start;
}

}  // namespace

// A cutoff that is not finite, not positive, or at or above half the rate leaves the samples
// alone. That also covers a rate of 0, which would otherwise be a divisor below.
void high_pass(std::vector<float>& x, std::uint32_t rate, float cutoff_hz) {
  if (x.empty() || !std::isfinite(cutoff_hz) || !(cutoff_hz > 0.0f) ||
      !(cutoff_hz < static_cast<float>(rate) * 0.5f))
    return;
  const double w = 2.0 * std::numbers::pi * cutoff_hz / rate;
  const double alpha = std::sin(w) / std::sqrt(2.0);
  const double a0 = 1.0 + alpha;
  // The three input weights add up to zero, so a constant offset in the recording dies away.
  const double b0 = (1.0 + std::cos(w)) / 2.0 / a0, b1 = -(1.0 + std::cos(w)) / a0, b2 = b0;
  const double c1 = 2.0 * std::cos(w) / a0, c2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (float& s : x) {
    const double in = s;
    const double y = b0 * in + b1 * x1 + b2 * x2 + c1 * y1 - c2 * y2;
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    s = static_cast<float>(y);
  }
}

// Lowers the gain smoothly around each peak. Every sample's needed gain is first held as a minimum
// over h samples either side, then averaged over the same width. Each held value averaged for a
// peak includes that peak's own need, so the mean is low enough for it, while the averaging turns
// gain steps into ramps.
void limit_peaks(std::vector<float>& x, std::size_t h) {
  const std::size_t n = x.size();
  if (n == 0) return;
  // Without a sample above the ceiling every held gain is 1 and so is their mean, exactly.
  if (std::none_of(x.begin(), x.end(), [](float s) { return std::fabs(s) > kMasterCeiling; })) return;
  const std::size_t window = 2 * h + 1;
  // New entries are pushed before old ones are dropped, so one place more than the window is
  // needed.
  MinQueue minimum(window + 1);
  // held[u] for u in (m - h - 1, m + h], kept in a ring of window + 1 values.
  std::vector<double> held(window + 1);
  double held_sum = 0;
  std::size_t next_needed = 0;  // the next sample whose needed gain enters the minimum
  std::size_t next_held = 0;    // the next sample whose held gain is known
  // Must be called with u increasing by one, since the queue and next_needed only move forward.
  auto held_of = [&](std::size_t u) {
    // held[u] needs samples up to u + h.
    const std::size_t last = std::min(u + h, n - 1);
    while (next_needed <= last) {
      minimum.push(next_needed, needed_gain(x[next_needed]));
      ++next_needed;
    }
    minimum.drop_before(u >= h ? u - h : 0);
    return minimum.front();
  };
  for (std::size_t m = 0; m < n; ++m) {
    const std::size_t last = std::min(m + h, n - 1);
    while (next_held <= last) {
      const double g = held_of(next_held);
      held[next_held % held.size()] = g;
      held_sum += g;
      ++next_held;
    }
    // Removes the held gain that has just left the window. The extra ring slot keeps it from being
    // overwritten by the one added above.
    if (m > h) held_sum -= held[(m - h - 1) % held.size()];
    const std::size_t first = m >= h ? m - h : 0;
    // Near the ends only existing samples count: for m = 0 and h = 2 the sum is divided by 3, not
    // 5.
    const double applied = held_sum / static_cast<double>(last - first + 1);
    // The clamp catches what rounding in the running sum may leave above the ceiling.
    x[m] = std::clamp(static_cast<float>(applied) * x[m], -kMasterCeiling, kMasterCeiling);
  }
}

DecodedAudio master_audio(const DecodedAudio& take, const model::NarrationSettings& settings) {
  const std::uint32_t r = take.sample_rate_hz;
  std::vector<float> x = take.samples;
  high_pass(x, r, settings.high_pass_hz);

  const float target = std::pow(10.0f, settings.target_rms_db / 20.0f);
  // An unusable target skips the gain but still lets the limiter run.
  const bool gain_valid = std::isfinite(target) && target > 0.0f;
  const std::size_t h = std::max<std::size_t>(samples_for(0.01f, r), 1);
  for (int pass = 0; pass < kPasses && !x.empty(); ++pass) {
    const float level = rms(x);
    // A level of 0.05 with a target of 0.1 doubles each sample.
    if (gain_valid && level > 0.0f) apply_gain(x, target / level);
    limit_peaks(x, h);
    const float after = rms(x);
    // Silence, or a level that is not a number, cannot be brought closer by another round.
    if (!(after > 0.0f)) break;
    if (std::fabs(level_db(after) - settings.target_rms_db) < kLevelTolerance) break;
  }

  DecodedAudio out;
  out.sample_rate_hz = r;
  out.channels = 1;
  // Both lengths exceed the 0.5 s and 1 s that acx_checks asks for.
  const std::size_t head = samples_for(0.75f, r), tail = samples_for(1.25f, r);
  if (head == 0 && tail == 0) {
    out.samples = std::move(x);
    return out;
  }
  // Starts as digital silence, which remains when no suitable room tone is found below.
  std::vector<float> head_tone(head, 0.0f), tail_tone(tail, 0.0f);
  const std::size_t length = std::min(std::max(head, tail), samples_for(0.25f, r));
  if (length >= 1 && length <= x.size()) {
    double smallest = 0;
    const std::size_t start = quietest_stretch(x, length, smallest);
    const float stretch_rms = static_cast<float>(std::sqrt(smallest / static_cast<double>(length)));
    // The stretch has to be at least 20 dB below the overall level. Otherwise it probably contains
    // speech, which would be heard looping in the padding.
    if (stretch_rms <= 0.1f * rms(x)) {
      fill_with_room_tone(head_tone, x.data() + start, length);
      fill_with_room_tone(tail_tone, x.data() + start, length);
    }
  }
  // Ten milliseconds, 441 samples at 44100 Hz. The head then starts at 1/441 of its level and the
  // tail ends there, which avoids a click at either end of the file.
  const std::size_t fade = samples_for(0.01f, r);
  const std::size_t fade_in = std::min(head, fade), fade_out = std::min(tail, fade);
  for (std::size_t k = 0; k < fade_in; ++k)
    head_tone[k] *= static_cast<float>(k + 1) / static_cast<float>(fade_in);
  for (std::size_t j = 0; j < fade_out; ++j)
    tail_tone[tail - fade_out + j] *= static_cast<float>(fade_out - j) / static_cast<float>(fade_out);

  out.samples.reserve(head + x.size() + tail);
  out.samples.insert(out.samples.end(), head_tone.begin(), head_tone.end());
  out.samples.insert(out.samples.end(), x.begin(), x.end());
  out.samples.insert(out.samples.end(), tail_tone.begin(), tail_tone.end());
  return out;
}

}  // namespace sorvel::audio
