/*
 * Turns a stored recording into mono samples at the speech rate while it is being decoded.
 * read_voice_asset hands each decoded buffer to push_speech_pcm, which averages the channels and
 * either keeps the samples or resamples them in full chunks; finish_voice_pcm then flushes the
 * rest and cuts the result to length. All three work on one VoicePcmConverter, which serves a
 * single stream, since its first buffer fixes the rate and finishing may move the output away.
 */
#include "src/audio/world_voice_pcm.hpp"

#include <algorithm>

#include "src/persistence/voice/voice_assets.hpp"

namespace sorvel::audio {

Result<void> check_transcription_cancelled(const SpeechTaskCancelled& cancelled) {
  // An empty function means the task cannot be cancelled; calling it would throw.
  if (cancelled && cancelled()) return make_error(std::string(kTranscriptionCancelled));
  return {};
}

Result<void> resample_voice_pcm(VoicePcmConverter& state) {
  if (!state.resampler) return make_error("Cannot resample audio.");
  // Does nothing to a full chunk; the padding matters for the flush at the end, when the chunk is
  // partly filled or empty.
  state.chunk.resize(kSpeechChunk, 0.0f);
  auto processed = state.resampler->process(state.chunk, state.output);
  state.chunk.clear();
  return processed;
}

Result<void> push_speech_pcm(const SpeechTaskCancelled& cancelled, VoicePcmConverter& state, int rate,
                             int channels, std::span<const float> interleaved) {
  if (auto checked = check_transcription_cancelled(cancelled); !checked) return checked;
  if (rate <= 0 || channels <= 0) return make_error("Cannot resample audio.");
  if (!state.started) {
    state.started = true;
    state.rate = static_cast<std::uint32_t>(rate);
    if (state.rate != kSpeechRate) {
      SincResamplerShape shape;
      shape.ratio = static_cast<double>(kSpeechRate) / static_cast<double>(rate);
      shape.chunk = kSpeechChunk;
      auto made = SincResampler::make(shape);
      if (!made) return std::move(made).take_error();
      state.delay = made->delay();
      state.resampler.emplace(std::move(*made));
      state.chunk.reserve(kSpeechChunk);
    }
  }
  const std::size_t width = static_cast<std::size_t>(channels);
  const std::size_t frames = interleaved.size() / width;
  for (std::size_t f = 0; f < frames; ++f) {
    double sum = 0.0;
    for (std::size_t c = 0; c < width; ++c) sum += static_cast<double>(interleaved[f * width + c]);
    // The average is taken in double and then clamped: stereo values 0.5 and -0.25 give 0.125.
    const auto sample = static_cast<float>(std::clamp(sum / static_cast<double>(channels), -1.0, 1.0));
    if (state.frames == 0)
      state.first = sample;
    else if (sample != state.first)
      state.varies = true;
    ++state.frames;
    if (!state.resampler) {
      state.output.push_back(sample);
      continue;
    }
    state.chunk.push_back(sample);
    if (state.chunk.size() == kSpeechChunk)
      if (auto resampled = resample_voice_pcm(state); !resampled) return resampled;
  }
  return {};
}

Result<std::vector<float>> finish_voice_pcm(const SpeechTaskCancelled& cancelled, VoicePcmConverter& state) {
  if (auto checked = check_transcription_cancelled(cancelled); !checked)
    return std::move(checked).take_error();
  if (state.frames == 0) return make_error("This recording contains no audio.");
  // Rounds up: 1,000 frames at 48,000 Hz make 333.3 samples, so 334 are returned.
  const std::uint64_t length = (state.frames * kSpeechRate + state.rate - 1) / state.rate;
  // A recording whose samples are all equal, such as pure silence, is filled in directly, so the
  // filter cannot bend its level at the ends.
  if (!state.varies) return std::vector<float>(length, state.first);
  if (!state.resampler) return std::move(state.output);
  // The resampler's output lags by delay samples. Zero chunks push the tail out, and the copy
  // below skips the first delay samples so that the result starts with the recording.
  while (state.output.size() < state.delay + length)
    if (auto resampled = resample_voice_pcm(state); !resampled) return std::move(resampled).take_error();
  std::vector<float> result(state.output.begin() + static_cast<std::ptrdiff_t>(state.delay),
                            state.output.begin() + static_cast<std::ptrdiff_t>(state.delay + length));
  // A sinc filter can overshoot near sharp peaks, so the range is enforced again.
  for (float& sample : result) sample = std::clamp(sample, -1.0f, 1.0f);
  return result;
}

Result<std::vector<float>> read_voice_asset(std::string_view bytes, std::string_view extension,
                                            const SpeechTaskCancelled& cancelled) {
  VoicePcmConverter state;
  auto decoded = persistence::decode_voice_audio(
      bytes, extension, [&](int rate, int channels, std::span<const float> interleaved) {
        return push_speech_pcm(cancelled, state, rate, channels, interleaved);
      });
  if (!decoded) return std::move(decoded).take_error();
  return finish_voice_pcm(cancelled, state);
}

}  // namespace sorvel::audio
