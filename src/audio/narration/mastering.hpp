// Mastering a take in memory: rumble filtered out, the RMS level brought to the book's target,
// every peak held at or below -3 dBFS by a look-ahead limiter, and room tone (a copy of the
// take's own quietest stretch, or silence) put before and after the speech. Writes nothing.
#pragma once

#include "model/narration/narration_record.hpp"
#include "src/audio/narration/decoded_audio.hpp"

namespace sorvel::audio {

// -3 dBFS, the highest level a master reaches.
inline constexpr float kMasterCeiling = 0.70794576f;

// The same rate, one channel, longer by 0.75 s of head and 1.25 s of tail room tone.
DecodedAudio master_audio(const DecodedAudio& take, const model::NarrationSettings& settings);

// The steps on their own, for tests and the benchmark.
void high_pass(std::vector<float>& samples, std::uint32_t rate, float cutoff_hz);
void limit_peaks(std::vector<float>& samples, std::size_t half_window);

}  // namespace sorvel::audio
