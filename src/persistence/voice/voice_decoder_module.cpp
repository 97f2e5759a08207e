// FFmpeg's demuxers and decoders for voice memos, in a module the program loads on the first
// voice recording it reads (a start that reads none does not load them). It decodes a whole
// recording held in memory and hands each decoded buffer to the caller as interleaved floats;
// the caller judges rates, channels, lengths and samples.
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

namespace {

constexpr int kReadBuffer = 65'536;

struct Memory {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t at = 0;
};

int read_memory(void* opaque, std::uint8_t* buffer, int size) {
  auto* m = static_cast<Memory*>(opaque);
  if (m->at >= m->size) return AVERROR_EOF;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->size - m->at);
  std::memcpy(buffer, m->bytes + m->at, n);
  m->at += n;
  return static_cast<int>(n);
}

std::int64_t seek_memory(void* opaque, std::int64_t offset, int whence) {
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

std::string describe(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

struct Decoding {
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
  }
};

// The channels a buffer's layout names; none for a buffer without a layout. A layout that gives
// only its count (as a WAV without a channel mask does) still counts its channels.
int layout_channels(const AVChannelLayout& layout) { return layout.nb_channels; }

double sample_of(const AVFrame* f, int frame, int channel, int channels) {
  const auto format = static_cast<AVSampleFormat>(f->format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int index = planar ? frame : frame * channels + channel;
  const std::uint8_t* data = f->extended_data[planar ? channel : 0];
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      return (data[index] - 128) / 128.0;
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const std::int16_t*>(data)[index] / 32768.0;
    case AV_SAMPLE_FMT_S32:
      return reinterpret_cast<const std::int32_t*>(data)[index] / 2147483648.0;
    case AV_SAMPLE_FMT_S64:
      return static_cast<double>(reinterpret_cast<const std::int64_t*>(data)[index]) / 9223372036854775808.0;
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float*>(data)[index];
    case AV_SAMPLE_FMT_DBL:
      return reinterpret_cast<const double*>(data)[index];
    default:
      return 0.0;
  }
}

using BufferSink = int (*)(void* context, int rate, int channels, const float* samples, int frames);

int fail(char* message, std::size_t size, const std::string& text) {
  std::snprintf(message, size, "%s", text.c_str());
  return 1;
}

int hand_over(AVFrame* f, BufferSink sink, void* context, std::vector<float>& samples) {
  const int channels = layout_channels(f->ch_layout);
  samples.resize(static_cast<std::size_t>(f->nb_samples) * static_cast<std::size_t>(std::max(channels, 0)));
  for (int i = 0; i < f->nb_samples; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(sample_of(f, i, c, channels));
  return sink(context, f->sample_rate, channels, samples.data(), f->nb_samples);
}

}  // namespace

// Decodes the whole recording; 0 at the end of the stream, 1 with `message` set on a failure,
// 2 when the sink stopped the decoding (the sink keeps its own message).
extern "C" __attribute__((visibility("default"))) int sorvel_decode_voice(
    const std::uint8_t* bytes, std::size_t size, const char* extension, BufferSink sink, void* context,
    char* message, std::size_t message_size) {
  Memory memory{bytes, size};
  Decoding d;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBuffer));
  if (!buffer) return fail(message, message_size, "Cannot read this voice recording: out of memory");
  d.io = avio_alloc_context(buffer, kReadBuffer, 0, &memory, read_memory, nullptr, seek_memory);
  if (!d.io) {
    av_free(buffer);
    return fail(message, message_size, "Cannot read this voice recording: out of memory");
  }
  d.format = avformat_alloc_context();
  if (!d.format) return fail(message, message_size, "Cannot read this voice recording: out of memory");
  d.format->pb = d.io;
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  const std::string hint = std::string("voice.") + extension;
  const AVInputFormat* wanted = av_find_input_format(std::string(extension) == "m4a" ? "mov" : extension);
  if (int opened = avformat_open_input(&d.format, hint.c_str(), wanted, nullptr); opened < 0)
    return fail(message, message_size, "Cannot read this voice recording: " + describe(opened));
  if (int found = avformat_find_stream_info(d.format, nullptr); found < 0)
    return fail(message, message_size, "Cannot read this voice recording: " + describe(found));
  for (unsigned i = 0; i < d.format->nb_streams; ++i)
    if (d.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      return fail(message, message_size, "Choose audio without a video track.");
  const int track = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (track < 0 || d.format->streams[track]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
    return fail(message, message_size, "This file has no supported audio track.");
  const AVCodecParameters* parameters = d.format->streams[track]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return fail(message, message_size, describe(AVERROR_DECODER_NOT_FOUND));
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec) return fail(message, message_size, describe(AVERROR(ENOMEM)));
  if (int made = avcodec_parameters_to_context(d.codec, parameters); made < 0)
    return fail(message, message_size, describe(made));
  if (int made = avcodec_open2(d.codec, decoder, nullptr); made < 0)
    return fail(message, message_size, describe(made));
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return fail(message, message_size, describe(AVERROR(ENOMEM)));
  std::vector<float> samples;
  auto drain = [&]() -> int {
    for (;;) {
      const int got = avcodec_receive_frame(d.codec, d.frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
      if (got < 0) return fail(message, message_size, "The recording could not be decoded: " + describe(got));
      const int stop = hand_over(d.frame, sink, context, samples);
      av_frame_unref(d.frame);
      if (stop) return 2;
    }
  };
  for (;;) {
    const int read = av_read_frame(d.format, d.packet);
    if (read == AVERROR_EOF) break;
    if (read < 0)
      return fail(message, message_size, "The recording is incomplete or damaged: " + describe(read));
    const bool ours = d.packet->stream_index == track;
    const int sent = ours ? avcodec_send_packet(d.codec, d.packet) : 0;
    av_packet_unref(d.packet);
    if (!ours) continue;
    if (sent < 0 && sent != AVERROR(EAGAIN))
      return fail(message, message_size, "The recording could not be decoded: " + describe(sent));
    if (int drained = drain(); drained) return drained;
  }
  avcodec_send_packet(d.codec, nullptr);
  return drain();
}
