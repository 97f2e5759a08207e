// Recording from one microphone at a time. A dedicated thread ("sorvel-record") owns the input
// stream; every buffer the device delivers becomes mono 32-bit float samples, a level meter is
// kept, pauses mark where each piece begins, and a capture with limits stops by itself at them.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json/result.hpp"
#include "model/narration/capture_records.hpp"
#include "src/audio/capture/audio_input.hpp"

namespace sorvel::audio {

struct CaptureLimits {
  std::uint64_t max_bytes = 0;  // of the WAV file the samples would make
  std::uint32_t max_seconds = 0;
};

struct CaptureShared;
struct CaptureQueue;

class CaptureHandle {
 public:
  CaptureHandle(CaptureHandle&&) noexcept;
  CaptureHandle& operator=(CaptureHandle&&) noexcept;
  ~CaptureHandle();

  // Internal; made by start_capture.
  struct Parts;
  explicit CaptureHandle(std::unique_ptr<Parts> parts);
  Parts& parts() { return *parts_; }

 private:
  std::unique_ptr<Parts> parts_;
};

Result<std::vector<model::MicrophoneInfo>> list_microphones();

// The samples stay in memory until the capture is finished.
Result<CaptureHandle> start_capture(const std::optional<std::string>& device_id,
                                    const std::optional<CaptureLimits>& limits);
model::CaptureState capture_state(CaptureHandle& handle);
void pause_capture(CaptureHandle& handle);
Result<void> resume_capture(CaptureHandle& handle);
double take_back_last_piece(CaptureHandle& handle);
struct CapturedSamples {
  std::uint32_t sample_rate_hz = 0;
  std::vector<float> samples;
};
Result<CapturedSamples> capture_samples_since(CaptureHandle& handle, std::uint64_t position);
void stop_capture(CaptureHandle& handle);
bool capture_limit_reached_or_failed(CaptureHandle& handle);
bool capture_holds_claim(CaptureHandle& handle);
// Stops the capture and gives back the recording claim; the samples stay readable.
void end_capture(CaptureHandle& handle);
Result<void> finish_capture_to_wav(CaptureHandle handle, const std::filesystem::path& path);
// Why finishing keeps no file: nothing was recorded, or only samples of exactly zero.
inline constexpr std::string_view kNothingRecorded =
    "Nothing was recorded. Check the microphone is the one you meant, and that your system's sound "
    "settings give Sorvel access to it.";
inline constexpr std::string_view kCompletelySilent =
    "That recording is completely silent, so it has not been kept. The sound server is most likely "
    "muting the microphone: open Settings › Sound › Input (or pavucontrol) and switch the microphone "
    "on, then record again. If it is already on, check the microphone at the top of this panel is the "
    "one you are speaking into.";

// The three-second microphone test; `meter` gets the peak level in dB every 100 ms.
Result<std::string> test_microphone(const std::optional<std::string>& device_id,
                                    const std::function<void(double)>& meter);

// The configurations tried when a microphone opens, in order.
std::vector<InputConfig> input_candidates(const std::optional<std::vector<InputConfigRange>>& ranges,
                                          const std::optional<InputConfig>& fallback);

// A mono 16-bit WAV file of the samples, in memory.
std::string wav_bytes_16_mono(std::uint32_t rate, const std::vector<float>& samples);

}  // namespace sorvel::audio
