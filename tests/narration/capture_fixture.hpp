// The stand-in microphone for tests: the capture layer plays a WAV file written by the test when
// SORVEL_TEST_MICROPHONE names it, with SORVEL_TEST_MICROPHONE_MODE saying how the device
// behaves (none, unavailable, unsupported, fail-start, silent, unplug-after=S, pace=F).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace sorvel::capture_testing {

// A WAV file of `bits` 8, 16 or 32 (integer), or 32-bit float when `floating`.
inline void write_source(const std::filesystem::path& path, const std::vector<double>& samples,
                         std::uint32_t rate, std::uint16_t channels, int bits, bool floating = false) {
  std::string data;
  for (double s : samples) {
    if (floating) {
      float f = float(s);
      data.append(reinterpret_cast<const char*>(&f), 4);
    } else if (bits == 8) {
      data.push_back(char(std::uint8_t(s)));
    } else if (bits == 16) {
      std::int16_t v = std::int16_t(s);
      data.append(reinterpret_cast<const char*>(&v), 2);
    } else {
      std::int32_t v = std::int32_t(s);
      data.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  std::string out = "RIFF";
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(char(v));
    out.push_back(char(v >> 8));
  };
  u32(std::uint32_t(36 + data.size()));
  out += "WAVEfmt ";
  u32(16);
  u16(floating ? 3 : 1);
  u16(channels);
  u32(rate);
  u32(rate * channels * bits / 8);
  u16(std::uint16_t(channels * bits / 8));
  u16(std::uint16_t(bits));
  out += "data";
  u32(std::uint32_t(data.size()));
  out += data;
  std::ofstream(path, std::ios::binary) << out;
}

// Speech-like 32-bit float samples, each exactly k / 32767 so that 16-bit PCM keeps them whole.
inline std::vector<double> exact_float_signal(std::size_t count) {
  std::vector<double> out(count);
  std::uint32_t noise = 2024;
  for (std::size_t i = 0; i < count; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const int k = int((noise >> 16) % 20001) - 10000;
    out[i] = double(float(k / 32767.0));
  }
  return out;
}

inline void use_microphone(const std::filesystem::path& wav, const std::string& mode = "") {
  ::setenv("SORVEL_TEST_MICROPHONE", wav.c_str(), 1);
  ::setenv("SORVEL_TEST_MICROPHONE_MODE", mode.c_str(), 1);
}

// Waits for a condition that the recording thread brings about; a generous bound ends a hang.
inline bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace sorvel::capture_testing
