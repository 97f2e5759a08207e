// The audio input layer the microphone capture stands on: input devices, their configurations,
// and input streams that hand interleaved samples to a callback on a thread of their own. Two
// layers implement it: PulseAudio (opened on first use, so a headless start loads no audio
// library) and a stand-in microphone that plays a WAV file, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/domain/routines/routines.hpp"

namespace sorvel::audio {

using SampleFormat = domain::routines::SampleFormat;

struct InputConfigRange {
  std::uint16_t channels = 0;
  std::uint32_t min_rate = 0;
  std::uint32_t max_rate = 0;
  SampleFormat format = SampleFormat::F32;
};

struct InputConfig {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  SampleFormat format = SampleFormat::F32;
  bool operator==(const InputConfig&) const = default;
};

struct InputError {
  enum class Kind { NotSupported, NotAvailable, Other };
  Kind kind = Kind::Other;
  std::string text;
};

// `count` interleaved samples of the stream's format.
using InputSamples = std::function<void(const void* data, std::size_t count)>;
using InputFailure = std::function<void(const InputError&)>;

class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual std::optional<InputError> play() = 0;
  virtual std::optional<InputError> pause() = 0;
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  virtual std::optional<std::string> name() const = 0;
  virtual std::optional<std::vector<InputConfigRange>> ranges() const = 0;
  virtual std::optional<InputConfig> default_config() const = 0;
  // The stream is built paused; closing it is destroying it.
  virtual std::variant<std::unique_ptr<InputStream>, InputError> build_stream(const InputConfig& config,
                                                                              InputSamples on_samples,
                                                                              InputFailure on_error) = 0;
};

using DevicePtr = std::shared_ptr<InputDevice>;

class AudioInputLayer {
 public:
  virtual ~AudioInputLayer() = default;
  virtual DevicePtr default_device() = 0;
  // The input devices, or the layer's error text.
  virtual std::variant<std::vector<DevicePtr>, std::string> devices() = 0;
};

// The stand-in microphone when SORVEL_TEST_MICROPHONE names a WAV file (read at every call, so a
// test may change it), else PulseAudio.
std::shared_ptr<AudioInputLayer> audio_input_layer();

std::unique_ptr<AudioInputLayer> make_pulse_input_layer();
std::unique_ptr<AudioInputLayer> make_standin_input_layer(std::string wav_path, std::string mode);

}  // namespace sorvel::audio
