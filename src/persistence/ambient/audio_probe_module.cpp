// FFmpeg's demuxers and decoders in a module the program loads on the first audio check, so
// that a start that checks no audio does not load them (and what they pull in).
#include <string>

#include "src/audio/codecs/ffmpeg_input.hpp"

namespace {

using sorvel::ffmpeg::Decoding;

constexpr int kPacketLimit = 64;
constexpr int kNoDuplicate = -1;

// Whether the file's first packets decode as audio of at least one frame and one channel.
bool decodes_as_audio(Decoding& d, const std::string& extension) {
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

// 1 when the open file's first packets decode as audio, 0 when they do not, -1 when the file
// cannot be duplicated for the decoder; `extension` (lower case) is the hint.
extern "C" __attribute__((visibility("default"))) int sorvel_decodes_as_audio(int file,
                                                                              const char* extension) {
  Decoding d;
  if (!d.read_from_file(file)) return d.fd < 0 ? kNoDuplicate : 0;
  return decodes_as_audio(d, extension) ? 1 : 0;
}
