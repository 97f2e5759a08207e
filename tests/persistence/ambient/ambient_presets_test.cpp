// The synthesized presets and the audio check every file of the ambient library passes.
#include "src/persistence/ambient/ambient_presets.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "src/persistence/ambient/ambient_audio_check.hpp"
#include "src/persistence/ambient/ambient_playback_open.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::vector<double> samples(const std::string& wav) {
  std::vector<double> out;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(wav[at]) |
                                             static_cast<unsigned char>(wav[at + 1]) << 8);
    out.push_back(v / 32767.0);
  }
  return out;
}

TEST(AmbientPresets, EachIsTheFixedFormatMadeFromItsIdAloneAtTheSameLoudness) {
  EXPECT_FALSE(find_ambient_preset("Rain"));
  EXPECT_EQ(find_ambient_preset("fireplace")->name, "Crackling fireplace");
  for (const char* id : {"rain", "wind", "pink", "birds", "beach", "night", "brown", "drone", "fireplace"}) {
    SCOPED_TRACE(id);
    const std::string wav = synthesize_ambient_preset(id);
    ASSERT_EQ(wav.size(), kAmbientPresetFileBytes);
    EXPECT_EQ(wav.substr(0, 4) + wav.substr(8, 8) + wav.substr(36, 4), "RIFFWAVEfmt data");
    EXPECT_EQ(le32(wav, 24), 24'000u);        // samples per second
    EXPECT_EQ(le32(wav, 20), 1u | 1u << 16);  // PCM, mono
    EXPECT_EQ(le32(wav, 40), 2'304'000u);     // 1,152,000 samples of 16 bits
    const auto x = samples(wav);
    double squares = 0, peak = 0, step = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      squares += x[i] * x[i];
      peak = std::max(peak, std::fabs(x[i]));
      if (i) step = std::max(step, std::fabs(x[i] - x[i - 1]));
    }
    const double rms = std::sqrt(squares / x.size());
    EXPECT_LE(rms, 0.1501);
    EXPECT_LE(peak, 0.7801);
    EXPECT_TRUE(rms > 0.1499 || peak > 0.7799) << rms << " " << peak;  // one bound is reached
    // Looping goes from the last sample to the first as from any sample to the next.
    EXPECT_LE(std::fabs(x.back() - x.front()), step);
  }
  EXPECT_EQ(synthesize_ambient_preset("wind"), synthesize_ambient_preset("wind"));
  EXPECT_NE(synthesize_ambient_preset("pink"), synthesize_ambient_preset("brown"));
}

class AmbientFiles : public TempFolderTest {};

TEST_F(AmbientFiles, APresetFileIsKeptWhileIntactAndMadeAgainOtherwise) {
  EXPECT_EQ(ensure_ambient_preset_file(root(), "Rain").error(), "ambient:unsupported");
  EXPECT_FALSE(fs::exists(root() / "ambient-presets"));
  auto made = ensure_ambient_preset_file(root(), "brown");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(*made, root() / "ambient-presets/v1/brown.wav");
  const std::string fresh = read_text(*made);
  EXPECT_EQ(fresh, synthesize_ambient_preset("brown"));

  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string changed = fresh;
    changed.replace(at, bytes.size(), bytes);
    return changed;
  };
  // A file that opens as WAV with the fixed format's header is reused as it is (here with one
  // sample changed, to tell it apart).
  const std::string touched = with(1000, "\x01\x02");
  write_text(*made, touched);
  ASSERT_TRUE(ensure_ambient_preset_file(root(), "brown").ok());
  EXPECT_TRUE(read_text(*made) == touched) << "made again";
  // Made again: one byte short, another rate, 8-bit samples, a format chunk of the wrong size
  // (the data chunk is then not found), no data chunk, or a data length left open.
  for (const std::string& damaged :
       {fresh.substr(0, fresh.size() - 1), with(24, "\x44\xAC"), with(34, "\x08"), with(16, "\x12"),
        with(36, "LIST"), with(40, "\xFF\xFF\xFF\xFF")}) {
    write_text(*made, damaged);
    ASSERT_TRUE(ensure_ambient_preset_file(root(), "brown").ok());
    EXPECT_TRUE(read_text(*made) == fresh) << "kept a damaged file";
  }
}

