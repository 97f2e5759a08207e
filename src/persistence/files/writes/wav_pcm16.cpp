/*
 * Builds the header and samples of a WAV file by appending to a string, low byte first whatever
 * the machine's own byte order.
 */
#include "src/persistence/files/writes/wav_pcm16.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::persistence {
namespace {

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, std::uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}

}  // namespace

std::string wav_header_16_mono(std::uint32_t rate, std::uint64_t samples) {
  // The cap keeps 36 + data within 32 bits, so the size fields do not wrap. Three samples give
  // data 6 and a RIFF size of 42.
  const std::uint64_t data = std::min<std::uint64_t>(samples * 2, 0xffffffffull - 36);
  std::string h;
  h.reserve(44);
  h += "RIFF";
  put32(h, std::uint32_t(36 + data));
  h += "WAVEfmt ";
  put32(h, 16);
  put16(h, 1);
  put16(h, 1);
  put32(h, rate);
  put32(h, rate * 2);
  put16(h, 2);
  put16(h, 16);
  h += "data";
  put32(h, std::uint32_t(data));
  return h;
}

std::int16_t pcm16_sample(float x) {
  const double clamped = std::clamp(double(x), -1.0, 1.0);
  // 0.5 scales to 16,383.5 and becomes 16,384; -1.0 becomes -32,767, not -32,768.
  const double scaled = std::round(clamped * 32767.0);  // std::round rounds halves away from zero
  return std::int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

void append_pcm16(std::string& out, std::span<const float> samples) {
  out.reserve(out.size() + samples.size() * 2);
  // A NaN would pass through the clamps, and converting it to an integer is undefined, so it is
  // written as silence.
  for (float x : samples) put16(out, std::uint16_t(pcm16_sample(std::isnan(x) ? 0.0f : x)));
}

}  // namespace sorvel::persistence
