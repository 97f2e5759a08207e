// The pieces of a 16-bit mono PCM WAV file: its header and its samples.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sorvel::persistence {

// The 44-byte header of a 16-bit mono PCM WAV file holding `samples` samples.
std::string wav_header_16_mono(std::uint32_t rate, std::uint64_t samples);
// A float sample as 16-bit PCM: clamped to [-1, 1], times 32,767, rounded half away from zero.
std::int16_t pcm16_sample(float x);
void append_pcm16(std::string& out, std::span<const float> samples);

}  // namespace sorvel::persistence
