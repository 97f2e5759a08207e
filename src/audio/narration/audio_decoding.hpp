// Decoding a take (WAV, MP3, M4A/AAC, FLAC) into one channel of floats, with the error texts an
// author reads; the decoders themselves are in the codec module, loaded on first use.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "src/audio/codecs/narration_codecs.hpp"
#include "src/audio/narration/decoded_audio.hpp"

namespace sorvel::audio {

Result<DecodedAudio> decode_audio_file(const std::filesystem::path& path);

// The module's functions, or why they cannot be had.
struct NarrationCodecs {
  SorvelDecodeAudio decode = nullptr;
  SorvelEncodeMp3 encode_mp3 = nullptr;
};
Result<const NarrationCodecs*> narration_codecs();

// Appends one decoded buffer to `audio`, down-mixed to one channel: each sample is first limited
// to -1..1 (not-a-number counts as 0), a frame becomes the sum of its channels times 1/channels,
// an incomplete last frame is dropped.
void append_down_mixed(DecodedAudio& audio, const float* interleaved, std::size_t samples,
                       std::uint32_t channels);

}  // namespace sorvel::audio
