/*
 * Reduces a voice memo's window peaks to 16-bit bucket levels, taking the largest peak each bucket
 * covers.
 */
#include "src/domain/voice/voice_waveform.hpp"

#include <cmath>

namespace sorvel::domain {

std::vector<std::uint16_t> voice_waveform_peaks(std::span<const double> peaks, std::uint32_t first,
                                                std::uint32_t last) {
  std::vector<std::uint16_t> out;
  const std::uint64_t n = peaks.size();
  for (std::uint64_t k = first; k < last && n > 0; ++k) {
    const std::uint64_t from = k * n / kVoiceWaveformBuckets;
    // Rounding up keeps a bucket from being empty in short memos: with 100 windows, bucket 2
    // covers windows 0 and 1, sharing both with its neighbours.
    const std::uint64_t to = ((k + 1) * n + kVoiceWaveformBuckets - 1) / kVoiceWaveformBuckets;
    double level = 0.0;
    for (std::uint64_t i = from; i < to && i < n; ++i)
      if (!std::isnan(peaks[i]) && peaks[i] > level) level = peaks[i];
    const double scaled = std::round(level * 65535.0);
    out.push_back(static_cast<std::uint16_t>(std::fmin(65535.0, std::fmax(0.0, scaled))));
  }
  return out;
}

}  // namespace sorvel::domain
