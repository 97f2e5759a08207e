// The pieces every speech test sets up in the process's own home: local AI work switched on, the
// stand-in speech library in the speech pack's folder, a test model named by its size and
// digest, and a World with one entry and a voice note.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "src/audio/speech/sha256_stream.hpp"
#include "src/persistence/settings/app_settings.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::speech_testing {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string sha256_hex(const std::string& bytes) {
  audio::Sha256Stream digest;
  digest.add({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return digest.hex();
}

inline fs::path home() { return *platform::home_folder(); }
inline fs::path speech_folder() { return home() / ".sorvel" / "speech"; }
inline fs::path config_folder() { return *platform::application_data_folder(); }

inline void set_ai_enabled(bool on) {
  persistence::AppSettings settings;
  settings.ai_enabled = on;
  ASSERT_TRUE(persistence::write_app_settings(config_folder(), settings));
}

// The stand-in's model: the ggml magic, then its script.
inline std::string test_model(const std::string& script) { return "lmgg" + script; }

// Names this model's size and digest to the speech commands, of this process and of the programs
// it starts, in place of the build's (which describe the real base model).
inline void name_test_model(const std::string& model) {
  ::setenv("SORVEL_TEST_SPEECH_MODEL", (std::to_string(model.size()) + " " + sha256_hex(model)).c_str(), 1);
}

// Never written over once there: the process may have it loaded.
inline void install_stand_in_library() {
  fs::create_directories(speech_folder());
  if (!fs::exists(speech_folder() / "libwhisper.so"))
    fs::copy_file(SORVEL_WHISPER_STAND_IN, speech_folder() / "libwhisper.so");
}

inline void install_model(const std::string& model) {
  write_file(speech_folder() / "ggml-base.bin", model);
  name_test_model(model);
}

// 16-bit PCM mono.
inline std::string wav(const std::vector<float>& samples, std::uint32_t rate) {
  std::string out = "RIFF";
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  u32(36 + static_cast<std::uint32_t>(samples.size() * 2));
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(static_cast<std::uint32_t>(samples.size() * 2));
  for (float s : samples)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
  return out;
}

inline std::vector<float> tone(double seconds, std::uint32_t rate) {
  std::vector<float> x(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / rate));
  return x;
}

inline constexpr const char* kVoiceAsset = "voice-0b8a4c4e-2c1f-4d55-9a77-3f1e2d9c8b01.wav";

// A saved World "w1" with the entry "e1" and one voice note.
inline fs::path make_world(const std::string& voice_wav) {
  const fs::path world = home() / "Marches" / "world.json";
  write_file(
      world,
      R"({"id":"w1","name":"Marches","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z",)"
      R"("entities":[{"id":"e1","kind":"character","name":"Ada"}]})");
  write_file(world.parent_path() / "world" / kVoiceAsset, voice_wav);
  return world;
}

}  // namespace sorvel::speech_testing
