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
  // Creates the file new (never over an existing name) with a header of no samples, and holds a
  // lock on it until it is closed, which marks it as a take still recording.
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

// Makes `target` (made or replaced) the finished recording: the first `spilled` samples of the
// spill file `spill` at `rate`, then `tail`, the samples the spill file could not take. When the
// spill file is `whole` (every sample in it and its header up to date) and there is no tail, it is
// renamed into place; otherwise, or when the two lie on different file systems, a temporary beside
// `target` is written, flushed and renamed over it, so a failure (a full disk included) leaves the
// earlier `target` as it was. The spill file is gone after a success and kept after a failure.
Result<void> keep_recording(const std::filesystem::path& spill, std::uint64_t spilled, std::uint32_t rate,
                            std::span<const float> tail, bool whole, const std::filesystem::path& target);

// Removes the spill files ("<uuid>.wav") in `folder` that no running take holds. A take holds a
// lock on its file while it records (GrowingWav::create takes it), so whatever is left unlocked,
// in this process or any other, was left by a take that ended with its process.
void remove_abandoned_recordings(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
