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

// 1 when the open file opens as WAV, with what its header gives: the channels, the sample rate,
// whether the samples are 16-bit integers, and the length in frames (-1 when unknown); 0 when
// it does not open as WAV.
extern "C" __attribute__((visibility("default"))) int sorvel_wav_header(int file, int* channels, int* rate,
                                                                        int* pcm16, long long* frames) {
  av_log_set_level(AV_LOG_QUIET);  // a damaged file is answered by the result, not on the terminal
  Decoding d;
  if (!d.read_from_file(file)) return 0;
  if (avformat_open_input(&d.format, nullptr, av_find_input_format("wav"), nullptr) < 0) return 0;
  if (d.format->nb_streams < 1) return 0;
  const AVStream* stream = d.format->streams[0];
  const AVCodecParameters* parameters = stream->codecpar;
  if (!parameters || parameters->codec_type != AVMEDIA_TYPE_AUDIO) return 0;
  *channels = parameters->ch_layout.nb_channels;
  *rate = parameters->sample_rate;
  *pcm16 = parameters->codec_id == AV_CODEC_ID_PCM_S16LE ? 1 : 0;
  // The stream counts in samples: its time base is one over the sample rate.
  const bool per_sample = stream->time_base.num == 1 && stream->time_base.den == parameters->sample_rate;
  *frames = stream->duration != AV_NOPTS_VALUE && per_sample ? stream->duration : -1;
  return 1;
}

// 1 when the open file's first packets decode as audio, 0 when they do not, -1 when the file
// cannot be duplicated for the decoder; `extension` (lower case) is the hint.
extern "C" __attribute__((visibility("default"))) int sorvel_decodes_as_audio(int file,
                                                                              const char* extension) {
  Decoding d;
  if (!d.read_from_file(file)) return d.fd < 0 ? kNoDuplicate : 0;
  return decodes_as_audio(d, extension) ? 1 : 0;
}
