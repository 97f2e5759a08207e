/*
 * Makes the built-in ambient sounds by calculation and keeps each as a WAV file that loops. A
 * request checks the id against the table and reuses a stored file of the right format; otherwise
 * it computes 50 seconds of samples, folds them into a 48-second loop, levels them, packs them as
 * 16-bit mono and writes the file. The random numbers start from a hash of the id, so a preset
 * comes out the same when it is made again. A new preset needs both a table row and a branch in
 * the synthesis, since an id without a branch yields silence.
 */
#include "src/persistence/ambient/ambient_presets.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "src/persistence/ambient/ambient_audio_check.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kRate = 24'000;
constexpr std::size_t kKept = 1'152'000;  // 48 seconds
// Has to equal kKept + kFade, because the loop fade reads up to sample 1,152,000 + 47,999, the
// last one made.
constexpr std::size_t kMade = 1'200'000;  // 50 seconds: the last two fade into the first two
constexpr std::size_t kFade = 48'000;
constexpr float kPi = 3.14159265358979f;

struct Preset {
  std::string_view id;
  AmbientPreset preset;
};

constexpr std::array<Preset, 9> kPresets{{{"rain", {"Soft rainfall", "ambient"}},
                                          {"wind", {"Wind in the trees", "ambient"}},
                                          {"pink", {"Pink noise", "focus"}},
                                          {"birds", {"Morning birds", "natural"}},
                                          {"beach", {"Beach waves", "natural"}},
                                          {"night", {"Night garden", "ambient"}},
                                          {"brown", {"Brown noise", "focus"}},
                                          {"drone", {"Soft drone", "focus"}},
                                          {"fireplace", {"Crackling fireplace", "natural"}}}};

// Xorshift: a draw advances the state and yields it; its uniform value lies in [0, 1).
struct Generator {
  // Must not start at 0: shifts and xors of 0 give 0, and each draw would repeat it.
  std::uint32_t x;
  std::uint32_t draw() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
  float uniform() { return static_cast<float>(draw()) * 2.3283064365386963e-10f; }
};

// One bird. Pitch, sweep and loudness hold for a whole phrase of chirps; the duration is drawn
// anew for each chirp. `start` and `next_start` are in seconds.
struct BirdChirpVoice {
  float next_start = 0;
  float start = -1;
  float duration = 0;
  float base_pitch = 0;
  float sweep = 0;
  float phase = 0;
  float amplitude = 0;
  int chirps_left = 0;
};

float next_chirp_sample(BirdChirpVoice& v, float t, Generator& g) {
  if (t >= v.next_start) {
    v.start = t;
    v.duration = 0.09f + 0.19f * g.uniform();
    if (v.chirps_left == 0) {
      // A phrase has at least 2 chirps; a draw of 0.5 gives 2 + 2 = 4.
      v.chirps_left = 2 + static_cast<int>(4.0f * g.uniform());
      v.base_pitch = 2200.0f + 1900.0f * g.uniform();
      v.sweep = 1700.0f * (2.0f * g.uniform() - 1.0f);
      v.amplitude = 0.1f + 0.15f * g.uniform();
    }
    // Chosen before the count goes down, so 1 means the phrase's last chirp: a pause of at least
    // 1.3 seconds follows it, against 0.06 or more inside a phrase.
    const float pause = v.chirps_left == 1 ? 1.3f + 3.4f * g.uniform() : 0.06f + 0.13f * g.uniform();
    --v.chirps_left;
    v.next_start = t + v.duration + pause;
  }
  const float p = (t - v.start) / v.duration;
  // Silence between chirps. Before the first one the duration is 0 and p is infinite; the negated
  // test catches that as well.
  if (!(p >= 0.0f && p < 1.0f)) return 0.0f;
  const float frequency = v.base_pitch + v.sweep * p + 90.0f * std::sin(2.0f * kPi * 3.0f * p);
  // The phase is summed up sample by sample because the pitch glides; computing it from pitch
  // times time would make it jump. The wrap at 2 pi keeps the float precise.
  v.phase = std::fmod(v.phase + frequency * 2.0f * kPi / static_cast<float>(kRate), 2.0f * kPi);
  const float s = std::sin(kPi * p);
  // The squared sine opens and closes the chirp without a click: 0 at the start, 0.5 at p = 0.25,
  // 1 in the middle.
  return s * s * v.amplitude * (std::sin(v.phase) + 0.08f * std::sin(2.0f * v.phase));
}

