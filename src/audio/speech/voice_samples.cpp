/*
 * Decodes a note's bytes through an anonymous in-memory file and resamples the result. The decoder
 * calls take_buffer for each block, which mixes it down into a shared Decoding; once decoding
 * ends, read_voice_samples checks for cancellation, then for failure, and passes the collected
 * samples to to_speech_rate.
 */
#include "src/audio/speech/voice_samples.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "src/audio/narration/audio_decoding.hpp"
#include "src/audio/speech/speech_job_slot.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::audio {
namespace {

constexpr double kSpeechRate = 16'000.0;

struct Decoding {
  const std::function<bool()>* cancelled;
  DecodedAudio audio;
  // Set by take_buffer, so that a requested stop can be told from a decoder failure afterwards.
  bool stopped = false;
};

int take_buffer(void* context, const float* interleaved, std::size_t frames, std::uint32_t rate,
                std::uint32_t channels) {
  auto* d = static_cast<Decoding*>(context);
  if ((*d->cancelled)()) {
    d->stopped = true;
    return 1;
  }
  // The first buffer fixes the rate; later buffers are appended without comparing theirs.
  if (d->audio.sample_rate_hz == 0) d->audio.sample_rate_hz = rate;
  append_down_mixed(d->audio, interleaved, frames * channels, channels);
  return 0;
}

// Linear interpolation onto the 16 kHz grid: ⌈frames × 16,000 / rate⌉ samples.
std::vector<float> to_speech_rate(const std::vector<float>& in, std::uint32_t rate) {
  // The empty case must return here: with no buffer received the rate is still 0, and the step and
  // count below divide by or scale with it.
  if (rate == 16'000 || in.empty()) return in;
  const double step = static_cast<double>(rate) / kSpeechRate;
  const auto count = static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * kSpeechRate / rate));
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * step;
    const auto k = static_cast<std::size_t>(at);
    const double frac = at - static_cast<double>(k);
    // Both indexes are held to the last sample, because upsampling reads past the end. Two samples
    // {0, 1} at 8,000 Hz give a step of 0.5 and a count of 4: positions 0, 0.5, 1 and 1.5 yield 0,
    // 0.5, 1 and 1.
    const float a = in[std::min(k, in.size() - 1)];
    const float b = in[std::min(k + 1, in.size() - 1)];
    out[i] = std::clamp(static_cast<float>(a + (b - a) * frac), -1.0f, 1.0f);
  }
  return out;
}

}  // namespace

Result<std::vector<float>> read_voice_samples(std::string_view bytes, std::string_view extension,
                                              const std::function<bool()>& cancelled) {
  if (cancelled()) return make_error(std::string(kSpeechCancelledText));
  auto codecs = narration_codecs();
  if (!codecs) return std::move(codecs).take_error();
  // The decoder reads a descriptor: the bytes already read stay in memory, never on disk.
  const int fd = ::memfd_create("sorvel-voice", MFD_CLOEXEC);
  if (fd < 0) return make_error(persistence::os_error_text(errno));
  // Closes the descriptor on each return below, which also frees the in-memory file.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Writing leaves the offset at the end, so the seek after it returns to the start for the
  // decoder.
  if (auto written = persistence::write_all(fd, bytes); !written) return std::move(written).take_error();
  ::lseek(fd, 0, SEEK_SET);
  Decoding decoding{&cancelled, {}, false};
  char message[512] = {0};
  const std::string hint = "voice." + std::string(extension);
  const int status = (*codecs)->decode(fd, hint.c_str(), take_buffer, &decoding, message, sizeof message);
  if (decoding.stopped || cancelled()) return make_error(std::string(kSpeechCancelledText));
  if (status != kSorvelDecodeOk)
    return make_error("The recording could not be prepared for transcription. The original is unchanged.");
  return to_speech_rate(decoding.audio.samples, decoding.audio.sample_rate_hz);
}

}  // namespace sorvel::audio
