/*
 * Reads an audio file into one channel of floats by handing an open descriptor and a callback to a
 * decoder from a lazily loaded library. decode_audio_file opens the file, fetches the codec
 * functions and starts the decoder, which delivers its buffers to collect; that fixes the format
 * on the first buffer and passes the samples to append_down_mixed. A Collecting object on the
 * caller's stack carries the growing audio and any refusal text between the two. Failures come
 * back as sentences that name the file.
 */
#include "src/audio/narration/audio_decoding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::audio {
namespace {

namespace fs = std::filesystem;

Result<void> load_codecs(NarrationCodecs& codecs) {
  if (auto failure = platform::load_functions(
          {SORVEL_NARRATION_CODECS_MODULE},
          {platform::function_slot("sorvel_narration_decode", codecs.decode),
           platform::function_slot("sorvel_narration_encode_mp3", codecs.encode_mp3)}))
    return make_error("Sorvel's audio decoders could not be loaded (" + failure->reason + ").");
  return {};
}

// constinit makes the compiler reject an initialiser that would have to run at start-up, so the
// object does not depend on the order in which static objects are set up.
constinit platform::LazyLibrary<NarrationCodecs> codecs_library{load_codecs};

// Falls back to the whole path when there is no last component, so an error sentence does not
// begin with a blank.
std::string display_name(const fs::path& path) {
  const std::string last = persistence::last_component(path);
  return last.empty() ? persistence::path_display_text(path) : last;
}

struct Collecting {
  DecodedAudio audio;
  bool started = false;
  std::string problem;
  // Borrowed from decode_audio_file, which has to set it before decoding starts: collect
  // dereferences it without a check.
  const std::string* name = nullptr;
};

// Returns 0 to carry on, or 1 after leaving a sentence in problem, which decode_audio_file returns
// for kSorvelDecodeStopped.
int collect(void* context, const float* interleaved, std::size_t frames, std::uint32_t rate,
            std::uint32_t channels) {
  auto& c = *static_cast<Collecting*>(context);
  // 65,535 is the largest count the 16-bit channels field can hold, so the cast below cannot wrap.
  const std::uint32_t count = std::min<std::uint32_t>(channels, 65'535);
  if (rate == 0 || count == 0) {
    c.problem = *c.name + " declares no audio channels.";
    return 1;
  }
  // The first buffer settles rate and channel count. Later ones must match, because all samples
  // end up in one vector described by a single rate: 44100 Hz followed by 48000 Hz is refused.
  if (!c.started) {
    c.started = true;
    c.audio.sample_rate_hz = rate;
    c.audio.channels = static_cast<std::uint16_t>(count);
  } else if (rate != c.audio.sample_rate_hz || count != c.audio.channels) {
    c.problem = *c.name + " changes format partway through (" + std::to_string(c.audio.sample_rate_hz) +
                " Hz/" + std::to_string(c.audio.channels) + " ch to " + std::to_string(rate) + " Hz/" +
                std::to_string(count) + " ch), which Sorvel cannot measure.";
    return 1;
  }
  append_down_mixed(c.audio, interleaved, frames * channels, count);
  return 0;
}

}  // namespace

namespace {

// Room for `more` samples, growing geometrically: reserving exactly per buffer would copy the whole
// take again for every buffer decoded.
void make_room(std::vector<float>& samples, std::size_t more) {
  const std::size_t needed = samples.size() + more;
  // With 100 samples in a full vector of capacity 100 and 10 more to come, this reserves 200
  // rather than 110.
  if (needed > samples.capacity()) samples.reserve(std::max(needed, samples.capacity() * 2));
}

}  // namespace

// The pointer refers to the static library object, so callers do not free it. Mastering's MP3
// encoder fetches its function through here as well.
Result<const NarrationCodecs*> narration_codecs() {
  const NarrationCodecs* codecs = codecs_library.functions();
  if (!codecs) return make_error(codecs_library.problem());
  return codecs;
}

// channels must not be 0, since it is used as a divisor; collect turns such buffers away
// beforehand.
void append_down_mixed(DecodedAudio& audio, const float* interleaved, std::size_t samples,
                       std::uint32_t channels) {
  // Not-a-number needs its own test because its comparisons are all false, so clamp would hand it
  // back unchanged.
  auto limited = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f); };
  if (channels == 1) {
    make_room(audio.samples, samples);
    for (std::size_t i = 0; i < samples; ++i) audio.samples.push_back(limited(interleaved[i]));
    return;
  }
  const std::size_t frames = samples / channels;
  // A stereo frame of 1.5 and -0.5 is limited to 1.0 and -0.5, sums to 0.5 and is stored as 0.25.
  const float scale = 1.0f / static_cast<float>(channels);
  make_room(audio.samples, frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (std::uint32_t c = 0; c < channels; ++c) sum += limited(interleaved[f * channels + c]);
    audio.samples.push_back(sum * scale);
  }
}

