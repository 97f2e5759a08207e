// The figures of one take that the audiobook requirements judge: peak, RMS, noise floor, clipped
// samples and the silence at each end. Each figure is one linear pass over the samples.
#pragma once

#include "model/narration/narration_record.hpp"
#include "src/audio/narration/decoded_audio.hpp"

namespace sorvel::audio {

// The floor of every level.
inline constexpr float kFloorDb = -120.0f;

// 20·log10(v), never below the floor (and the floor for v <= 0).
float level_db(float linear);

model::AudioMeasurement measure_audio(const DecodedAudio& audio);

}  // namespace sorvel::audio
