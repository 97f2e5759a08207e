// Audio of one take as every narration step passes it around: one channel of 32-bit floats in
// time order (down-mixed on decoding), the source's rate and its channel count before the mix.
#pragma once

#include <cstdint>
#include <vector>

namespace sorvel::audio {

struct DecodedAudio {
  std::vector<float> samples;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t channels = 0;
};

}  // namespace sorvel::audio
