// The stand-in microphone of tests: one device that plays the samples of a WAV file (8-, 16- or
// 32-bit integer PCM, or 32-bit float, any channel count) in buffers of the sizes a sound server
// delivers, at the pace of real time unless told otherwise. It is chosen by the environment:
//   SORVEL_TEST_MICROPHONE       the WAV file to play
//   SORVEL_TEST_MICROPHONE_MODE  words joined by commas:
//     none            no microphone at all
//     unavailable     opening answers that the device is not available
//     unsupported     no configuration opens
//     fail-start      the stream does not start
//     silent          the file's length in zeros
//     unplug-after=S  the device disappears after S seconds of audio
//     pace=F          F times real time
// Once the file is played out the device stays open and sends nothing more. A paused stream
// keeps its place in the file.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "src/audio/capture/threaded_stream.hpp"
#include "src/persistence/files/reads/regular_files.hpp"

namespace sorvel::audio {
namespace {

constexpr std::size_t kBufferFrames[] = {441, 480, 1024, 256};

struct WavSource {
  std::string data;  // the sample bytes
  SampleFormat format = SampleFormat::I16;
  std::uint16_t channels = 1;
  std::uint32_t rate = 44100;
  std::size_t bytes_per_sample = 2;
  std::string problem;
};

std::uint32_t le32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
  return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

WavSource read_source(const std::string& path) {
  WavSource source;
  auto bytes = persistence::read_file_limited(path, std::uint64_t(1) << 31);
  if (!bytes) {
    source.problem = bytes.error();
    return source;
  }
  const std::string& b = *bytes;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    source.problem = "the test microphone's file is not a WAV file";
    return source;
  }
  bool have_format = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = le32(b, at + 4);
    const std::size_t body = at + 8;
    const std::size_t end = std::min<std::size_t>(b.size(), body + size);
    if (b.compare(at, 4, "fmt ") == 0 && size >= 16) {
      const std::uint16_t tag = le16(b, body);
      source.channels = le16(b, body + 2);
      source.rate = le32(b, body + 4);
      const std::uint16_t bits = le16(b, body + 14);
      source.bytes_per_sample = bits / 8;
      if (tag == 3 && bits == 32)
        source.format = SampleFormat::F32;
      else if (bits == 32)
        source.format = SampleFormat::I32;
      else if (bits == 16)
        source.format = SampleFormat::I16;
      else if (bits == 8)
        source.format = SampleFormat::U8;
      else
        source.problem = "the test microphone's file has an unusual sample size";
      have_format = true;
    } else if (b.compare(at, 4, "data") == 0) {
      source.data = b.substr(body, end - body);
    }
    at = body + size + (size & 1);
  }
  if (!have_format && source.problem.empty()) source.problem = "the test microphone's file has no format";
  if (source.channels == 0) source.problem = "the test microphone's file has no channels";
  return source;
}

struct Mode {
  bool none = false, unavailable = false, unsupported = false, fail_start = false, silent = false;
  double unplug_after = -1;
  double pace = 1;
};

Mode read_mode(const std::string& text) {
  Mode mode;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (word == "none")
      mode.none = true;
    else if (word == "unavailable")
      mode.unavailable = true;
    else if (word == "unsupported")
      mode.unsupported = true;
    else if (word == "fail-start")
      mode.fail_start = true;
    else if (word == "silent")
      mode.silent = true;
    else if (word.rfind("unplug-after=", 0) == 0)
      mode.unplug_after = std::atof(word.c_str() + 13);
    else if (word.rfind("pace=", 0) == 0)
      mode.pace = std::max(0.01, std::atof(word.c_str() + 5));
    at = end + 1;
  }
  return mode;
}

class StandinStream final : public ThreadedInputStream {
 public:
  StandinStream(std::shared_ptr<const WavSource> source, Mode mode, InputSamples on_samples,
                InputFailure on_error)
      : source_(std::move(source)),
        mode_(mode),
        on_samples_(std::move(on_samples)),
        on_error_(std::move(on_error)) {
    start_worker();
  }
  ~StandinStream() override { stop_worker(); }
  std::optional<InputError> play() override {
    if (mode_.fail_start) return InputError{InputError::Kind::Other, "the test microphone refuses to start"};
    return ThreadedInputStream::play();
  }

