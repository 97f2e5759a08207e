#include "src/persistence/ambient/ambient_audio_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

#include "src/persistence/files/file_system.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLargest = 2'147'483'648;  // 2 GiB
constexpr std::array<std::string_view, 5> kExtensions{"wav", "mp3", "m4a", "aac", "flac"};

// The decoders live in a module loaded on first use (a headless start needs none of them); a
// module that cannot be loaded decodes nothing.
struct AudioProbe {
  int (*decodes_as_audio)(int, const char*) = nullptr;             // 1 audio, 0 none, -1 no duplicate
  int (*wav_header)(int, int*, int*, int*, long long*) = nullptr;  // 1 opened as WAV, 0 not
};

Result<void> load_audio_probe(AudioProbe& probe) {
  if (platform::load_functions({SORVEL_AUDIO_PROBE_MODULE},
                               {platform::function_slot("sorvel_decodes_as_audio", probe.decodes_as_audio),
                                platform::function_slot("sorvel_wav_header", probe.wav_header)}))
    return make_error("The audio decoders could not be loaded.");
  return {};
}

constinit platform::LazyLibrary<AudioProbe> audio_probe{load_audio_probe};

// The decoder reads a duplicate of the open file: one that cannot be made is a read failure,
// not a file without sound.
Result<void> decodes_as_audio(int file, const std::string& extension) {
  const AudioProbe* probe = audio_probe.functions();
  const int verdict = probe ? probe->decodes_as_audio(file, extension.c_str()) : 0;
  if (verdict < 0) return make_error("ambient:read");
  if (verdict != 1) return make_error("ambient:unsupported");
  return {};
}

std::string lower_extension(const fs::path& path) {
  std::string extension = path.extension().string();
  if (extension.empty()) return extension;
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

Result<ProbedAudioFile> probe_ambient_audio_file(const std::string& path) {
  if (!fs::path(path).is_absolute()) return make_error("ambient:localOnly");
  auto canonical = canonical_path(path);
  if (!canonical) return make_error("ambient:missing");
  OpenOutcome opened = open_for_reading(*canonical, Links::Refuse, kLargest);
  switch (opened.problem) {
    case OpenProblem::None:
      break;
    case OpenProblem::NotRegular:
    case OpenProblem::Link:
      return make_error("ambient:unsupported");
    case OpenProblem::TooLarge:
      return make_error("ambient:size");
    default:
      return make_error("ambient:missing");
  }
  OpenFile file = std::move(opened.file);
  if (file.size() == 0) return make_error("ambient:size");
  const std::string extension = lower_extension(*canonical);
  if (std::find(kExtensions.begin(), kExtensions.end(), extension) == kExtensions.end()) {
    return make_error("ambient:unsupported");
  }
  if (auto decoded = decodes_as_audio(file.fd(), extension); !decoded) return std::move(decoded).take_error();
  return ProbedAudioFile{std::move(canonical).value(), std::move(file)};
}

std::optional<WavHeader> open_wav_header(const OpenFile& file) {
  const AudioProbe* probe = audio_probe.functions();
  int channels = 0, rate = 0, pcm16 = 0;
  long long frames = -1;
  if (!probe || probe->wav_header(file.fd(), &channels, &rate, &pcm16, &frames) != 1) return std::nullopt;
  return WavHeader{channels, rate, pcm16 == 1, frames};
}

Result<fs::path> check_ambient_audio_file(const std::string& path) {
  auto probed = probe_ambient_audio_file(path);
  if (!probed) return std::move(probed).take_error();
  return std::move(probed->canonical);
}

}  // namespace sorvel::persistence
