// The waveform of a voice memo: its loudness in 100 ms windows (the peak absolute sample of all
// channels, at most 1.0) reduced to 256 buckets of 16-bit peaks, whatever the memo's length.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sorvel::domain {

inline constexpr std::uint32_t kVoiceWaveformBuckets = 256;

// Bucket k takes the largest window peak from floor(k·n/256) up to, not including,
// ceil((k+1)·n/256) (NaN passed over), × 65,535, rounded half away from zero, kept to 0..65,535.
// Buckets `first` up to, not including, `last` (the readers ask for 0 to 256).
std::vector<std::uint16_t> voice_waveform_peaks(std::span<const double> window_peaks, std::uint32_t first = 0,
                                                std::uint32_t last = kVoiceWaveformBuckets);

}  // namespace sorvel::domain
