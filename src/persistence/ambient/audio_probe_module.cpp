// FFmpeg's demuxers and decoders in a module the program loads on the first audio check, so
// that a start that checks no audio does not load them (and what they pull in).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kReadBuffer = 65'536;
constexpr int kPacketLimit = 64;

// The decoder reads through a duplicate of the checked open file, never by name again.
int read_fd(void* opaque, std::uint8_t* buffer, int size) {
  const int fd = *static_cast<int*>(opaque);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(size));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
}

std::int64_t seek_fd(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  }
  return ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
}

struct Decoding {
  int fd = -1;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~Decoding() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
    if (fd >= 0) ::close(fd);
  }
};

// Whether the file's first packets decode as audio of at least one frame and one channel.
bool decodes_as_audio(int file, const std::string& extension) {
  Decoding d;
  d.fd = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (d.fd < 0) return false;
  ::lseek(d.fd, 0, SEEK_SET);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBuffer));
  if (!buffer) return false;
  d.io = avio_alloc_context(buffer, kReadBuffer, 0, &d.fd, read_fd, nullptr, seek_fd);
  if (!d.io) {
    av_free(buffer);
    return false;
  }
  d.format = avformat_alloc_context();
  if (!d.format) return false;
  d.format->pb = d.io;
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  const std::string hint = "audio." + extension;
  if (avformat_open_input(&d.format, hint.c_str(), nullptr, nullptr) < 0) return false;  // frees on failure
  const int track = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (track < 0) return false;
  const AVCodecParameters* parameters = d.format->streams[track]->codecpar;
  if (!parameters || parameters->codec_type != AVMEDIA_TYPE_AUDIO) return false;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return false;
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec || avcodec_parameters_to_context(d.codec, parameters) < 0 ||
      avcodec_open2(d.codec, decoder, nullptr) < 0) {
    return false;
  }
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return false;
  for (int read = 0; read < kPacketLimit; ++read) {
    if (av_read_frame(d.format, d.packet) < 0) return false;  // the end of the stream too
    const bool ours = d.packet->stream_index == track;
    const int sent = ours ? avcodec_send_packet(d.codec, d.packet) : 0;
    av_packet_unref(d.packet);
    if (!ours) continue;
    if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
    const int got = avcodec_receive_frame(d.codec, d.frame);
    if (got == AVERROR(EAGAIN)) continue;  // the decoder wants more packets first
    if (got < 0) return false;
    const bool audio = d.frame->nb_samples >= 1 && d.frame->ch_layout.nb_channels >= 1;
    av_frame_unref(d.frame);
    if (audio) return true;
  }
  return false;
}

}  // namespace

// Whether the open file's first packets decode as audio; `extension` (lower case) is the hint.
extern "C" __attribute__((visibility("default"))) int sorvel_decodes_as_audio(int file, const char* extension) {
  return decodes_as_audio(file, extension) ? 1 : 0;
}
