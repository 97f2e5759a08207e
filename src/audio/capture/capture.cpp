/*
 * Records a microphone into a mono float buffer in memory and turns the result into a 16-bit WAV.
 * A thread of its own opens the stream, reports once whether that worked, and then obeys pause,
 * resume and stop commands from a queue; the stream's callback mixes each block down and appends
 * it to the shared state. The owner's handle reads meters, checkpoints and samples from that same
 * state, under a mutex or through atomics. A process-wide claim lets one capture run at a time,
 * from its start until the handle ends it or is destroyed.
 */
#include "src/audio/capture/capture.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>

#include "src/audio/capture/audio_input.hpp"
#include "src/audio/capture/capture_stream_error.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/wav_pcm16.hpp"

namespace sorvel::audio {
namespace fs = std::filesystem;

namespace {

// True while a capture owns the right to record. start_capture takes it, and it comes back through
// a failed start or release_claim.
std::atomic<bool> recording_claim{false};

// A capture without limits still ends up as one 16-bit WAV, whose sizes are 32-bit fields: past
// this many samples the header would wrap and the file would read as a few seconds of audio.
constexpr std::uint64_t kMostWavSamples = (0xffffffffull - 44) / 2;

// The recording thread tests for pause and resume and treats any other value as stop.
enum CaptureCommand : std::uint8_t { kPause = 0, kResume = 1, kStop = 2 };

}  // namespace

// The control queue: unbounded, so sending never waits; either end may go away.
struct CaptureQueue {
  // Guards the queue and both flags below.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::uint8_t> commands;
  bool sender_gone = false, receiver_gone = false;

  // False means that the recording thread has left and nobody will read the command. True only
  // means it was queued: the stream may go on delivering samples for a moment.
  bool send(std::uint8_t command) {
    {
      std::lock_guard lock(mutex);
      if (receiver_gone) return false;
      commands.push_back(command);
    }
    wake.notify_all();
    return true;
  }
  // Commands already queued are still carried out, because the thread looks at the queue before it
  // looks at this flag.
  void close_sender() {
    {
      std::lock_guard lock(mutex);
      sender_gone = true;
    }
    wake.notify_all();
  }
};

// What the audio callback, the recording thread and the handle's owner share. Each holds it
// through a shared_ptr, so it outlives whichever of them ends first.
struct CaptureShared {
  // Set before the recording thread starts and only read afterwards, so it needs no lock.
  std::optional<CaptureLimits> limits;
  std::mutex sample_mutex;
  // Set when an append fails and never cleared; from then on the code that reads or cuts the
  // samples leaves them alone. Guarded by sample_mutex, like samples.
  bool sample_broken = false;
  std::vector<float> samples;
  // Follows samples.size() so that the limit checks and the displayed time can do without the
  // mutex. Code that changes the length of samples must store it again.
  std::atomic<std::uint64_t> total_samples{0};
  // The meter: this sum, the count and the peak gather since the last capture_state call, which
  // sets them back to zero.
  std::atomic<double> sum_of_squares{0};
  std::atomic<std::uint64_t> meter_count{0};
  std::atomic<float> peak{0};
  std::mutex error_mutex;
  std::optional<std::string> error;
  std::atomic<std::uint32_t> sample_rate_hz{0};
  std::atomic<bool> limit_reached{false}, heard_anything{false}, failed{false};

