// Microphones through the PulseAudio sound server (PipeWire answers the same protocol). The
// library is opened on first use: the list comes from libpulse's own main loop, and a stream
// reads with the simple API on a thread of its own. The server converts whatever its source
// delivers to the rate and format asked for, so every source offers one wide range. A paused
// stream closes its connection, so nothing recorded while paused reaches the take.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "src/audio/capture/threaded_stream.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::audio {
namespace {

// The few types of libpulse used here, as its headers lay them out.
struct pa_sample_spec {
  int format;
  std::uint32_t rate;
  std::uint8_t channels;
};
struct pa_channel_map {
  std::uint8_t channels;
  int map[32];
};
struct pa_cvolume {
  std::uint8_t channels;
  std::uint32_t values[32];
};
// Only the leading fields are declared. The library makes these records and the code only reads
// them through pointers, so later fields may be left out, but the order and types up to
// monitor_of_sink must match.
struct pa_source_info_head {
  const char* name;
  std::uint32_t index;
  const char* description;
  pa_sample_spec sample_spec;
  pa_channel_map channel_map;
  std::uint32_t owner_module;
  pa_cvolume volume;
  int mute;
  std::uint32_t monitor_of_sink;
};
struct pa_server_info_head {
  const char* user_name;
  const char* host_name;
  const char* server_version;
  const char* server_name;
  pa_sample_spec sample_spec;
  const char* default_sink_name;
  const char* default_source_name;
};
struct pa_buffer_attr {
  std::uint32_t maxlength, tlength, prebuf, minreq, fragsize;
};

constexpr int kFormatS16 = 3, kFormatF32 = 5;
constexpr int kStreamRecord = 2;
constexpr int kContextReady = 4, kContextFailed = 5, kContextTerminated = 6;
constexpr int kOperationRunning = 0;
constexpr std::uint32_t kInvalidIndex = 0xffffffffu;
constexpr int kNoAutospawn = 1;
constexpr int kErrNoEntity = 5, kErrConnectionTerminated = 7, kErrKilled = 12;

using SourceCallback = void (*)(void*, const pa_source_info_head*, int eol, void*);
using ServerCallback = void (*)(void*, const pa_server_info_head*, void*);

// Entry points looked up at run time. The library's own objects pass through as void* and its
// enumerations as int, so no PulseAudio header is needed to build.
struct PulseFunctions {
  void* (*mainloop_new)();
  void* (*mainloop_get_api)(void*);
  int (*mainloop_iterate)(void*, int, int*);
  void (*mainloop_free)(void*);
  void* (*context_new)(void*, const char*);
  int (*context_connect)(void*, const char*, int, const void*);
  int (*context_get_state)(void*);
  int (*context_errno)(void*);
  void (*context_disconnect)(void*);
  void (*context_unref)(void*);
  void* (*context_get_server_info)(void*, ServerCallback, void*);
  void* (*context_get_source_info_list)(void*, SourceCallback, void*);
  int (*operation_get_state)(void*);
  void (*operation_unref)(void*);
  const char* (*strerror)(int);
  void* (*simple_new)(const char*, const char*, int, const char*, const char*, const pa_sample_spec*,
                      const void*, const pa_buffer_attr*, int*);
  int (*simple_read)(void*, void*, std::size_t, int*);
  void (*simple_free)(void*);
};

Result<void> load_pulse(PulseFunctions& f) {
  auto failed = platform::load_functions(
      {"libpulse.so.0"},
      {platform::function_slot("pa_mainloop_new", f.mainloop_new),
       platform::function_slot("pa_mainloop_get_api", f.mainloop_get_api),
       platform::function_slot("pa_mainloop_iterate", f.mainloop_iterate),
       platform::function_slot("pa_mainloop_free", f.mainloop_free),
       platform::function_slot("pa_context_new", f.context_new),
       platform::function_slot("pa_context_connect", f.context_connect),
       platform::function_slot("pa_context_get_state", f.context_get_state),
       platform::function_slot("pa_context_errno", f.context_errno),
       platform::function_slot("pa_context_disconnect", f.context_disconnect),
       platform::function_slot("pa_context_unref", f.context_unref),
       platform::function_slot("pa_context_get_server_info", f.context_get_server_info),
       platform::function_slot("pa_context_get_source_info_list", f.context_get_source_info_list),
       platform::function_slot("pa_operation_get_state", f.operation_get_state),
       platform::function_slot("pa_operation_unref", f.operation_unref),
       platform::function_slot("pa_strerror", f.strerror)});
  // The simple API lives in a second library, tried only once the first has loaded, so `failed`
  // keeps the earliest failure.
  if (!failed)
    failed = platform::load_functions({"libpulse-simple.so.0"},
                                      {platform::function_slot("pa_simple_new", f.simple_new),
                                       platform::function_slot("pa_simple_read", f.simple_read),
                                       platform::function_slot("pa_simple_free", f.simple_free)});
  if (failed)
    return make_error(failed->step == platform::LoadFailure::Step::Open
                          ? "the PulseAudio library is not installed"
                          : "the PulseAudio library lacks " + failed->reason);
  return {};
}

constinit platform::LazyLibrary<PulseFunctions> pulse_library(load_pulse);

struct SourceEntry {
  std::string name;
  std::uint16_t channels = 1;
};
// A non-empty error means no connection was made. No sources together with an empty error is a
// valid answer: no microphone was listed.
struct Listing {
  std::vector<SourceEntry> sources;
  std::string default_name;
  std::string error;
};

// One pass of the server's main loop: connect, ask the default source and the sources, leave.
Listing list_sources(const PulseFunctions& f) {
  Listing out;
  void* loop = f.mainloop_new();
  if (!loop) return Listing{{}, {}, "the sound server's main loop could not be made"};
  void* context = f.context_new(f.mainloop_get_api(loop), "Sorvel");
  // Each pass blocks until the loop has something to handle. The callbacks below run inside these
  // passes on this same thread, so they can fill `out` without a lock.
  auto iterate_until = [&](auto done) {
    while (!done())
      if (f.mainloop_iterate(loop, 1, nullptr) < 0) return false;
    return true;
  };
  // The no-autospawn flag keeps a mere listing from starting a sound server that isn't running.
  if (!context || f.context_connect(context, nullptr, kNoAutospawn, nullptr) < 0) {
    out.error = context ? f.strerror(f.context_errno(context)) : "the sound server could not be reached";
  } else {
    int state = 0;
    // Connecting only begins above and completes during these passes. Both failure states must end
    // the wait too, or a refused connection would keep it looping.
    iterate_until([&] {
      state = f.context_get_state(context);
      return state == kContextReady || state == kContextFailed || state == kContextTerminated;
    });
    if (state != kContextReady) {
      out.error = f.strerror(f.context_errno(context));
    } else {
      // Waits for one request to finish, then drops the reference the library handed over. A null
      // operation means the request was never sent, so its part of `out` stays as it was.
      auto run = [&](void* operation) {
        if (!operation) return;
        iterate_until([&] { return f.operation_get_state(operation) != kOperationRunning; });
        f.operation_unref(operation);
      };
      run(f.context_get_server_info(
          context,
          [](void*, const pa_server_info_head* info, void* into) {
            if (info && info->default_source_name)
              static_cast<Listing*>(into)->default_name = info->default_source_name;
          },
          &out));
      run(f.context_get_source_info_list(
          context,
          [](void*, const pa_source_info_head* info, int eol, void* into) {
            // Monitors of outputs are not microphones.
            if (eol || !info || !info->name || info->monitor_of_sink != kInvalidIndex) return;
            // The record is valid only during the callback, so the name is copied into a string. A
            // source reporting 0 channels is listed with 1; 2 stays 2.
            static_cast<Listing*>(into)->sources.push_back(
                {info->name, std::max<std::uint16_t>(1, info->sample_spec.channels)});
          },
          &out));
    }
    f.context_disconnect(context);
  }
  // The context works through the loop's API, so it has to be released before the loop is freed.
  if (context) f.context_unref(context);
  f.mainloop_free(loop);
  return out;
}

// Everything but F32 counts as 2 bytes, which holds because build_stream turns away formats other
// than F32 and I16.
std::size_t sample_bytes(SampleFormat format) { return format == SampleFormat::F32 ? 4 : 2; }

// Reads one source on a worker thread. `run` sleeps while playing_ is false, connects when it
// turns true and passes on one buffer per read. The flags closing_ and playing_ are read under the
// lock, which is released around the blocking library calls.
class PulseStream final : public ThreadedInputStream {
 public:
  PulseStream(const PulseFunctions& f, std::string source, InputConfig config, InputSamples on_samples,
              InputFailure on_error)
      : f_(f),
        source_(std::move(source)),
        config_(config),
        on_samples_(std::move(on_samples)),
        on_error_(std::move(on_error)) {
    // Started last, because `run` uses the members initialised above. For the same reason the
    // destructor of this class stops the worker, while those members still exist.
    start_worker();
  }
  ~PulseStream() override { stop_worker(); }

