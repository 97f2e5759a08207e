// The narration codec module: decoding takes with FFmpeg and encoding masters with LAME.
#include <fcntl.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/audio/codecs/ffmpeg_input.hpp"
#include "src/audio/codecs/narration_codecs.hpp"

namespace {

using sorvel::ffmpeg::Decoding;
using sorvel::ffmpeg::interleaved_samples;

// Copies as much of `text` as fits and always ends it with a zero byte: with a `size` of 8, "no
// decoder" becomes "no deco". A null buffer or zero size drops the message, so callers pass theirs
// on unchecked.
void put_message(char* message, std::size_t size, const std::string& text) {
  if (!message || size == 0) return;
  const std::size_t n = std::min(size - 1, text.size());
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

// Hands every decoded frame to the callback; answers a status.
int drain(Decoding& d, std::vector<float>& scratch, SorvelDecodedBuffer on_buffer, void* context,
          char* message, std::size_t message_size) {
  // One packet can yield no frame, one or several, so the decoder is asked until it has nothing
  // left. AVERROR(EAGAIN) means it wants another packet and AVERROR_EOF that a flush is complete;
  // both end this round as a success.
  for (;;) {
    const int got = avcodec_receive_frame(d.codec, d.frame);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return kSorvelDecodeOk;
    if (got == AVERROR_INVALIDDATA) continue;  // a corrupt packet is passed over
    if (got < 0) {
      put_message(message, message_size, sorvel::ffmpeg::error_text(got));
      return kSorvelDecodeDecodeFailed;
    }
    // Channel count and rate are taken from each frame, not from the track, so a stream that
    // changes them midway reports the new values with the buffer they apply to.
    const int channels = d.frame->ch_layout.nb_channels;
    const std::uint32_t rate =
        d.frame->sample_rate > 0 ? static_cast<std::uint32_t>(d.frame->sample_rate) : 0;
    if (channels > 0 && d.frame->nb_samples > 0 && !interleaved_samples(d.frame, channels, scratch)) {
      put_message(message, message_size, "unsupported sample format");
      av_frame_unref(d.frame);
      return kSorvelDecodeDecodeFailed;
    }
    const std::size_t frames = channels > 0 ? static_cast<std::size_t>(std::max(d.frame->nb_samples, 0)) : 0;
    // `scratch` is overwritten by the next converted frame, so the callback must use or copy the
    // samples before it returns. A frame without samples or channels skips the conversion and
    // still arrives here with a count of 0; the buffer then holds nothing that belongs to it.
    const int stop = on_buffer(context, scratch.data(), frames, rate,
                               channels > 0 ? static_cast<std::uint32_t>(channels) : 0);
    av_frame_unref(d.frame);
    if (stop) return kSorvelDecodeStopped;
  }
}

// Opens the container, picks the track, opens its decoder, then feeds packets and drains frames in
// turn. Each early return relies on the destructor of `d` to free whatever exists by then. The
// duplicated descriptor shares its file offset with `file`, so the caller's read position moves
// too.
int decode_audio(int file, const char* hint, SorvelDecodedBuffer on_buffer, void* context, char* message,
                 std::size_t message_size) {
  Decoding d;
  if (!d.read_from_file(file)) {
    // A negative `fd` means the duplication itself failed and errno still tells why. Otherwise an
    // allocation failed, and the status goes back without a message.
    if (d.fd < 0) put_message(message, message_size, std::strerror(errno));
    return kSorvelDecodeNotAudio;
  }
  // The bytes come through the custom reader already attached to `d.format`, so the hint is never
  // opened as a path. On failure this call frees the context and sets the pointer to null, which
  // the destructor of `d` accepts.
  if (int opened = avformat_open_input(&d.format, hint ? hint : "", nullptr, nullptr); opened < 0) {
    put_message(message, message_size, sorvel::ffmpeg::error_text(opened));
    return kSorvelDecodeNotAudio;
  }
  // Some formats reveal their codec parameters only in the packets, so a few are read ahead here.
  // FFmpeg keeps them and av_read_frame hands them out again, so no audio is lost.
  if (int found = avformat_find_stream_info(d.format, nullptr); found < 0) {
    put_message(message, message_size, sorvel::ffmpeg::error_text(found));
    return kSorvelDecodeNotAudio;
  }
  // No decoder is requested in this call, so a track whose codec has none is still found and gets
  // its own status further down.
  const int track = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (track < 0) return kSorvelDecodeNoTrack;
  const AVCodecParameters* parameters = d.format->streams[track]->codecpar;
  if (!parameters || parameters->codec_type != AVMEDIA_TYPE_AUDIO || parameters->codec_id == AV_CODEC_ID_NONE)
    return kSorvelDecodeNoParameters;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) {
    put_message(message, message_size,
                std::string("no decoder for ") + avcodec_get_name(parameters->codec_id));
    return kSorvelDecodeNoDecoder;
  }
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec) return kSorvelDecodeNoDecoder;
  // Must come before avcodec_open2: many decoders need the track's rate, layout and extra header
  // data when they open.
  if (int set = avcodec_parameters_to_context(d.codec, parameters); set < 0) {
    put_message(message, message_size, sorvel::ffmpeg::error_text(set));
    return kSorvelDecodeNoDecoder;
  }
  if (int opened = avcodec_open2(d.codec, decoder, nullptr); opened < 0) {
    put_message(message, message_size, sorvel::ffmpeg::error_text(opened));
    return kSorvelDecodeNoDecoder;
  }
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return kSorvelDecodeNoDecoder;
  std::vector<float> scratch;
  for (;;) {
    const int read = av_read_frame(d.format, d.packet);
    // Any input/output error ends the stream as its end would: the reader's errors come as a
    // negated errno (below 4096); the library's own, such as damaged data, carry a four-letter tag,
    // and running out of memory or a refused argument are no input/output error.
    const bool io_error = read < 0 && -read < 4096 && read != AVERROR(ENOMEM) && read != AVERROR(EINVAL) &&
                          read != AVERROR(EAGAIN);
    // Both cases leave the loop instead of returning, so the flush below still delivers what the
    // decoder holds. An EIO, -5 on Linux, therefore ends as kSorvelDecodeOk if that flush
    // succeeds.
    if (read == AVERROR_EOF || io_error) break;
    if (read < 0) {
      put_message(message, message_size, sorvel::ffmpeg::error_text(read));
      return kSorvelDecodeReadFailed;
    }
    // Packets of other streams, such as cover art, must be released here too, since the next read
    // reuses the same packet.
    if (d.packet->stream_index != track) {
      av_packet_unref(d.packet);
      continue;
    }
    // The decoder keeps its own reference to the data, so the packet can be released before the
    // result is looked at. Draining after each packet leaves the decoder room for the next one.
    const int sent = avcodec_send_packet(d.codec, d.packet);
    av_packet_unref(d.packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
      put_message(message, message_size, sorvel::ffmpeg::error_text(sent));
      return kSorvelDecodeDecodeFailed;
    }
    if (int status = drain(d, scratch, on_buffer, context, message, message_size)) return status;
  }
  // The null packet tells the decoder that no input follows, so it gives out the frames it was
  // holding back. Without it, the end of a take could be missing with codecs that delay their
  // output.
  avcodec_send_packet(d.codec, nullptr);
  return drain(d, scratch, on_buffer, context, message, message_size);
}