  // The limit in mono samples, the smaller of the two. With max_bytes 88244 and max_seconds 3 at
  // 44100 Hz, the bytes allow (88244 - 44) / 2 = 44100 and the seconds 132300, so 44100 holds.
  // While the rate is still 0 the limit is 0 as well.
  std::uint64_t limit() const {
    if (!limits) return UINT64_MAX;
    const std::uint64_t by_bytes = limits->max_bytes > 44 ? (limits->max_bytes - 44) / 2 : 0;
    return std::min(by_bytes,
                    std::uint64_t(limits->max_seconds) * sample_rate_hz.load(std::memory_order_relaxed));
  }
};

struct CaptureHandle::Parts {
  // Null once the capture has been stopped; the other functions take that as the sign of a
  // finished recording.
  std::shared_ptr<CaptureQueue> control;
  std::thread thread;
  // Where each piece begins in samples, rising, with the first piece at 0. Taking back a piece
  // cuts the samples to the last of these.
  std::vector<std::uint64_t> checkpoints{0};
  std::shared_ptr<CaptureShared> shared;
  bool holds_claim = true;
  bool paused = false;
};

namespace {

// The first message is kept, since later ones are often consequences of it. A limited capture also
// stops taking samples once failed is set.
void fail_capture(CaptureShared& shared, std::string message) {
  shared.failed.store(true, std::memory_order_relaxed);
  std::lock_guard lock(shared.error_mutex);
  if (!shared.error) shared.error = std::move(message);
}

// Brings each sample format to the range -1 to 1, so that mixing and metering need one form.
template <typename T>
float to_float(T x);
template <>
float to_float<float>(float x) {
  return x;
}
template <>
float to_float<std::int32_t>(std::int32_t x) {
  return float(double(x) * (1.0 / 2147483648.0));
}
template <>
float to_float<std::int16_t>(std::int16_t x) {
  return float(x) / 32768.0f;
}
// Unsigned formats have silence in the middle: 32768 becomes 0, 0 becomes -1 and 65535 just under
// 1. The 8-bit form does the same around 128.
template <>
float to_float<std::uint16_t>(std::uint16_t x) {
  return (float(x) - 32768.0f) / 32768.0f;
}
template <>
float to_float<std::uint8_t>(std::uint8_t x) {
  return (float(x) - 128.0f) / 128.0f;
}

// Runs on the stream's thread for each block: works out how much may still be kept, mixes the
// frames to mono, appends them, then updates the meter.
template <typename T>
void on_input_samples(CaptureShared& shared, const T* data, std::size_t count, std::uint16_t channels) {
  std::uint64_t allowance = UINT64_MAX;
  if (!shared.limits) {
    // Samples past what a WAV can hold are dropped; the take keeps what fits.
    const std::uint64_t total = shared.total_samples.load(std::memory_order_relaxed);
    allowance = kMostWavSamples > total ? kMostWavSamples - total : 0;
    if (allowance == 0) {
      shared.limit_reached.store(true, std::memory_order_relaxed);
      return;
    }
  } else {
    // A limited capture takes nothing more after a failure or its limit, even if blocks still
    // arrive before the recording thread has closed the stream.
    if (shared.failed.load(std::memory_order_relaxed) || shared.limit_reached.load(std::memory_order_relaxed))
      return;
    const std::uint64_t limit = shared.limit();
    const std::uint64_t total = shared.total_samples.load(std::memory_order_relaxed);
    allowance = limit > total ? limit - total : 0;
    if (allowance == 0) {
      shared.limit_reached.store(true, std::memory_order_relaxed);
      return;
    }
  }
  // The count covers all channels: 960 samples on 2 channels are 480 frames. An incomplete last
  // frame is dropped.
  std::size_t frames = channels ? count / channels : 0;
  // One mono sample is kept per frame, so the allowance counts frames. With a limit of 44100 and
  // 44000 samples held, a block of 480 frames is cut to 100.
  frames = std::size_t(std::min<std::uint64_t>(frames, allowance));
  if (frames == 0) return;
  // Mixed into a buffer of its own before the lock is taken, so readers of the samples wait only
  // for the append.
  std::vector<float> mixes(frames);
  double sum = 0;
  float loudest = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    float mix = 0;
    for (std::uint16_t c = 0; c < channels; ++c) mix += to_float<T>(data[f * channels + c]);
    mix /= float(channels);
    // Only a limited capture stops on audio that is not a number or is infinite. The return comes
    // before the append, so nothing of this block is kept.
    if (shared.limits && !std::isfinite(mix)) {
      fail_capture(shared, "The microphone sent invalid audio, so recording stopped.");
      return;
    }
    mixes[f] = mix;
    sum += double(mix) * double(mix);
    // The order of the arguments matters: when mix is not a number the comparison fails and max
    // returns loudest unchanged.
    loudest = std::max(loudest, std::fabs(mix));
  }
  // One sample other than exact zero is enough. finish_capture_to_wav uses this to tell a dead
  // input from a quiet room.
  if (loudest > 0) shared.heard_anything.store(true, std::memory_order_relaxed);
  {
    std::lock_guard lock(shared.sample_mutex);
    if (shared.sample_broken) {
      fail_capture(shared, "The recording buffer was lost.");
    } else {
      // Running out of memory becomes a failed capture instead of an exception thrown into the
      // audio layer's callback.
      try {
        shared.samples.insert(shared.samples.end(), mixes.begin(), mixes.end());
      } catch (...) {
        shared.sample_broken = true;
        fail_capture(shared, "The recording buffer was lost.");
        return;
      }
      const std::uint64_t total = shared.samples.size();
      shared.total_samples.store(total, std::memory_order_relaxed);
      // Marked with the block that fills the buffer, so the recording thread need not wait for
      // another block to learn of it.
      if (shared.limits && total >= shared.limit())
        shared.limit_reached.store(true, std::memory_order_relaxed);
    }
  }
  // capture_state may reset the peak at the same moment. A failed exchange loads the present value
  // into seen, and the loop tries again only while this block is louder. The sum below is added in
  // the same manner.
  float seen = shared.peak.load();
  while (loudest > seen && !shared.peak.compare_exchange_weak(seen, loudest)) {
  }
  double old = shared.sum_of_squares.load();
  while (!shared.sum_of_squares.compare_exchange_weak(old, old + sum)) {
  }
  shared.meter_count.fetch_add(frames);
}

void on_capture_stream_error(CaptureShared& shared, const InputError& error) {
  fail_capture(shared, capture_stream_error_message(error));
}

// Binds the sample type to the stream's format, so the callback itself need not ask for it. The
// lambdas hold shared by value, which keeps it alive as long as the stream can call them.
InputSamples sample_handler(const std::shared_ptr<CaptureShared>& shared, SampleFormat format,
                            std::uint16_t channels) {
  switch (format) {
    case SampleFormat::F32:
      return [shared, channels](const void* d, std::size_t n) {
        on_input_samples(*shared, static_cast<const float*>(d), n, channels);
      };
    case SampleFormat::I32:
      return [shared, channels](const void* d, std::size_t n) {
        on_input_samples(*shared, static_cast<const std::int32_t*>(d), n, channels);
      };
    case SampleFormat::I16:
      return [shared, channels](const void* d, std::size_t n) {
        on_input_samples(*shared, static_cast<const std::int16_t*>(d), n, channels);
      };
    case SampleFormat::U16:
      return [shared, channels](const void* d, std::size_t n) {
        on_input_samples(*shared, static_cast<const std::uint16_t*>(d), n, channels);
      };
    case SampleFormat::U8:
      break;
  }
  return [shared, channels](const void* d, std::size_t n) {
    on_input_samples(*shared, static_cast<const std::uint8_t*>(d), n, channels);
  };
}

domain::routines::StreamConfig stream_config(const InputConfig& config) {
  return {.format = config.format, .sample_rate = config.rate, .channels = config.channels};
}

}  // namespace

