// What the program's FFmpeg modules share: a stream read from an open file (through a duplicate
// of the checked descriptor, never by name again) or from bytes in memory, the decoding state
// freed in one place, FFmpeg's error texts and decoded frames as interleaved floats. Only the
// modules that link FFmpeg themselves include this.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace sorvel::ffmpeg {

inline constexpr int kReadBuffer = 65'536;

inline std::string error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

inline int read_fd(void* opaque, std::uint8_t* buffer, int size) {
  const int fd = *static_cast<int*>(opaque);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(size));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
}

inline std::int64_t seek_fd(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  }
  return ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
}

// Bytes held by the caller for as long as the decoding runs.
struct Memory {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
};

inline int read_memory(void* opaque, std::uint8_t* buffer, int size) {
  auto* m = static_cast<Memory*>(opaque);
  if (m->at >= m->size) return AVERROR_EOF;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->size - m->at);
  std::memcpy(buffer, m->bytes + m->at, n);
  m->at += n;
  return static_cast<int>(n);
}

inline std::int64_t seek_memory(void* opaque, std::int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(m->size);
  const std::int64_t base = whence == SEEK_CUR   ? static_cast<std::int64_t>(m->at)
                            : whence == SEEK_END ? static_cast<std::int64_t>(m->size)
                                                 : 0;
  const std::int64_t to = base + offset;
  if (to < 0 || to > static_cast<std::int64_t>(m->size)) return -1;
  m->at = static_cast<std::size_t>(to);
  return to;
}

// Everything one decoding holds, freed in the right order whichever way it ends.
struct Decoding {
  int fd = -1;  // the duplicate an open-file input reads through, closed at the end
  Memory memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;

  Decoding() = default;
  Decoding(const Decoding&) = delete;
  Decoding& operator=(const Decoding&) = delete;
  ~Decoding() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
    if (fd >= 0) ::close(fd);
  }

  // Reads a duplicate of `file` from its start; false when it cannot be duplicated or memory
  // runs out.
  bool read_from_file(int file) {
    fd = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    ::lseek(fd, 0, SEEK_SET);
    return attach(&fd, read_fd, seek_fd);
  }

  // Reads `size` bytes at `bytes`, which stay valid until the decoding ends; false when memory
  // runs out.
  bool read_from_memory(const std::uint8_t* bytes, std::size_t size) {
    memory = Memory{bytes, size, 0};
    return attach(&memory, read_memory, seek_memory);
  }

 private:
  bool attach(void* opaque, int (*read)(void*, std::uint8_t*, int),
              std::int64_t (*seek)(void*, std::int64_t, int)) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBuffer));
    if (!buffer) return false;
    io = avio_alloc_context(buffer, kReadBuffer, 0, opaque, read, nullptr, seek);
    if (!io) {
      av_free(buffer);
      return false;
    }
    format = avformat_alloc_context();
    if (!format) return false;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
  }
};

namespace detail {

template <typename T>
float to_float(T v) {
  if constexpr (std::is_same_v<T, std::uint8_t>) return (static_cast<int>(v) - 128) * (1.0f / 128.0f);
  if constexpr (std::is_same_v<T, std::int16_t>) return v * (1.0f / 32768.0f);
  if constexpr (std::is_same_v<T, std::int32_t>) return static_cast<float>(v * (1.0 / 2147483648.0));
  if constexpr (std::is_same_v<T, std::int64_t>)
    return static_cast<float>(static_cast<double>(v) * (1.0 / 9223372036854775808.0));
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return static_cast<float>(v);
}

template <typename T>
void convert(const AVFrame* frame, int channels, bool planar, float* out) {
  const int n = frame->nb_samples;
  if (planar) {
    for (int c = 0; c < channels; ++c) {
      const T* in = reinterpret_cast<const T*>(frame->extended_data[c]);
      for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i) * channels + c] = to_float(in[i]);
    }
  } else {
    const T* in = reinterpret_cast<const T*>(frame->extended_data[0]);
    const std::size_t total = static_cast<std::size_t>(n) * channels;
    for (std::size_t i = 0; i < total; ++i) out[i] = to_float(in[i]);
  }
}

}  // namespace detail

// The frame's samples, interleaved, in the usual float scale; false for a sample format that is
// none of FFmpeg's plain ones.
inline bool interleaved_samples(const AVFrame* frame, int channels, std::vector<float>& out) {
  out.resize(static_cast<std::size_t>(std::max(frame->nb_samples, 0)) *
             static_cast<std::size_t>(std::max(channels, 0)));
  if (out.empty()) return true;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(format);
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      detail::convert<std::uint8_t>(frame, channels, planar, out.data());
      return true;
    case AV_SAMPLE_FMT_S16:
      detail::convert<std::int16_t>(frame, channels, planar, out.data());
      return true;
    case AV_SAMPLE_FMT_S32:
      detail::convert<std::int32_t>(frame, channels, planar, out.data());
      return true;
    case AV_SAMPLE_FMT_S64:
      detail::convert<std::int64_t>(frame, channels, planar, out.data());
      return true;
    case AV_SAMPLE_FMT_FLT:
      detail::convert<float>(frame, channels, planar, out.data());
      return true;
    case AV_SAMPLE_FMT_DBL:
      detail::convert<double>(frame, channels, planar, out.data());
      return true;
    default:
      return false;
  }
}

}  // namespace sorvel::ffmpeg