TEST_F(AmbientFiles, TheAudioCheck) {
  const std::string wav = synthesize_ambient_preset("drone");
  write_text(root() / "Drone.WAV", wav);
  write_text(root() / "drone.ogg", wav);
  write_text(root() / "empty.wav", "");
  write_text(root() / "notes.wav", "These are words, not sound.");
  fs::create_directories(root() / "album.mp3");
  fs::create_symlink(root() / "Drone.WAV", root() / "link.wav");
  struct Case {
    std::string path;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"Drone.WAV", "ambient:localOnly"},
      {(root() / "Drone.WAV").string(), nullptr},  // extensions compare in lower case
      {(root() / "link.wav").string(), nullptr},   // a link is the file it leads to
      {(root() / "drone.ogg").string(), "ambient:unsupported"},
      {(root() / "missing.wav").string(), "ambient:missing"},
      {(root() / "empty.wav").string(), "ambient:size"},
      {(root() / "notes.wav").string(), "ambient:unsupported"},
      {(root() / "album.mp3").string(), "ambient:unsupported"},
  };
  for (const Case& c : cases) {
    auto checked = check_ambient_audio_file(c.path);
    if (c.error) {
      EXPECT_EQ(checked.ok() ? "accepted" : checked.error(), c.error) << c.path;
    } else {
      ASSERT_TRUE(checked.ok()) << c.path << ": " << checked.error();
      EXPECT_EQ(*checked, root() / "Drone.WAV");
    }
  }
}

// The decoder reads a duplicate of the open file; when no duplicate can be made (here: no file
// number left above the one the file took) the check answers a read failure, not "no sound".
TEST_F(AmbientFiles, AFileThatCannotBeDuplicatedForTheDecoderIsAReadFailure) {
  const fs::path wav = root() / "drone.wav";
  write_text(wav, synthesize_ambient_preset("drone"));
  ASSERT_TRUE(check_ambient_audio_file(wav.string()));  // loads the decoders while files are left
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  // Raise the limit one file number at a time: first nothing opens, then the file opens but
  // its duplicate does not, then everything does.
  std::vector<std::string> answers;
  for (int extra = 1; extra <= 8; ++extra) {
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free + extra);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    auto checked = check_ambient_audio_file(wav.string());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    answers.push_back(checked ? "accepted" : checked.error());
    if (checked) break;
  }
  ASSERT_EQ(answers.back(), "accepted");
  ASSERT_GE(answers.size(), 2u);
  EXPECT_EQ(answers[answers.size() - 2], "ambient:read");
  for (const std::string& answer : answers)
    EXPECT_TRUE(answer == "ambient:missing" || answer == "ambient:read" || answer == "accepted") << answer;
}

// A built-in track is opened from the catalogue's file in the music folder; a folder whose path
// is not valid Unicode text cannot name a track, and the catalogue's own error passes on.
TEST_F(AmbientFiles, ACatalogueTrackIsOpenedFromAMusicFolderOfUnicodeText) {
  const AmbientCatalogueLookup catalogue = [](std::string_view id) -> Result<model::CatalogueTrack> {
    if (id == "broken") return make_error("ambient:invalid");
    if (id != "drone") return make_error("ambient:unsupported");
    return model::CatalogueTrack{"drone", "drone.wav", "Drone", {}};
  };
  const fs::path music = root() / "music";
  const fs::path odd_music = root() / "music-\xff";
  for (const fs::path& folder : {music, odd_music}) {
    fs::create_directories(folder);
    write_text(folder / "drone.wav", synthesize_ambient_preset("drone"));
  }
  const struct {
    fs::path folder;
    const char* id;
    const char* answer;
  } cases[] = {
      {music, "drone", "opened"},
      {odd_music, "drone", "ambient:invalid"},
      {"music", "drone", "ambient:localOnly"},
      {music, "nothing", "ambient:unsupported"},
      {music, "broken", "ambient:invalid"},
  };
  for (const auto& c : cases) {
    auto opened = open_catalogue_track_file(c.folder, c.id, catalogue);
    EXPECT_EQ(opened ? "opened" : opened.error(), c.answer) << c.folder << " " << c.id;
  }
}

}  // namespace
}  // namespace sorvel::persistence::testing
