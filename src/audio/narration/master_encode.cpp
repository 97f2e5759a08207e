/*
 * Writes a take as an MP3 and, when the settings ask for it, a WAV beside it, both named from a
 * cleaned-up stem. encode_master refuses more than two channels, resamples, creates and resolves
 * the folder, then checks each target for a symbolic link before writing it. The MP3 is encoded
 * completely in memory first, so a failed encode leaves an earlier master untouched. The WAV comes
 * last and uses the same resampled samples.
 */
#include "src/audio/narration/master_encode.hpp"

#include <algorithm>
#include <cmath>

#include "src/audio/narration/audio_decoding.hpp"
#include "src/persistence/audio/wav_master.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::audio {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMasterRate = 44'100;
// Counted in decoded characters, not bytes.
constexpr std::size_t kLongestStem = 120;

// Covers control characters and those Windows forbids in file names. Replacing the slash also
// keeps a stem from adding a folder level: "Part 1/2" becomes "Part 1_2".
bool is_reserved(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == U'"' || c == U'*' || c == U'/' || c == U':' ||
         c == U'<' || c == U'>' || c == U'?' || c == U'\\' || c == U'|';
}

// Decodes one UTF-8 character at `at` (the caller's text is valid UTF-8; a stray byte is one).
char32_t next_char(std::string_view text, std::size_t& at) {
  const auto b = static_cast<unsigned char>(text[at]);
  const std::size_t length = b < 0x80 ? 1 : b >> 5 == 0x6 ? 2 : b >> 4 == 0xe ? 3 : b >> 3 == 0x1e ? 4 : 1;
  // A sequence that would run past the end is consumed as one byte, so nothing is read beyond the
  // text and the position still advances, which master_file_name's loop relies on.
  if (at + length > text.size() || length == 1) {
    ++at;
    return b;
  }
  // The mask drops the length bits of the first byte. For C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 |
  // 0x29 gives 0xE9.
  char32_t c = b & (0x7f >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3f);
  at += length;
  return c;
}

// Keeps the first `used` bytes and returns the start of the free space after them. The resize may
// move the string's storage, so a pointer returned by an earlier call must not be used again.
unsigned char* grow_output(void* output, std::size_t used, std::size_t free_bytes) {
  auto& bytes = *static_cast<std::string*>(output);
  bytes.resize(used + free_bytes);
  return reinterpret_cast<unsigned char*>(bytes.data()) + used;
}

Result<std::string> encode_mp3(const std::vector<float>& samples, std::size_t channels) {
  auto codecs = narration_codecs();
  if (!codecs) return make_error(codecs.error());
  std::string bytes;
  char message[512] = {};
  const long long size =
      (*codecs)->encode_mp3(samples.data(), samples.size() / channels, static_cast<int>(channels),
                            grow_output, &bytes, message, sizeof message);
  if (size < 0) return make_error(message);
  // Cuts off the spare room grow_output added beyond what the encoder wrote, which would otherwise
  // end up in the file.
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

}  // namespace

// channels must be at least 1. A rate of 0 returns the input as it is, since no step could be
// derived from it.
std::vector<float> resample_to_44100(const std::vector<float>& x, std::uint32_t rate, std::size_t channels) {
  const std::size_t frames = x.size() / channels;
  if (frames == 0 || rate == kMasterRate || rate == 0) return x;
  // Source frames per output frame: 22050 Hz gives 0.5, so 100 frames become 200.
  const double step = static_cast<double>(rate) / kMasterRate;
  const auto out_frames = static_cast<std::size_t>(std::llround(static_cast<double>(frames) / step));
  std::vector<float> out(out_frames * channels);
  const std::size_t last = frames - 1;
  for (std::size_t k = 0; k < out_frames; ++k) {
    const double p = static_cast<double>(k) * step;
    const double whole = std::floor(p);
    // Both neighbours are held at the last frame. In that 200-frame example k = 199 lands on 99.5,
    // where i and j are both 99, so the last value is repeated instead of reading past the end.
    const std::size_t i = std::min(static_cast<std::size_t>(whole), last);
    const std::size_t j = std::min(static_cast<std::size_t>(whole) + 1, last);
    const double f = p - whole;
    for (std::size_t c = 0; c < channels; ++c) {
      const double a = x[i * channels + c], b = x[j * channels + c];
      out[k * channels + c] = static_cast<float>(a + (b - a) * f);
    }
  }
  return out;
}

