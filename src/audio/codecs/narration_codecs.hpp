// The boundary of the narration codec module: FFmpeg's demuxers and decoders and LAME's MP3
// encoder, loaded on the first take the program touches (a headless start loads none of them).
// Plain functions and plain types only, so the program and the module agree without sharing code.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Why a decode stopped early. The message buffer holds the decoding library's own words.
enum SorvelDecodeStatus : int {
  kSorvelDecodeOk = 0,
  kSorvelDecodeNotAudio = 1,      // the container was not recognised
  kSorvelDecodeNoTrack = 2,       // no default audio track
  kSorvelDecodeNoParameters = 3,  // a track without codec parameters
  kSorvelDecodeNoDecoder = 4,     // no decoder could be made
  kSorvelDecodeReadFailed = 5,    // a packet could not be read (not an I/O error)
  kSorvelDecodeDecodeFailed = 6,  // a packet could not be decoded
  kSorvelDecodeStopped = 7,       // the buffer callback asked to stop
};

// Called once per decoded buffer with interleaved 32-bit floats in the library's standard
// integer-to-float scale; answers 0 to go on, anything else to stop.
typedef int (*SorvelDecodedBuffer)(void* context, const float* interleaved, std::size_t frames,
                                   std::uint32_t rate, std::uint32_t channels);

// Decodes the default audio track of the open file `fd` (read from its start; the module reads a
// duplicate and never closes `fd`). `hint` is a file name whose extension guides recognition, or
// null.
typedef int (*SorvelDecodeAudio)(int fd, const char* hint, SorvelDecodedBuffer on_buffer, void* context,
                                 char* message, std::size_t message_size);

// Grows the caller's output so that at least `free_bytes` are free after its first `used` bytes,
// and answers where the free space starts (null when it could not grow).
typedef unsigned char* (*SorvelGrowOutput)(void* output, std::size_t used, std::size_t free_bytes);

// Encodes 44.1 kHz float samples (interleaved for two channels) as a 192 kbit/s constant-rate MP3
// without an information frame. Answers the byte count, or -1 with the failure's sentence in
// `message`.
typedef long long (*SorvelEncodeMp3)(const float* samples, std::size_t frames, int channels,
                                     SorvelGrowOutput grow, void* output, char* message,
                                     std::size_t message_size);
}