// The order in which configurations are tried: the device's ranges at 44.1 kHz, 48 kHz and
// their top rate, best format first, then nearest to 44.1 kHz, then fewest channels; the
// device's default configuration last.
std::vector<InputConfig> input_candidates(const std::optional<std::vector<InputConfigRange>>& ranges,
                                          const std::optional<InputConfig>& fallback) {
  // A range of 8000 to 96000 Hz gives 44100, 48000 and 96000; one that ends at 48000 gives 48000
  // twice. Rates outside the range and ranges without channels give nothing.
  std::vector<InputConfig> out;
  if (ranges)
    for (const auto& range : *ranges) {
      if (range.channels == 0) continue;
      for (std::uint32_t rate : {44100u, 48000u, range.max_rate})
        if (rate >= range.min_rate && rate <= range.max_rate)
          out.push_back({range.channels, rate, range.format});
    }
  std::stable_sort(out.begin(), out.end(), [](const InputConfig& a, const InputConfig& b) {
    return domain::routines::microphone_config_order(stream_config(a), stream_config(b));
  });
  // unique removes only neighbours that are equal, so it has to come after the sort.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  // Added after sorting so that it stays last, even if it repeats one tried before.
  if (fallback && fallback->channels > 0) out.push_back(*fallback);
  return out;
}