Result<DecodedAudio> decode_audio_file(const fs::path& path) {
  const std::string name = display_name(path);
  // A take of any length is read: the decoder streams the file, whatever its size.
  auto opened = persistence::open_for_reading(path, persistence::Links::Follow, UINT64_MAX);
  if (opened.problem != persistence::OpenProblem::None) {
    std::string reason;
    // A system failure is worded from its error code alone; the other problems need the path and
    // the kind of file for their text.
    if (opened.problem == persistence::OpenProblem::System)
      reason = persistence::os_error_text(opened.error);
    else
      reason =
          persistence::open_problem_text(path, opened.problem, opened.error, persistence::FileKind::Asset);
    return make_error("Could not open " + name + ": " + reason);
  }
  // Fetched only after the file has opened, so a missing file is reported as such even when the
  // codecs cannot be loaded.
  auto codecs = narration_codecs();
  if (!codecs)
    return make_error(name + " is not an audio file Sorvel can read (" + codecs.error() +
                      "). Sorvel reads WAV, MP3, M4A/AAC and FLAC.");
  Collecting collecting;
  collecting.name = &name;
  char message[1024] = {};
  // The decoder sees only the extension, on a fixed stem: "Chapter 1.wav" becomes "take.wav". A
  // path without an extension passes null instead.
  const std::string hint = path.extension().empty() ? std::string() : "take" + path.extension().string();
  const int status = (*codecs)->decode(opened.file.fd(), hint.empty() ? nullptr : hint.c_str(), collect,
                                       &collecting, message, sizeof message);
  // The decoder's own words ("Invalid data found when processing input") say nothing to an
  // author; what they mean for the recording is said instead.
  switch (status) {
    case kSorvelDecodeOk:
      break;
    case kSorvelDecodeNotAudio:
      return make_error(name +
                        " cannot be read as a recording: it is damaged, or it is not a sound file. "
                        "Sorvel reads WAV, MP3, M4A/AAC and FLAC.");
    case kSorvelDecodeNoTrack:
      return make_error(name + " contains no audio track.");
    case kSorvelDecodeNoParameters:
      return make_error(name + " contains no audio Sorvel can decode.");
    case kSorvelDecodeNoDecoder:
      return make_error(name +
                        " is recorded in a sound format Sorvel cannot play. "
                        "Sorvel reads WAV, MP3, M4A/AAC and FLAC.");
    case kSorvelDecodeReadFailed:
      return make_error(name + " cannot be read to its end: the recording is damaged or cut short.");
    case kSorvelDecodeStopped:
      return make_error(collecting.problem);
    default:
      return make_error(name + " cannot be read: the recording is damaged.");
  }
  // An ok status does not prove that samples arrived, so this check is what guarantees callers at
  // least one sample.
  if (collecting.audio.samples.empty())
    return make_error(name + ": decoded to no audio at all. The file is empty or damaged.");
  // The explicit move is needed because a member of a local object is not moved implicitly;
  // without it the whole take would be copied.
  return std::move(collecting.audio);
}

}  // namespace sorvel::audio
