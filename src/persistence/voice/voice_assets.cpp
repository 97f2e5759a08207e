/*
 * Checks voice recordings by decoding them whole, stores them under fresh names in the World's
 * assets folder, and reads or exports them again. The decoder module pushes sample buffers into
 * take_buffer, which fills a Measure; decode_voice_audio then turns that Measure into a duration
 * and a waveform. Storing, loading and exporting all pass through this decode, while
 * read_voice_asset_bytes hands back the bytes without it. Storing decodes before it takes the
 * storage lock, then checks the World and writes under that lock. Reads check the asset name
 * before it becomes part of a path.
 */
#include "src/persistence/voice/voice_assets.hpp"

#include <sys/stat.h>

#include <cmath>

#include "json/utf8/ascii_case.hpp"
#include "model/world/entries/name_rules.hpp"
#include "src/domain/voice/voice_waveform.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kLongestMs = 3'600'000;

using BufferSink = int (*)(void* context, int rate, int channels, const float* samples, int frames);

// The decoders live in a module loaded on the first recording read (a start that reads none
// loads none of FFmpeg).
struct VoiceDecoder {
  // The symbol is looked up by name at run time, so the compiler cannot compare this signature
  // with sorvel_decode_voice; a change to one must be made in the other by hand.
  int (*decode)(const std::uint8_t*, std::size_t, const char*, BufferSink, void*, char*,
                std::size_t) = nullptr;
};

Result<void> load_voice_decoder(VoiceDecoder& decoder) {
  // A true answer from load_functions is treated as the failure, the reverse of the Result checks
  // in the rest of this code.
  if (platform::load_functions({SORVEL_VOICE_DECODER_MODULE},
                               {platform::function_slot("sorvel_decode_voice", decoder.decode)}))
    return make_error("The audio decoders could not be loaded.");
  return {};
}

// Constant-initialized, so it needs no start-up code; a null answer from functions() is what
// decode_voice_audio reports as a failed load.
constinit platform::LazyLibrary<VoiceDecoder> voice_decoder{load_voice_decoder};

// The measure of the recording as its buffers arrive: the first buffer's format, the frames so
// far and the peak of every 100 ms window.
struct Measure {
  // 0 means that no buffer has been accepted yet; take_buffer refuses rates below 8,000, so a real
  // rate can never look like that.
  int rate = 0;
  int channels = 0;
  std::uint64_t frames = 0;
  // Peaks from 0.0 to 1.0, one per 100 ms, across all channels.
  std::vector<double> windows;
  // Set before each return of 1 from take_buffer, because the module passes on only the fact that
  // the sink stopped it.
  std::string refusal;
  // Borrowed from the caller of decode_voice_audio and used only during the decode call; it may
  // point to an empty function.
  const VoiceBufferTaker* take = nullptr;
};

// Runs once for each decoded buffer. Any nonzero return ends the decoding, and the module then
// answers 2.
int take_buffer(void* context, int rate, int channels, const float* samples, int frames) {
  auto& m = *static_cast<Measure*>(context);
  // Comes first because the window arithmetic divides by the rate and the sample index relies on
  // the channel count.
  if (rate < 8'000 || rate > 192'000 || channels < 1 || channels > 8) {
    m.refusal = "Use audio with 1\u20138 channels at 8\u2013192 kHz.";
    return 1;
  }
  if (m.rate == 0) {
    m.rate = rate;
    m.channels = channels;
  } else if (rate != m.rate || channels != m.channels) {
    m.refusal = "This recording changes audio format partway through.";
    return 1;
  }
  // Tested before the buffer is counted, in whole numbers, so there is no rounding: at 48,000 Hz
  // exactly 172,800,000 frames pass and one more is refused. This also caps the windows at 36,000.
  if ((m.frames + static_cast<std::uint64_t>(frames)) * 1'000 >
      static_cast<std::uint64_t>(rate) * kLongestMs) {
    m.refusal = "Voice memos can be up to one hour long.";
    return 1;
  }
  for (int f = 0; f < frames; ++f, ++m.frames) {
    // Frames are counted over the whole recording, so a window can span two buffers. At 44,100 Hz
    // frame 4,409 gives 44,090 / 44,100 = 0 and frame 4,410 starts window 1.
    const std::uint64_t window = m.frames * 10 / static_cast<std::uint64_t>(rate);
    if (window >= m.windows.size()) m.windows.resize(window + 1, 0.0);
    for (int c = 0; c < channels; ++c) {
      const float sample = samples[static_cast<std::size_t>(f) * channels + c];
      // One NaN or infinity refuses the recording, before it can reach the peaks or the taker.
      if (!std::isfinite(sample)) {
        m.refusal = "This recording contains invalid audio samples.";
        return 1;
      }
      // The loudest channel sets the peak, and float audio beyond full scale is clamped: -1.3 on
      // one channel and 0.4 on the other give 1.0.
      m.windows[window] = std::max(m.windows[window], std::min<double>(std::fabs(sample), 1.0));
    }
  }
  // Reached only after every sample of the buffer passed, so the taker never sees part of a
  // refused buffer.
  if (m.take && *m.take) {
    const std::span<const float> interleaved(samples, static_cast<std::size_t>(frames) * channels);
    if (auto taken = (*m.take)(rate, channels, interleaved); !taken) {
      m.refusal = taken.error();
      return 1;
    }
  }
  return 0;
}