namespace {

struct Opened {
  std::unique_ptr<InputStream> stream;
  std::uint32_t rate = 0;
};

Result<Opened> open_microphone(const std::optional<std::string>& device_id,
                               const std::shared_ptr<CaptureShared>& shared) {
  auto layer = audio_input_layer();
  DevicePtr device;
  if (device_id) {
    auto listed = layer->devices();
    if (auto* text = std::get_if<std::string>(&listed))
      return make_error("Could not read the list of microphones: " + *text);
    // The id is the device's name, as list_microphones hands it out; of two devices with one name,
    // the first is taken.
    for (auto& candidate : std::get<std::vector<DevicePtr>>(listed)) {
      auto name = candidate->name();
      if (name && *name == *device_id) {
        device = candidate;
        break;
      }
    }
    if (!device) return make_error("That microphone is not there any more. Choose another one.");
  } else {
    device = layer->default_device();
    if (!device) return make_error("No microphone is connected.");
  }
  // A configuration the device does not support leads to the next one. Any other error ends the
  // search, as it concerns the device and not the format.
  for (const InputConfig& config : input_candidates(device->ranges(), device->default_config())) {
    auto built =
        device->build_stream(config, sample_handler(shared, config.format, config.channels),
                             [shared](const InputError& error) { on_capture_stream_error(*shared, error); });
    if (auto* stream = std::get_if<std::unique_ptr<InputStream>>(&built))
      return Opened{std::move(*stream), config.rate};
    const InputError& error = std::get<InputError>(built);
    if (error.kind == InputError::Kind::NotSupported) continue;
    if (error.kind == InputError::Kind::NotAvailable)
      return make_error(
          "That microphone is not available. Another app may be using it, it may have been unplugged, or "
          "microphone "
          "access may be turned off in your system privacy settings.");
    return make_error("Sorvel could not open the microphone: " + error.text);
  }
  return make_error(
      "Sorvel could not open a compatible input on this microphone. Try another microphone or import a "
      "recorded "
      "chapter.");
}

// Carries the outcome of the start from the recording thread to start_capture. done without
// answered means that the thread left without saying anything.
struct Answer {
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;  // answered or the thread gone
  std::optional<std::string> failure;
  bool answered = false;
  void give(std::optional<std::string> message) {
    std::lock_guard lock(mutex);
    if (done) return;
    failure = std::move(message);
    answered = done = true;
    wake.notify_all();
  }
  // Called whenever the thread leaves. After an answer it changes nothing, as done is already set;
  // without one it frees start_capture from waiting forever.
  void vanish() {
    std::lock_guard lock(mutex);
    done = true;
    wake.notify_all();
  }
};

// The stream is opened, paused, resumed and closed on this thread alone; others reach it only
// through the queue.
void recording_thread(std::optional<std::string> device_id, std::shared_ptr<CaptureShared> shared,
                      std::shared_ptr<CaptureQueue> control, std::shared_ptr<Answer> answer) {
  // Linux allows 15 characters for a thread name; a longer one would not be set.
  pthread_setname_np(pthread_self(), "sorvel-record");
  // Runs on each way out, early returns included. It is declared before opened and so destroyed
  // after it: the queue is marked dead once the stream has been closed.
  struct Leaving {
    CaptureQueue& queue;
    Answer& answer;
    ~Leaving() {
      {
        std::lock_guard lock(queue.mutex);
        queue.receiver_gone = true;
      }
      answer.vanish();
    }
  } leaving{*control, *answer};
  auto opened = open_microphone(device_id, shared);
  if (!opened) return answer->give(opened.error());
  // Must be stored before play: the callback works out its limit from the rate, and with a rate of
  // 0 the first block would already count as past the limit.
  shared->sample_rate_hz.store(opened->rate, std::memory_order_relaxed);
  if (auto problem = opened->stream->play()) {
    answer->give("The microphone would not start: " + problem->text);
    opened->stream.reset();
    return;
  }
  shared->sample_rate_hz.store(opened->rate, std::memory_order_relaxed);
  answer->give(std::nullopt);
  for (;;) {
    // A limited capture ends itself here; one without limits goes on until it is told to stop or
    // the sender goes away.
    if (shared->limits && (shared->limit_reached.load() || shared->failed.load())) break;
    std::optional<std::uint8_t> command;
    bool closed = false;
    {
      std::unique_lock lock(control->mutex);
      // The callback sets limit_reached and failed without waking this queue, so the wait ends
      // after 100 ms at the latest to let the loop look at them.
      control->wake.wait_for(lock, std::chrono::milliseconds(100),
                             [&] { return !control->commands.empty() || control->sender_gone; });
      // Queued commands come before sender_gone, one each round, so a stop or pause sent just
      // before closing is not lost.
      if (!control->commands.empty()) {
        command = control->commands.front();
        control->commands.pop_front();
      } else if (control->sender_gone) {
        closed = true;
      }
    }
    if (closed) break;
    if (!command) continue;
    // Carried out after the lock is released, so send does not wait while the audio layer works.
    if (*command == kPause) {
      if (auto problem = opened->stream->pause())
        fail_capture(*shared, "Sorvel could not pause the microphone: " + problem->text);
    } else if (*command == kResume) {
      if (auto problem = opened->stream->play())
        fail_capture(*shared, "Sorvel could not start the microphone again: " + problem->text);
    } else {
      break;
    }
  }
  opened->stream.reset();
}

// A level that is not a number (audio that was not) stays one, and is shown as no level at all.
double level_db(double value) {
  if (std::isnan(value)) return value;
  // Zero has no logarithm and is shown as the floor. A value of 1 gives 0 dB, 0.5 about -6 dB, and
  // 1e-7 would give -140 and is raised to -120.
  if (!(value > 0)) return -120;
  return std::max(-120.0, 20.0 * std::log10(value));
}

// The handle gives its claim back once. Without holds_claim, destroying a handle already ended
// would clear the claim of a capture started since.
void release_claim(CaptureHandle::Parts& parts) {
  if (parts.holds_claim) {
    parts.holds_claim = false;
    recording_claim.store(false);
  }
}

}  // namespace

