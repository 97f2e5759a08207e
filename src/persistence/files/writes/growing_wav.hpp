// A 16-bit mono WAV file written while a recording runs: samples are appended as they come, and
// at each checkpoint the header's sizes are brought up to date and the file is flushed to disk,
// so a recording cut short by a crash leaves a playable file up to its last checkpoint.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "json/result.hpp"

namespace sorvel::persistence {

// The 44-byte header of a 16-bit mono PCM WAV file holding `samples` samples.
std::string wav_header_16_mono(std::uint32_t rate, std::uint64_t samples);
// A float sample as 16-bit PCM: clamped to [-1, 1], times 32,767, rounded half away from zero.
std::int16_t pcm16_sample(float x);
void append_pcm16(std::string& out, std::span<const float> samples);

class GrowingWav {
 public:
  // Creates the file new (never over an existing name) with a header of no samples.
  static Result<GrowingWav> create(const std::filesystem::path& path, std::uint32_t rate);

  GrowingWav(GrowingWav&& other) noexcept;
  GrowingWav& operator=(GrowingWav&& other) noexcept;
  GrowingWav(const GrowingWav&) = delete;
  ~GrowingWav();

  Result<void> append(std::span<const float> samples);
  // Sizes in the header, then the file to disk.
  Result<void> checkpoint();
  // Keeps the first `samples` samples (fewer than written) and checkpoints.
  Result<void> truncate(std::uint64_t samples);
  // The last checkpoint, then the file closed; it stays where it is.
  Result<void> close();

  std::uint64_t samples() const { return samples_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  GrowingWav() = default;
  std::filesystem::path path_;
  std::uint32_t rate_ = 0;
  std::uint64_t samples_ = 0;
  int fd_ = -1;
};

// Moves a finished recording to `target` (made or replaced), copying when the two lie on
// different file systems; the source is gone afterwards.
Result<void> move_recording_into_place(const std::filesystem::path& source,
                                       const std::filesystem::path& target);

}  // namespace sorvel::persistence