float pow4(float v) { return v * v * v * v; }

std::vector<float> synthesize(std::string_view id) {
  std::uint32_t h = 0x1234ABCDu;
  for (unsigned char b : id) h = h * 31u + b;
  Generator g{h};
  std::array<float, 12> rows{};
  float sum = 0;
  for (float& row : rows) {
    row = 2.0f * g.uniform() - 1.0f;
    sum += row;
  }
  float lp1 = 0, lp2 = 0, brown = 0, crackle = 0;
  BirdChirpVoice a{0.4f}, b{2.1f};
  std::vector<float> x;
  x.reserve(kMade);
  for (std::size_t n = 0; n < kMade; ++n) {
    const float t = static_cast<float>(n) / static_cast<float>(kRate);
    const float P = 2.0f * kPi * t;
    const float w = 2.0f * g.uniform() - 1.0f;
    // Picks the row of pink noise to redraw: n = 0, 1, 2, 3 gives rows 0, 1, 0, 2, so row k
    // changes every 2^(k+1) samples and higher rows move more slowly. The + 1 avoids counting the
    // zeros of 0, which is undefined. At multiples of 4096 no row changes.
    const int k = __builtin_ctzll(n + 1);
    if (k < 12) {
      sum -= rows[k];
      rows[k] = 2.0f * g.uniform() - 1.0f;
      sum += rows[k];
    }
    // Low-pass filters of the white noise: `lp1` moves 18% of the way to each new sample, `lp2`
    // only 1.8%, which leaves a deeper rumble. The factor 0.9992 lets `brown` leak back towards 0
    // instead of drifting away.
    lp1 += 0.18f * (w - lp1);
    brown = 0.9992f * brown + 0.035f * w;
    lp2 += 0.018f * (w - lp2);
    const float pink = (w + sum) / 5.0f;
    float v = 0;
    if (id == "rain") {
      // P / 13.2 makes one slow swell every 13.2 seconds; the two swells together keep the gain
      // between 0.76 and 1.
      v = (0.21f * pink + 0.13f * w + 0.29f * lp1) *
          (0.88f + 0.09f * std::sin(P / 13.2f) + 0.03f * std::sin(P / 4.7f));
    } else if (id == "wind") {
      v = (0.075f * pink + 0.43f * brown + 1.1f * lp2) *
          (0.45f + 0.23f * std::sin(P / 11.3f) + 0.17f * std::sin(P / 6.8f + 1.3f));
    } else if (id == "pink") {
      v = pink;
    } else if (id == "brown") {
      v = brown;
    } else if (id == "birds") {
      const float va = next_chirp_sample(a, t, g);
      const float vb = next_chirp_sample(b, t, g);
      v = va + 0.4f * vb + 0.012f * pink + 0.018f * brown;
    } else if (id == "beach") {
      const float s = 0.5f + 0.5f * std::sin(0.5f * std::sin(P / 21.0f) + P / 8.7f);
      v = (0.17f + 0.9f * s * s) * (0.12f * brown + 0.32f * pink + 0.6f * lp1);
    } else if (id == "night") {
      // The fourth power turns smooth swells into short pulses: a level of 0.5 falls to 0.0625.
      // Here 17 pulses a second ride on a swell of 3.7 seconds.
      const float pa = 0.5f + 0.5f * std::sin(P / 3.7f), pb = 0.5f + 0.5f * std::sin(17.0f * P);
      const float pc = 0.5f + 0.5f * std::sin(P / 5.9f + 2.0f), pd = 0.5f + 0.5f * std::sin(21.0f * P);
      v = 0.07f * pow4(pa) * pow4(pb) * std::sin(21362.83f * t) +
          0.028f * pow4(pc) * pow4(pd) * std::sin(25761.06f * t) + 0.016f * pink + 0.045f * brown;
    } else if (id == "drone") {
      v = 0.018f * brown + (0.17f * std::sin(410.958f * t) + 0.08f * std::sin(615.7522f * t) +
                            0.055f * std::sin(821.916f * t) + 0.028f * std::sin(1232.4468f * t)) *
                               (0.84f + 0.1f * std::sin(0.0625f * P));
    } else if (id == "fireplace") {
      // At 24,000 samples a second this chance gives about 13 crackles a second. The maximum keeps
      // a weak new crackle from cutting off a louder one; the decay halves it in about 46 samples.
      if (g.uniform() < 0.00054166664f) crackle = std::max(crackle, 0.3f + 1.3f * g.uniform());
      crackle *= 0.985f;
      v = 0.4f * crackle * (w - lp1) + 0.065f * pink + 0.34f * lp2 + 0.16f * brown;
    }
    x.push_back(v);
  }
  // The last two seconds fade into the first two, so the kept 48 seconds loop without a step.
  for (std::size_t k = 0; k < kFade; ++k) {
    // Runs from 0 towards 1: sample 0 becomes sample 1,152,000, the natural successor of the last
    // one kept, and by the end of the fade the original opening has taken over.
    const float gain = 0.5f - 0.5f * std::cos(kPi * static_cast<float>(k) / static_cast<float>(kFade));
    x[k] = (1.0f - gain) * x[k + kKept] + gain * x[k];
  }
  x.resize(kKept);
  double total = 0;
  // Summed as double, since a float would lose small samples over a million additions.
  for (float v : x) total += v;
  const float mean = static_cast<float>(total / kKept);
  double squares = 0;
  float peak = 0;
  for (float& v : x) {
    v -= mean;
    squares += static_cast<double>(v) * v;
    peak = std::max(peak, std::fabs(v));
  }
  const float rms = static_cast<float>(std::sqrt(squares / kKept));
  // The smaller gain wins: an rms of 0.1 allows 1.5, a peak of 0.6 only 1.3, so 1.3 is used and
  // the peak lands at 0.78. The floors of 0.001 avoid dividing by 0 on silence.
  const float gain = std::min(0.15f / std::max(rms, 0.001f), 0.78f / std::max(peak, 0.001f));
  for (float& v : x) v *= gain;
  return x;
}

