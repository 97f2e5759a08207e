// The one check every audio file of the ambient library passes: a local regular file of 1 byte
// to 2 GiB with an accepted extension (wav, mp3, m4a, aac, flac) whose first packets really
// decode as audio (FFmpeg's demuxers and decoders, at most 64 packets read).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {

struct ProbedAudioFile {
  std::filesystem::path canonical;
  OpenFile file;  // open for reading; its position is unspecified
};

// Errors, each the whole text: "ambient:localOnly" (not an absolute path), "ambient:missing",
// "ambient:unsupported" (a folder, an extension not accepted, no audio in the first packets),
// "ambient:size", "ambient:read".
Result<ProbedAudioFile> probe_ambient_audio_file(const std::string& path);

// What the audio decoders read from the header of a file opened as WAV.
struct WavHeader {
  int channels = 0;
  int rate = 0;
  bool pcm16 = false;        // 16-bit integer samples
  std::int64_t frames = -1;  // the length in samples of each channel; -1 when unknown
};

// The header of `file` (read from its start) when it opens as WAV; none when it does not, or
// when the decoders cannot be loaded.
std::optional<WavHeader> open_wav_header(const OpenFile& file);

// The same, keeping only the canonical path (the file is closed at once).
Result<std::filesystem::path> check_ambient_audio_file(const std::string& path);

}  // namespace sorvel::persistence