  // Opens a connection to check the configuration before the stream is handed out.
  std::optional<InputError> open_once() {
    int error = 0;
    // This connection is closed again at once; `run` opens its own when playing begins. A failure
    // here is returned to the caller and does not go through on_error_.
    void* s = connect(&error);
    if (!s) return to_error(error);
    f_.simple_free(s);
    return std::nullopt;
  }

 private:
  void* connect(int* error) {
    const pa_sample_spec sample_format{config_.format == SampleFormat::F32 ? kFormatF32 : kFormatS16,
                                       config_.rate, std::uint8_t(config_.channels)};
    // A fiftieth of a second in bytes: 44100 Hz mono F32 gives 882 * 1 * 4 = 3528. Dividing first
    // keeps whole frames, so 11025 Hz gives 220 frames rather than 220.5.
    const std::uint32_t fragment =
        std::uint32_t(config_.rate / 50 * config_.channels * sample_bytes(config_.format));
    // All bits set leaves a value to the server. Only the fragment size is chosen, so that
    // recorded data arrives in short pieces instead of large, late ones.
    const pa_buffer_attr attr{0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, fragment};
    return f_.simple_new(nullptr, "Sorvel", kStreamRecord, source_.c_str(), "Recording", &sample_format,
                         nullptr, &attr, error);
  }
  InputError to_error(int error) const {
    // These codes mean the source or the connection no longer exists. They become NotAvailable,
    // which capture_stream_error_message words as a disconnected microphone.
    const bool gone = error == kErrNoEntity || error == kErrConnectionTerminated || error == kErrKilled;
    return InputError{gone ? InputError::Kind::NotAvailable : InputError::Kind::Other, f_.strerror(error)};
  }
  // Entered with the lock held, and holds it again at each check of the flags.
  void run(std::unique_lock<std::mutex>& lock) override {
    void* s = nullptr;
    // The same size as the fragment asked for in `connect`, so one read takes about 20 ms of
    // sound.
    std::vector<char> buffer(config_.rate / 50 * config_.channels * sample_bytes(config_.format));
    while (!closing_) {
      if (!playing_) {
        // A pause is noticed after the read in progress returns, so the connection closes up to
        // about one buffer later.
        if (s) {
          f_.simple_free(s);
          s = nullptr;
        }
        // Closing must wake this wait as well, or the destructor would wait forever for a paused
        // stream. `continue` then tests closing_ before anything else.
        wake_.wait(lock, [this] { return closing_ || playing_; });
        continue;
      }
      // Connecting and reading can block, so the lock is let go; otherwise a thread wanting to
      // pause or close would have to wait for the read. Both callbacks therefore run on this
      // thread without the lock.
      lock.unlock();
      int error = 0;
      if (!s) s = connect(&error);
      // With no connection the read is skipped, so `error` still holds the code from `connect`;
      // otherwise it holds the one from the read.
      const bool ok = s && f_.simple_read(s, buffer.data(), buffer.size(), &error) >= 0;
      if (ok) {
        // The count is of single samples, not frames: a stereo F32 buffer at 44100 Hz has 7056
        // bytes, which makes 1764 samples. The next read overwrites the buffer.
        on_samples_(buffer.data(), buffer.size() / sample_bytes(config_.format));
      } else {
        if (s) f_.simple_free(s);
        s = nullptr;
        on_error_(to_error(error));
      }
      lock.lock();
      // After a failure the loop goes idle instead of retrying, so one failure is reported once.
      // Setting playing_ again leads to a fresh connection.
      if (!ok) playing_ = false;
    }
    // Closing while playing leaves the loop with the connection still open.
    if (s) f_.simple_free(s);
  }