// Low byte first, as WAV demands on any machine: 24,000 is 0x5DC0 and is written as C0 5D.
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A stored preset file is reused when it opens as WAV with a header of 1 channel, 24,000 Hz,
// 16-bit integer samples and a length of 1,152,000 samples, at exactly the fixed format's size.
bool reusable(const fs::path& file) {
  // Only the format is compared, not the sound, so a changed synthesis does not replace files
  // already stored in the same folder.
  OpenOutcome opened = open_for_reading(file, Links::Refuse, kAmbientPresetFileBytes);
  if (opened.problem != OpenProblem::None || opened.file.size() != kAmbientPresetFileBytes) return false;
  const auto header = open_wav_header(opened.file);
  return header && header->channels == 1 && header->rate == static_cast<int>(kRate) && header->pcm16 &&
         header->frames == static_cast<std::int64_t>(kKept);
}

}  // namespace

std::optional<AmbientPreset> find_ambient_preset(std::string_view id) {
  for (const auto& preset : kPresets) {
    if (preset.id == id) return preset.preset;
  }
  return std::nullopt;
}

std::string synthesize_ambient_preset(std::string_view id) {
  const std::vector<float> samples = synthesize(id);
  std::string out;
  out.reserve(kAmbientPresetFileBytes);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes. The header takes 44 bytes and the samples
  // 2,304,000, so kAmbientPresetFileBytes has to be 2,304,044 for this field to be right and the
  // file to be reused.
  put32(out, static_cast<std::uint32_t>(kAmbientPresetFileBytes - 8));
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, static_cast<std::uint32_t>(kKept * 2));
  for (float v : samples) {
    const long q = std::lround(static_cast<double>(v) * 32767.0);  // halves away from zero
    // The cast through a signed 16-bit value keeps the two's complement bits: -1 is stored as FF
    // FF.
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(q, -32768L, 32767L))));
  }
  return out;
}

Result<fs::path> ensure_ambient_preset_file(const fs::path& data_folder, std::string_view id) {
  // Refused before the path is built, so the id that becomes a file name is one from the table.
  if (!find_ambient_preset(id)) return make_error("ambient:unsupported");
  const fs::path folder = data_folder / "ambient-presets" / "v1";
  const fs::path file = folder / (std::string(id) + ".wav");
  if (!reusable(file)) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return make_error("ambient:write");
    if (!write_file_atomically(file, synthesize_ambient_preset(id))) return make_error("ambient:write");
  }
  // Resolved only now, when the file is there to be resolved.
  auto canonical = canonical_path(file);
  if (!canonical) return make_error("ambient:read");
  return *canonical;
}

}  // namespace sorvel::persistence
