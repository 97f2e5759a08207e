// FFmpeg's demuxers and decoders for voice memos, in a module the program loads on the first
// voice recording it reads (a start that reads none does not load them). It decodes a whole
// recording held in memory and hands each decoded buffer to the caller as interleaved floats;
// the caller judges rates, channels, lengths and samples.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "src/audio/codecs/ffmpeg_input.hpp"

namespace {

using sorvel::ffmpeg::Decoding;
using sorvel::ffmpeg::error_text;

using BufferSink = int (*)(void* context, int rate, int channels, const float* samples, int frames);

int fail(char* message, std::size_t size, const std::string& text) {
  std::snprintf(message, size, "%s", text.c_str());
  return 1;
}

// The buffer's channels as its layout names them (a layout that gives only its count, as a WAV
// without a channel mask does, still counts its channels); -1 for an unknown sample format.
int hand_over(AVFrame* f, BufferSink sink, void* context, std::vector<float>& samples) {
  const int channels = f->ch_layout.nb_channels;
  if (!sorvel::ffmpeg::interleaved_samples(f, channels, samples)) return -1;
  return sink(context, f->sample_rate, channels, samples.data(), f->nb_samples);
}

}  // namespace

// Decodes the whole recording; 0 at the end of the stream, 1 with `message` set on a failure,
// 2 when the sink stopped the decoding (the sink keeps its own message).
extern "C" __attribute__((visibility("default"))) int sorvel_decode_voice(
    const std::uint8_t* bytes, std::size_t size, const char* extension, BufferSink sink, void* context,
    char* message, std::size_t message_size) {
  Decoding d;
  if (!d.read_from_memory(bytes, size))
    return fail(message, message_size, "Cannot read this voice recording: out of memory");
  const std::string hint = std::string("voice.") + extension;
  const AVInputFormat* wanted = av_find_input_format(std::string(extension) == "m4a" ? "mov" : extension);
  if (int opened = avformat_open_input(&d.format, hint.c_str(), wanted, nullptr); opened < 0)
    return fail(message, message_size, "Cannot read this voice recording: " + error_text(opened));
  if (int found = avformat_find_stream_info(d.format, nullptr); found < 0)
    return fail(message, message_size, "Cannot read this voice recording: " + error_text(found));
  // A cover picture (an MP3's ID3 picture, an M4A's artwork) comes as a one-picture stream of its
  // own: it is artwork of the recording, not a video track.
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    const AVStream* stream = d.format->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return fail(message, message_size, "Choose audio without a video track.");
  }
  const int track = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (track < 0 || d.format->streams[track]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
    return fail(message, message_size, "This file has no supported audio track.");
  const AVCodecParameters* parameters = d.format->streams[track]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return fail(message, message_size, error_text(AVERROR_DECODER_NOT_FOUND));
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec) return fail(message, message_size, error_text(AVERROR(ENOMEM)));
  if (int made = avcodec_parameters_to_context(d.codec, parameters); made < 0)
    return fail(message, message_size, error_text(made));
  if (int made = avcodec_open2(d.codec, decoder, nullptr); made < 0)
    return fail(message, message_size, error_text(made));
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return fail(message, message_size, error_text(AVERROR(ENOMEM)));
  std::vector<float> samples;
  auto drain = [&]() -> int {
    for (;;) {
      const int got = avcodec_receive_frame(d.codec, d.frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
      if (got < 0)
        return fail(message, message_size, "The recording could not be decoded: " + error_text(got));
      const int stop = hand_over(d.frame, sink, context, samples);
      av_frame_unref(d.frame);
      if (stop < 0)
        return fail(message, message_size, "The recording could not be decoded: unsupported sample format");
      if (stop) return 2;
    }
  };
  for (;;) {
    const int read = av_read_frame(d.format, d.packet);
    if (read == AVERROR_EOF) break;
    if (read < 0)
      return fail(message, message_size, "The recording is incomplete or damaged: " + error_text(read));
    const bool ours = d.packet->stream_index == track;
    const int sent = ours ? avcodec_send_packet(d.codec, d.packet) : 0;
    av_packet_unref(d.packet);
    if (!ours) continue;
    if (sent < 0 && sent != AVERROR(EAGAIN))
      return fail(message, message_size, "The recording could not be decoded: " + error_text(sent));
    if (int drained = drain(); drained) return drained;
  }
  avcodec_send_packet(d.codec, nullptr);
  return drain();
}