std::string master_file_name(std::string_view stem) {
  std::string name;
  std::size_t at = 0;
  // The limit counts characters, so a multi-byte one is copied whole or not at all.
  for (std::size_t count = 0; at < stem.size() && count < kLongestStem; ++count) {
    const std::size_t start = at;
    const char32_t c = next_char(stem, at);
    if (is_reserved(c))
      name += '_';
    else
      name.append(stem.substr(start, at - start));
  }
  // "..intro" becomes "intro"; a name of dots alone is emptied here and ends up as "narration".
  const std::size_t dots = name.find_first_not_of('.');
  name.erase(0, dots == std::string::npos ? name.size() : dots);
  name = persistence::trim_unicode_space(name);
  return name.empty() ? std::string("narration") : name;
}

// The encoder's own refusal puts a colon after the path.
Result<void> refuse_symlink_target(const fs::path& path) {
  const std::string shown = persistence::path_display_text(path);
  if (persistence::ensure_master_not_symlink(shown)) return {};
  return make_error(shown + ": is a symbolic link; refusing to write a master through it");
}

Result<EncodedMaster> encode_master(const DecodedAudio& audio, const fs::path& folder, std::string_view stem,
                                    const model::NarrationSettings& settings) {
  // An unset channel count is taken as mono, because the count is a divisor in resampling and
  // encoding.
  const std::size_t channels = audio.channels == 0 ? 1 : audio.channels;
  if (channels > 2)
    return make_error(std::to_string(channels) +
                      "-channel audio cannot be submitted as an audiobook: ACX takes mono or stereo");
  const std::vector<float> samples = resample_to_44100(audio.samples, audio.sample_rate_hz, channels);

  // An empty folder has nothing to create; it is refused when resolved below.
  if (auto made = folder.empty() ? Result<void>{} : persistence::make_folders(folder); !made)
    return make_error("could not create " + persistence::path_display_text(folder) + ": " + made.error());
  std::error_code error;
  // This overload reports failure through the error code rather than by throwing, so it can be
  // returned as an ordinary error.
  const fs::path absolute = folder.empty() ? fs::path() : fs::absolute(folder, error);
  if (folder.empty() || error)
    return make_error("could not resolve " + persistence::path_display_text(folder) + ": " +
                      (error ? error.message() : std::string("the path is empty")));

  const std::string name = master_file_name(stem);
  const fs::path mp3 = absolute / (name + ".mp3");
  // Checked before encoding, so a refused target costs no encoding work.
  if (auto refused = refuse_symlink_target(mp3); !refused) return std::move(refused).take_error();
  auto bytes = encode_mp3(samples, channels);
  if (!bytes) return std::move(bytes).take_error();
  // The master replaces an earlier one whole or not at all.
  if (auto written = persistence::write_file_atomically(mp3, *bytes); !written)
    return make_error("could not write " + persistence::path_display_text(mp3) + ": " + written.error());

  EncodedMaster result{persistence::path_display_text(mp3), std::nullopt};
  if (settings.keep_wav_master) {
    const fs::path wav = absolute / (name + ".wav");
    // By now the MP3 is in place; an error from here on returns no paths but leaves that file on
    // disk.
    if (auto refused = refuse_symlink_target(wav); !refused) return std::move(refused).take_error();
    // No rate is passed along, only the samples already resampled above.
    if (auto written = persistence::write_wav_master(wav, samples, static_cast<std::uint16_t>(channels));
        !written)
      return std::move(written).take_error();
    result.wav_path = persistence::path_display_text(wav);
  }
  return result;
}

}  // namespace sorvel::audio