  // Borrowed, not owned: the function table must outlive every stream and device that refers to
  // it.
  const PulseFunctions& f_;
  std::string source_;
  InputConfig config_;
  InputSamples on_samples_;
  InputFailure on_error_;
};

class PulseDevice final : public InputDevice {
 public:
  PulseDevice(const PulseFunctions& f, SourceEntry entry) : f_(f), entry_(std::move(entry)) {}
  std::optional<std::string> name() const override { return entry_.name; }
  // The channel count is the source's own, while rate and format are free within the range. F32 is
  // listed first and is also the default format.
  std::optional<std::vector<InputConfigRange>> ranges() const override {
    return std::vector<InputConfigRange>{{entry_.channels, 8000, 192000, SampleFormat::F32},
                                         {entry_.channels, 8000, 192000, SampleFormat::I16}};
  }
  std::optional<InputConfig> default_config() const override {
    return InputConfig{entry_.channels, 44100, SampleFormat::F32};
  }
  std::variant<std::unique_ptr<InputStream>, InputError> build_stream(const InputConfig& config,
                                                                      InputSamples on_samples,
                                                                      InputFailure on_error) override {
    // `connect` would send any other format as 16-bit, so it has to be refused before a stream is
    // made.
    if (config.format != SampleFormat::F32 && config.format != SampleFormat::I16)
      return InputError{InputError::Kind::NotSupported, "format not supported"};
    auto stream =
        std::make_unique<PulseStream>(f_, entry_.name, config, std::move(on_samples), std::move(on_error));
    // On a problem the new stream is destroyed on return, which also ends its worker thread.
    if (auto problem = stream->open_once()) return *problem;
    return std::unique_ptr<InputStream>(std::move(stream));
  }