 private:
  void run(std::unique_lock<std::mutex>& lock) override {
    const std::size_t frame_bytes = source_->bytes_per_sample * source_->channels;
    const std::size_t total_frames = frame_bytes ? source_->data.size() / frame_bytes : 0;
    std::size_t at = 0, turn = 0;
    std::string zeros;
    auto next = std::chrono::steady_clock::now();
    while (!closing_) {
      if (!playing_ || at >= total_frames) {
        wake_.wait_for(lock, std::chrono::milliseconds(20));
        next = std::chrono::steady_clock::now();
        continue;
      }
      const std::size_t frames =
          std::min(kBufferFrames[turn++ % std::size(kBufferFrames)], total_frames - at);
      if (mode_.unplug_after >= 0 && double(at + frames) > mode_.unplug_after * source_->rate) {
        at = total_frames;
        lock.unlock();
        on_error_(InputError{InputError::Kind::NotAvailable, "the test microphone was unplugged"});
        lock.lock();
        continue;
      }
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(double(frames) / source_->rate / mode_.pace));
      wake_.wait_until(lock, next, [this] { return closing_; });
      if (closing_) break;
      const char* data = source_->data.data() + at * frame_bytes;
      if (mode_.silent) {
        zeros.assign(frames * frame_bytes, source_->format == SampleFormat::U8 ? char(0x80) : char(0));
        data = zeros.data();
      }
      at += frames;
      // The callback runs without the stream's lock, as a sound server's thread would call it.
      lock.unlock();
      on_samples_(data, frames * source_->channels);
      lock.lock();
    }
  }

  std::shared_ptr<const WavSource> source_;
  Mode mode_;
  InputSamples on_samples_;
  InputFailure on_error_;
};

class StandinDevice final : public InputDevice {
 public:
  StandinDevice(std::shared_ptr<const WavSource> source, Mode mode)
      : source_(std::move(source)), mode_(mode) {}
  std::optional<std::string> name() const override { return std::string("Test microphone"); }
  std::optional<std::vector<InputConfigRange>> ranges() const override {
    if (!source_->problem.empty()) return std::nullopt;
    return std::vector<InputConfigRange>{{source_->channels, source_->rate, source_->rate, source_->format}};
  }
  std::optional<InputConfig> default_config() const override {
    if (!source_->problem.empty()) return std::nullopt;
    return InputConfig{source_->channels, source_->rate, source_->format};
  }
  std::variant<std::unique_ptr<InputStream>, InputError> build_stream(const InputConfig& config,
                                                                      InputSamples on_samples,
                                                                      InputFailure on_error) override {
    if (mode_.unavailable) return InputError{InputError::Kind::NotAvailable, "the test microphone is busy"};
    if (mode_.unsupported || !source_->problem.empty() ||
        !(config == InputConfig{source_->channels, source_->rate, source_->format}))
      return InputError{InputError::Kind::NotSupported, "configuration not supported"};
    return std::unique_ptr<InputStream>(
        std::make_unique<StandinStream>(source_, mode_, std::move(on_samples), std::move(on_error)));
  }

 private:
  std::shared_ptr<const WavSource> source_;
  Mode mode_;
};

class StandinLayer final : public AudioInputLayer {
 public:
  StandinLayer(std::string path, std::string mode) : path_(std::move(path)), mode_(read_mode(mode)) {}
  DevicePtr default_device() override {
    if (mode_.none) return nullptr;
    return device();
  }
  std::variant<std::vector<DevicePtr>, std::string> devices() override {
    if (mode_.none) return std::vector<DevicePtr>{};
    return std::vector<DevicePtr>{device()};
  }

 private:
  // The file is read again for every device asked for, so a test may change it between takes.
  DevicePtr device() {
    return std::make_shared<StandinDevice>(std::make_shared<WavSource>(read_source(path_)), mode_);
  }
  std::string path_;
  Mode mode_;
};

}  // namespace

std::unique_ptr<AudioInputLayer> make_standin_input_layer(std::string wav_path, std::string mode) {
  return std::make_unique<StandinLayer>(std::move(wav_path), std::move(mode));
}

}  // namespace sorvel::audio