CaptureHandle::CaptureHandle(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
CaptureHandle::CaptureHandle(CaptureHandle&&) noexcept = default;
CaptureHandle& CaptureHandle::operator=(CaptureHandle&& other) noexcept {
  if (this != &other) {
    // The old capture moves into a temporary, whose destructor stops it and releases its claim at
    // the end of this block.
    CaptureHandle dropped(std::move(*this));
    parts_ = std::move(other.parts_);
  }
  return *this;
}

// A handle that was moved from has no parts. Otherwise the thread must be joined first, because
// destroying a joinable std::thread ends the program.
CaptureHandle::~CaptureHandle() {
  if (!parts_) return;
  stop_capture(*this);
  release_claim(*parts_);
}

Result<std::vector<model::MicrophoneInfo>> list_microphones() {
  auto layer = audio_input_layer();
  std::optional<std::string> default_name;
  if (auto device = layer->default_device()) default_name = device->name();
  auto listed = layer->devices();
  if (auto* text = std::get_if<std::string>(&listed))
    return make_error("Could not read the list of microphones: " + *text);
  std::vector<model::MicrophoneInfo> out;
  for (auto& device : std::get<std::vector<DevicePtr>>(listed)) {
    auto name = device->name();
    if (!name) continue;
    bool fits = false;
    if (auto ranges = device->ranges())
      for (auto& range : *ranges) fits = fits || range.channels > 0;
    // A device without channels in its ranges or its default would leave open_microphone nothing
    // to try, so it is not offered.
    if (!fits)
      if (auto config = device->default_config()) fits = config->channels > 0;
    if (!fits) continue;
    out.push_back({*name, *name, default_name && *default_name == *name});
  }
  return out;
}

// Takes the claim first and returns only when the stream is playing or the start has failed. Each
// failure after that point gives the claim back before it returns.
Result<CaptureHandle> start_capture(const std::optional<std::string>& device_id,
                                    const std::optional<CaptureLimits>& limits) {
  bool expected = false;
  if (!recording_claim.compare_exchange_strong(expected, true))
    return make_error("Finish the other Sorvel recording before starting another.");
  auto shared = std::make_shared<CaptureShared>();
  shared->limits = limits;
  auto control = std::make_shared<CaptureQueue>();
  auto answer = std::make_shared<Answer>();
  std::thread thread;
  try {
    thread = std::thread(recording_thread, device_id, shared, control, answer);
  } catch (const std::system_error& error) {
    recording_claim.store(false);
    return make_error(std::string("Could not start recording: ") + error.what());
  }
  std::unique_lock lock(answer->mutex);
  answer->wake.wait(lock, [&] { return answer->done; });
  if (!answer->answered || answer->failure) {
    std::string message = answer->answered ? *answer->failure : "Recording stopped before it started.";
    // The leaving thread locks this mutex in vanish, so joining it with the lock held could wait
    // forever.
    lock.unlock();
    control->close_sender();
    thread.join();
    recording_claim.store(false);
    return make_error(std::move(message));
  }
  auto parts = std::make_unique<CaptureHandle::Parts>();
  parts->control = control;
  parts->thread = std::move(thread);
  parts->shared = shared;
  // The claim now belongs to the handle: holds_claim starts out true, and release_claim clears it
  // later.
  return CaptureHandle(std::move(parts));
}

// Reading the meter empties it, so the levels cover the time since the previous call; two callers
// polling one handle would each see a part.
model::CaptureState capture_state(CaptureHandle& handle) {
  auto& parts = handle.parts();
  auto& shared = *parts.shared;
  const double peak = shared.peak.exchange(0);
  const double sum = shared.sum_of_squares.exchange(0);
  const std::uint64_t count = shared.meter_count.exchange(0);
  // Samples of 0.3 and -0.4 sum to 0.25 in squares; halved and rooted that is about 0.354, or -9
  // dB. No samples since the last call give the floor.
  const double rms = count > 0 ? std::sqrt(sum / double(count)) : 0;
  model::CaptureState state;
  const std::uint32_t rate = shared.sample_rate_hz.load();
  const std::uint64_t total = shared.total_samples.load();
  state.recording =
      !shared.limits || (parts.control && !shared.failed.load() && !shared.limit_reached.load());
  state.paused = parts.paused;
  state.seconds = rate ? double(total) / rate : 0;
  state.peak_db = float(level_db(peak));
  state.rms_db = float(level_db(rms));
  state.segments = total > 0 ? parts.checkpoints.size() : 0;
  state.sample_rate_hz = rate;
  state.heard_anything = shared.heard_anything.load();
  {
    std::lock_guard lock(shared.error_mutex);
    state.error = shared.error;
  }
  state.limit_reached = shared.limit_reached.load();
  return state;
}

void pause_capture(CaptureHandle& handle) {
  auto& parts = handle.parts();
  if (parts.paused) return;
  if (parts.control) (void)parts.control->send(kPause);
  parts.paused = true;
}

Result<void> resume_capture(CaptureHandle& handle) {
  auto& parts = handle.parts();
  auto& shared = *parts.shared;
  if (shared.limits && (shared.limit_reached.load() || shared.failed.load()))
    return make_error("This recording has stopped. Keep the captured audio and start a new take.");
  if (!parts.paused) return {};
  if (!parts.control) return make_error("That recording has already been finished.");
  // Read before the resume is sent, so that new samples fall behind the checkpoint and belong to
  // the new piece.
  std::uint64_t length = 0;
  {
    std::lock_guard lock(shared.sample_mutex);
    if (!shared.sample_broken) length = shared.samples.size();
  }
  if (!parts.control->send(kResume)) return make_error("The microphone stopped and cannot be started again.");
  // With 44100 samples recorded, {0} becomes {0, 44100}. A resume with nothing new since the last
  // checkpoint adds none, so no piece is empty. A refused send returns above and leaves the take
  // paused.
  if (length > 0 && length != parts.checkpoints.back()) parts.checkpoints.push_back(length);
  parts.paused = false;
  return {};
}

// Pauses, drops the last piece and returns the seconds left. With checkpoints {0, 44100} and
// 100000 samples at 44100 Hz, 44100 samples remain and the result is 1.0; a second call cuts to 0,
// which always stays as the first checkpoint.
double take_back_last_piece(CaptureHandle& handle) {
  auto& parts = handle.parts();
  if (!parts.paused && parts.control) (void)parts.control->send(kPause);
  parts.paused = true;
  std::uint64_t cut = 0;
  if (parts.checkpoints.size() >= 2) {
    cut = parts.checkpoints.back();
    parts.checkpoints.pop_back();
  }
  auto& shared = *parts.shared;
  {
    std::lock_guard lock(shared.sample_mutex);
    if (!shared.sample_broken) {
      if (shared.samples.size() > cut) shared.samples.resize(cut);
      shared.total_samples.store(cut);
    }
  }
  const std::uint32_t rate = shared.sample_rate_hz.load();
  return double(cut) / (rate ? rate : 1);
}

// A position equal to the length gives an empty result; one beyond it means that samples were
// taken back since the caller noted it.
Result<CapturedSamples> capture_samples_since(CaptureHandle& handle, std::uint64_t position) {
  auto& shared = *handle.parts().shared;
  std::lock_guard lock(shared.sample_mutex);
  if (shared.sample_broken) return make_error("The recording buffer could not be read.");
  if (shared.samples.size() < position) return make_error("The recording changed before its checkpoint.");
  CapturedSamples out;
  out.sample_rate_hz = shared.sample_rate_hz.load();
  out.samples.assign(shared.samples.begin() + std::ptrdiff_t(position), shared.samples.end());
  return out;
}

// Returns once the thread has ended and the stream is closed. Taking control out of the parts
// makes a second call do nothing; the samples stay readable.
void stop_capture(CaptureHandle& handle) {
  auto& parts = handle.parts();
  if (!parts.control) return;
  auto control = std::move(parts.control);
  parts.control.reset();
  (void)control->send(kStop);
  control->close_sender();
  if (parts.thread.joinable()) parts.thread.join();
}

bool capture_limit_reached_or_failed(CaptureHandle& handle) {
  auto& shared = *handle.parts().shared;
  return shared.limit_reached.load() || shared.failed.load();
}

bool capture_holds_claim(CaptureHandle& handle) { return handle.parts().holds_claim; }

// Stops first and releases the claim after, so that another capture cannot start while this stream
// is still open. The handle can still be read.
void end_capture(CaptureHandle& handle) {
  stop_capture(handle);
  handle.parts().paused = true;
  release_claim(handle.parts());
}

std::string wav_bytes_16_mono(std::uint32_t rate, const std::vector<float>& samples) {
  std::string bytes = persistence::wav_header_16_mono(rate ? rate : 44100, samples.size());
  persistence::append_pcm16(bytes, samples);
  return bytes;
}

namespace {

constexpr std::size_t kWavWriteBuffer = 8 * 1024;

// The samples as a 16-bit mono WAV file at `path`, streamed through a small buffer into a
// temporary beside it that then takes its name: recording a chapter again replaces the file the
// chapter's earlier take still points at, and a write that fails (a full disk) must leave that
// take whole rather than cut short.
Result<void> write_take_wav(const fs::path& path, std::uint32_t rate, const std::vector<float>& samples) {
  auto file = persistence::StagedReplace::begin(path);
  if (!file) return make_error("Could not write the recording: " + file.error());
  if (auto opened = file->open(); !opened)
    return make_error("Could not write the recording: " + opened.error());
  // The header goes out with sizes for no samples; the real ones are written over it at the end.
  std::string buffer = persistence::wav_header_16_mono(rate ? rate : 44100, 0);
  buffer.reserve(kWavWriteBuffer);
  for (std::size_t at = 0; at < samples.size();) {
    // The 44 header bytes leave room for (8192 - 44) / 2 = 4074 samples in the first round; later
    // rounds take up to 4096.
    const std::size_t count = std::min((kWavWriteBuffer - buffer.size()) / 2, samples.size() - at);
    persistence::append_pcm16(buffer, std::span<const float>(samples).subspan(at, count));
    at += count;
    // Written out as soon as another two-byte sample would not fit; otherwise the next count would
    // be 0 and the loop would never end.
    if (buffer.size() + 2 > kWavWriteBuffer) {
      if (auto written = file->append(buffer); !written)
        return make_error("Could not write the recording: " + written.error());
      buffer.clear();
    }
  }
  // Completing the file: what is left in the buffer, the sizes in the header, then its name.
  const std::string sized = persistence::wav_header_16_mono(rate ? rate : 44100, samples.size());
  // Each step runs only if the one before succeeded, so commit, which puts the file in place, is
  // reached only with all data and both sizes written.
  Result<void> done = file->append(buffer);
  if (done) done = file->write_at(4, std::string_view(sized).substr(4, 4));
  if (done) done = file->write_at(40, std::string_view(sized).substr(40, 4));
  if (done) done = file->finish();
  if (done) done = file->commit();
  if (!done) return make_error("Could not finish writing the recording: " + done.error());
  return {};
}

}  // namespace

// Takes the handle over, so its claim is held until the file is written and is released on each
// return, errors included.
Result<void> finish_capture_to_wav(CaptureHandle handle, const fs::path& path) {
  pause_capture(handle);
  stop_capture(handle);
  auto& shared = *handle.parts().shared;
  {
    std::lock_guard lock(shared.error_mutex);
    if (shared.error) return make_error(*shared.error);
  }
  std::vector<float> samples;
  {
    std::lock_guard lock(shared.sample_mutex);
    if (shared.sample_broken) return make_error("The recording could not be read back.");
    samples = shared.samples;
  }
  // Tested before silence, as an empty take has heard nothing either and would get the wrong
  // message.
  if (samples.empty()) return make_error(std::string(kNothingRecorded));
  if (!shared.heard_anything.load()) return make_error(std::string(kCompletelySilent));
  if (auto parent = path.parent_path(); !parent.empty())
    if (auto made = persistence::make_folders(parent); !made)
      return make_error("Could not make a folder for the recording: " + made.error());
  return write_take_wav(path, shared.sample_rate_hz.load(), samples);
}

Result<std::string> test_microphone(const std::optional<std::string>& device_id,
                                    const std::function<void(double)>& meter) {
  auto started = start_capture(device_id, CaptureLimits{2'000'000, 3});
  if (!started) return std::move(started).take_error();
  CaptureHandle handle = std::move(*started);
  const auto begun = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - begun < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto state = capture_state(handle);
    // Returning here needs no clean-up: the handle's destructor stops the thread and releases the
    // claim.
    if (state.error) return make_error(*state.error);
    if (meter) meter(state.peak_db);
    if (state.limit_reached) break;
  }
  // Ended before the samples are copied, so that none arrive in between. heard_anything is not
  // reset by polling, unlike the levels, so it still covers the whole test.
  end_capture(handle);
  if (!capture_state(handle).heard_anything)
    return make_error(
        "No sound reached Sorvel. Check the selected microphone, its input level and microphone access.");
  auto copied = capture_samples_since(handle, 0);
  if (!copied) return std::move(copied).take_error();
  return wav_bytes_16_mono(copied->sample_rate_hz, copied->samples);
}

}  // namespace sorvel::audio