 private:
  const PulseFunctions& f_;
  SourceEntry entry_;
};

// The server is asked anew on each call, so a microphone plugged in since the last call can
// appear.
class PulseLayer final : public AudioInputLayer {
 public:
  DevicePtr default_device() override {
    const PulseFunctions* f = pulse_library.functions();
    if (!f) return nullptr;
    Listing listing = list_sources(*f);
    for (auto& source : listing.sources)
      if (source.name == listing.default_name) return std::make_shared<PulseDevice>(*f, source);
    // Also reached when the listing failed, or when the default source is the monitor of an
    // output, since monitors are left out of the list.
    return nullptr;
  }
  std::variant<std::vector<DevicePtr>, std::string> devices() override {
    const PulseFunctions* f = pulse_library.functions();
    if (!f) return pulse_library.problem();
    Listing listing = list_sources(*f);
    // Text in the result means failure; an empty vector means the server answered but listed no
    // microphone.
    if (!listing.error.empty()) return listing.error;
    std::vector<DevicePtr> out;
    for (auto& source : listing.sources) out.push_back(std::make_shared<PulseDevice>(*f, source));
    return out;
  }
};

}  // namespace

std::unique_ptr<AudioInputLayer> make_pulse_input_layer() { return std::make_unique<PulseLayer>(); }

std::shared_ptr<AudioInputLayer> audio_input_layer() {
  // Made once, on the first call, and shared by later callers.
  static const std::shared_ptr<AudioInputLayer> pulse = make_pulse_input_layer();
  // The variable is read on every call, and an empty value counts as unset. When it is set, each
  // call makes a new layer instead of returning the shared one.
  if (const char* wav = std::getenv("SORVEL_TEST_MICROPHONE"); wav && *wav) {
    const char* mode = std::getenv("SORVEL_TEST_MICROPHONE_MODE");
    return make_standin_input_layer(wav, mode ? mode : "");
  }
  return pulse;
}

}  // namespace sorvel::audio
