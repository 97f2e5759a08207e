// The files an audiobook platform takes from a master: a 44.1 kHz, 192 kbit/s constant-rate MP3
// (LAME) and, when the book keeps one, a 16-bit PCM WAV of the same audio.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/narration/narration_record.hpp"
#include "src/audio/narration/decoded_audio.hpp"

namespace sorvel::audio {

struct EncodedMaster {
  std::string mp3_path;
  std::optional<std::string> wav_path;
};

// `audio` holds interleaved samples when it has two channels; more than two are refused.
Result<EncodedMaster> encode_master(const DecodedAudio& audio, const std::filesystem::path& folder,
                                    std::string_view stem, const model::NarrationSettings& settings);

// Linear interpolation to 44 100 frames a second (unchanged at 44 100 Hz or with no frames).
std::vector<float> resample_to_44100(const std::vector<float>& samples, std::uint32_t rate,
                                     std::size_t channels);

// The stem as a file name: at most 120 characters, control and reserved characters as "_",
// leading dots and surrounding blanks removed, "narration" when nothing is left.
std::string master_file_name(std::string_view stem);

// Fails when the path is a symbolic link, so a master is never written through one:
// "{path}: is a symbolic link; refusing to write a master through it".
Result<void> refuse_symlink_target(const std::filesystem::path& path);

}  // namespace sorvel::audio