// Compares only the opening bytes, and expects the extension in lower case; an extension not
// listed here answers false, which makes this the list of accepted formats.
bool starts_as(std::string_view b, std::string_view extension) {
  if (extension == "wav") return b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WAVE";
  // An MP3 opens either with an ID3 tag or directly with a frame, whose first eleven bits are all
  // set: 0xFF, then a byte of at least 0xE0.
  if (extension == "mp3")
    return (b.size() >= 3 && b.substr(0, 3) == "ID3") ||
           (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF &&
            static_cast<unsigned char>(b[1]) >= 0xE0);
  // The first four bytes hold the size of the box, so its type starts at offset 4.
  if (extension == "m4a") return b.size() >= 8 && b.substr(4, 4) == "ftyp";
  if (extension == "flac") return b.size() >= 4 && b.substr(0, 4) == "fLaC";
  return false;
}

}  // namespace

// The one rule of a voice asset name, shared with the memo records that name the asset.
std::optional<std::string> voice_asset_extension(std::string_view name) {
  if (!model::is_voice_memo_asset_name(name)) return std::nullopt;
  return std::string(name.substr(name.rfind('.') + 1));
}

Result<fs::path> world_voice_assets_dir(const fs::path& world_file) {
  auto parent = parent_of(world_file);
  if (!parent) return make_error("The World folder is missing.");
  auto canonical = canonical_path(*parent);
  if (!canonical) return std::move(canonical).take_error();
  const fs::path folder = *canonical / "world";
  // Looks at the entry itself, so a link to a folder is refused too. A missing entry passes, which
  // lets store_voice_asset create the folder.
  auto own = link_metadata(folder);
  if (!own) return std::move(own).take_error();
  if (own->has_value() && !S_ISDIR((*own)->st_mode))
    return make_error("The World assets folder must be a local directory.");
  return folder;
}

Result<VoiceAnalysis> analyse_voice_audio(std::string_view bytes, std::string_view extension) {
  return decode_voice_audio(bytes, extension, {});
}

Result<VoiceAnalysis> decode_voice_audio(std::string_view bytes, std::string_view extension,
                                         const VoiceBufferTaker& take) {
  // The size and signature tests come before the decoder is requested, so a file they refuse does
  // not load the module.
  if (bytes.empty() || bytes.size() > kVoiceAudioBytesLimit)
    return make_error("Choose audio smaller than 64 MB.");
  if (!starts_as(bytes, extension))
    return make_error("Choose a WAV, MP3, M4A or FLAC audio file with a matching extension.");
  const VoiceDecoder* decoder = voice_decoder.functions();
  if (!decoder) return make_error("The audio decoders could not be loaded.");
  Measure measure;
  measure.take = &take;
  char message[512] = {};
  // A string_view need not end in a NUL, and the module reads a C string.
  const std::string hint(extension);
  const int outcome = decoder->decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                      hint.c_str(), take_buffer, &measure, message, sizeof message);
  // 2 means that take_buffer stopped the decoding and left its reason in the Measure; other
  // failures are described by the module in the message buffer.
  if (outcome == 2) return make_error(measure.refusal);
  if (outcome != 0) return make_error(message);
  // Without an accepted buffer the rate is still 0, so this return also protects the division
  // below.
  if (measure.frames == 0) return make_error("This recording contains no audio.");
  VoiceAnalysis analysis;
  analysis.peaks = domain::voice_waveform_peaks(measure.windows);
  // Rounds up to a whole millisecond: 44,101 frames at 44,100 Hz give 1,001 ms. The one-hour limit
  // keeps the result within 32 bits.
  analysis.duration_ms =
      static_cast<std::uint32_t>((measure.frames * 1'000 + static_cast<std::uint64_t>(measure.rate) - 1) /
                                 static_cast<std::uint64_t>(measure.rate));
  return analysis;
}