// Words for the codes of the lame_set_ calls and lame_init_params. The encoding calls number their
// failures differently: -1 is a general error here but a full output buffer in encoding_error.
std::string setting_error(int code) {
  switch (code) {
    case -1:
      return "error";
    case -10:
      return "alloc failure";
    case -11:
      return "bad bitrate";
    case -12:
      return "bad sample frequency";
    case -13:
      return "internal error";
    default:
      return "error code=" + std::to_string(code);
  }
}

std::string encoding_error(int code) {
  switch (code) {
    case -1:
      return "output buffer is insufficient for encoder output";
    case -2:
      return "alloc failure";
    case -3:
      return "attempt to use uninitialized encoder";
    case -4:
      return "psycho acoustic problems";
    default:
      return "error code=" + std::to_string(code);
  }
}

struct Encoder {
  lame_t lame = lame_init();
  ~Encoder() {
    if (lame) lame_close(lame);
  }
};

// Bounds the output room requested per step and keeps the sample counts well within the int that
// LAME takes.
constexpr std::size_t kChunkFrames = 32'768;

long long encode_mp3(const float* samples, std::size_t frames, int channels, SorvelGrowOutput grow,
                     void* output, char* message, std::size_t message_size) {
  Encoder encoder;
  if (!encoder.lame) {
    put_message(message, message_size, "could not allocate the MP3 encoder");
    return -1;
  }
  lame_t l = encoder.lame;
  // Each setting is checked as it is made: the first the encoder refuses ends the set-up.
  const auto settings = {
      +[](lame_t e, int n) { return lame_set_num_channels(e, n); },
      +[](lame_t e, int) { return lame_set_in_samplerate(e, 44'100); },
      +[](lame_t e, int) { return lame_set_out_samplerate(e, 44'100); },
      +[](lame_t e, int) { return lame_set_brate(e, 192); },
      +[](lame_t e, int n) { return lame_set_mode(e, n == 2 ? JOINT_STEREO : MONO); },
      +[](lame_t e, int) { return lame_set_quality(e, 0); },
      +[](lame_t e, int) { return lame_set_VBR(e, vbr_off); },
      +[](lame_t e, int) { return lame_set_bWriteVbrTag(e, 0); },
  };
  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type. Every entry receives `channels`, though only the channel count and the mode use
  // it.
  for (auto setting : settings) {
    if (const int result = setting(l, channels); result < 0) {
      put_message(message, message_size, "the MP3 encoder rejected an ACX setting: " + setting_error(result));
      return -1;
    }
  }
  // Has to follow all the settings and precede the first samples, because LAME derives its working
  // state from them here.
  if (int ready = lame_init_params(l); ready < 0) {
    put_message(message, message_size, "the MP3 encoder rejected an ACX setting: " + setting_error(ready));
    return -1;
  }
  std::size_t used = 0;
  for (std::size_t at = 0; at < frames;) {
    const std::size_t chunk = std::min(kChunkFrames, frames - at);
    // A full chunk asks for 1.25 * 32768 + 14400 = 55360 bytes, above LAME's stated worst case of
    // 1.25 bytes per sample plus 7200.
    const std::size_t room = static_cast<std::size_t>(std::ceil(1.25 * static_cast<double>(chunk))) + 14'400;
    // Growing may move the output, so the address is asked for anew each round and none is kept
    // from the round before.
    unsigned char* free_space = grow(output, used, room);
    if (!free_space) {
      put_message(message, message_size, "MP3 encoding failed: " + encoding_error(-2));
      return -1;
    }
    // `at` counts frames while `samples` counts single values: the second stereo chunk starts at
    // frame 32768, value 65536.
    const float* start = samples + at * static_cast<std::size_t>(channels);
    const int written = channels == 2
                            ? lame_encode_buffer_interleaved_ieee_float(l, start, static_cast<int>(chunk),
                                                                        free_space, static_cast<int>(room))
                            : lame_encode_buffer_ieee_float(l, start, nullptr, static_cast<int>(chunk),
                                                            free_space, static_cast<int>(room));
    if (written < 0) {
      put_message(message, message_size, "MP3 encoding failed: " + encoding_error(written));
      return -1;
    }
    // `written` may be 0, as LAME holds samples until it can emit a whole MP3 frame; that is no
    // failure.
    used += static_cast<std::size_t>(written);
    at += chunk;
  }
  unsigned char* free_space = grow(output, used, 7'200);
  if (!free_space) {
    put_message(message, message_size, "MP3 encoding could not be finished: " + encoding_error(-2));
    return -1;
  }
  // Pads and writes out the samples still held inside the encoder. With no input frames the loop
  // above is skipped and this is the only output step.
  const int flushed = lame_encode_flush(l, free_space, 7'200);
  if (flushed < 0) {
    put_message(message, message_size, "MP3 encoding could not be finished: " + encoding_error(flushed));
    return -1;
  }
  // The caller must cut its output to this count, since the last growth usually leaves unused
  // bytes behind it.
  return static_cast<long long>(used + static_cast<std::size_t>(flushed));
}

}  // namespace

// The unmangled name and default visibility let the symbol be looked up at run time. The signature
// has to stay equal to SorvelDecodeAudio, because no compiler checks a pointer obtained that way.
extern "C" __attribute__((visibility("default"))) int sorvel_narration_decode(int fd, const char* hint,
                                                                              SorvelDecodedBuffer on_buffer,
                                                                              void* context, char* message,
                                                                              std::size_t message_size) {
  // This level holds for the whole process, not just this call. Failures still reach the caller
  // through the status and `message`.
  av_log_set_level(AV_LOG_QUIET);
  return decode_audio(fd, hint, on_buffer, context, message, message_size);
}

extern "C" __attribute__((visibility("default"))) long long sorvel_narration_encode_mp3(
    const float* samples, std::size_t frames, int channels, SorvelGrowOutput grow, void* output,
    char* message, std::size_t message_size) {
  return encode_mp3(samples, frames, channels, grow, output, message, message_size);
}