Result<StoredVoiceAsset> store_voice_asset(const fs::path& world_file, std::string_view expected_world_id,
                                           std::string_view name, std::string_view base64,
                                           VoiceBase64Decoder decode) {
  const std::string sent(name);
  // The length of the Base64 text is tested here, before any memory is spent on decoding it.
  if (trim_unicode_space(sent).empty() || count_characters(sent) > 200 ||
      sent.find_first_of("/\\") != std::string::npos || base64.size() > kVoiceAudioBase64Limit)
    return make_error("Choose a named audio file smaller than 64 MB.");
  const auto dot = sent.rfind('.');
  if (dot == std::string::npos) return make_error("Choose WAV, MP3, M4A or FLAC audio.");
  // Only the last ending counts, so "take.one.MP3" gives "mp3". It later becomes part of the
  // stored name, but starts_as has by then refused anything outside its four formats.
  const std::string extension = json::ascii_lower(std::string_view(sent).substr(dot + 1));
  auto bytes = decode(base64);
  if (!bytes) return make_error("The recording could not be read.");
  auto analysis = analyse_voice_audio(*bytes, extension);
  if (!analysis) return std::move(analysis).take_error();

  // Taken only now, so a long decode does not hold up other storage work, and kept until the
  // return so that the World check and the write belong together.
  auto guard = storage_lock();
  auto world = load_world_for_asset(world_file, "Save this World before attaching a voice memo.");
  if (!world) return std::move(world).take_error();
  // The path alone does not prove that this is still the World the memo was meant for, so the ids
  // are compared.
  if (world->id != expected_world_id)
    return make_error("The open World changed. Reopen the entry before attaching audio.");
  auto folder = world_voice_assets_dir(world_file);
  if (!folder) return std::move(folder).take_error();
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error) return make_error(error.message());
  // Only the extension comes from the sent name; two recordings sent under one name get separate
  // files.
  const std::string stored = "voice-" + new_uuid_v4() + "." + extension;
  // Created under its new name, never over anything there; removed again when it cannot be finished.
  if (auto written = write_new_file_flushed(*folder / stored, *bytes); !written)
    return std::move(written).take_error();
  return StoredVoiceAsset{stored, std::move(*analysis)};
}

Result<std::string> read_voice_asset_bytes(const fs::path& world_file, std::string_view name) {
  // Must precede the join below, since the name is appended to the folder as it stands.
  if (!voice_asset_extension(name)) return make_error("Invalid voice recording reference.");
  auto folder = world_voice_assets_dir(world_file);
  if (!folder) return std::move(folder).take_error();
  return read_regular_file(
      *folder / std::string(name), kVoiceAudioBytesLimit, FileKind::Asset,
      {"This recording is not a readable local asset.", "This recording is too large.", {}});
}

Result<LoadedVoiceAsset> load_voice_asset(const fs::path& world_file, std::string_view name) {
  const auto extension = voice_asset_extension(name);
  if (!extension) return make_error("Invalid voice recording reference.");
  auto bytes = read_voice_asset_bytes(world_file, name);
  if (!bytes) return std::move(bytes).take_error();
  // The extension in the stored name selects the expected signature, so a file whose content no
  // longer matches its name is refused on loading.
  auto analysis = analyse_voice_audio(*bytes, *extension);
  if (!analysis) return std::move(analysis).take_error();
  return LoadedVoiceAsset{std::move(*bytes), std::move(*analysis)};
}

Result<void> export_voice_asset(const fs::path& world_file, std::string_view name,
                                const fs::path& output_path) {
  const auto extension = voice_asset_extension(name);
  if (!extension) return make_error("Invalid voice reference.");
  // Case is ignored in the chosen path: "Take.WAV" is accepted for a wav recording, "Take.mp3" is
  // not.
  if (!json::ascii_lower(output_path.string()).ends_with("." + *extension))
    return make_error("Save the original as a " + *extension + " file.");
  // The full decode runs before the output is touched, so a recording that fails it leaves an
  // existing file there unchanged.
  auto loaded = load_voice_asset(world_file, name);
  if (!loaded) return std::move(loaded).take_error();
  // Like every export, never over the files a book keeps in its own folder.
  if (auto allowed = check_export_output(output_path); !allowed) return allowed;
  return write_file_atomically(output_path, loaded->bytes);
}

}  // namespace sorvel::persistence
