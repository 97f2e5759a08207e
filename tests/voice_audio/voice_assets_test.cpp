// Voice memo audio: recordings made by sox and ffmpeg (and a few written byte by byte) judged,
// stored, read back and exported, with each refusal's sentence.
#include "src/persistence/voice/voice_assets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/file_system.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

class VoiceAssets : public TempFolderTest {
 protected:
  // A recording made by sox from its synthesiser: `args` go before the output file.
  std::string sox_tone(const std::string& format, double seconds, const std::string& ending = "wav") {
    // The counter gives each recording its own file, so several can be made in one test without
    // overwriting each other.
    const fs::path out = root() / ("made-" + std::to_string(made_++) + "." + ending);
    const std::string command = std::string(SORVEL_SOX) + " -n " + format + " '" + out.string() + "' synth " +
                                std::to_string(seconds) + " sine 440 vol 0.5 2>&1";
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_text(out);
  }
  fs::path world() const { return root() / "Marches/world.json"; }
  void make_world() {
    fs::create_directories(root() / "Marches");
    write_text(
        world(),
        R"({"id":"w1","name":"Marches","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z","entities":[]})");
  }
  std::size_t stored_files() const {
    // The assets folder is missing until something is stored, and iterating over a missing folder
    // would throw, so that case counts as zero files.
    if (!fs::exists(root() / "Marches/world")) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(root() / "Marches/world"), {}));
  }
  int made_ = 0;
};

// Returns an empty string when the audio is accepted, so comparing with a sentence also fails if
// the recording wrongly passes.
std::string error_of(const std::string& bytes, const char* extension) {
  auto analysis = analyse_voice_audio(bytes, extension);
  return analysis ? "" : analysis.error();
}

// A 32-bit float WAV of these mono samples at 8 kHz.
std::string float_wav(const std::vector<float>& samples) {
  // WAV numbers are little-endian, so the lowest byte goes first: 8000, which is 0x1F40, becomes
  // 40 1F 00 00.
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string data;
  for (float f : samples) {
    std::uint32_t bits;
    // Copies the float's bit pattern. A cast would convert the value instead, and a NaN has no
    // integer value to convert to.
    std::memcpy(&bits, &f, 4);
    data += u32(bits);
  }
  // The RIFF size counts everything after itself: 4 bytes for "WAVE", 24 for the format chunk and
  // 8 for the data header make 36, plus the samples. Format 3 is IEEE float, and 8000 frames of 4
  // bytes give 32000 bytes a second.
  return "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(3) + u16(1) + u32(8000) + u32(32000) +
         u16(4) + u16(32) + "data" + u32(data.size()) + data;
}

TEST_F(VoiceAssets, RecordingsAreMeasured) {
  auto second = analyse_voice_audio(sox_tone("-r 8000 -c 1 -b 16", 1.0), "wav");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->duration_ms, 1000u);
  ASSERT_EQ(second->peaks.size(), 256u);
  // Full scale is about 65536, so half volume gives 32768. Each of the 256 windows spans about 31
  // of the 8000 frames, more than one 18-frame period of the 440 Hz tone, so each one contains a
  // crest. The tolerance allows for samples that fall just beside it.
  EXPECT_NEAR(second->peaks[100], 32768, 400);  // a sine at half volume
  // The highest rate and channel count still accepted: 0.05 s at 192 kHz is 9600 frames of 8
  // channels.
  auto flac = analyse_voice_audio(sox_tone("-r 192000 -c 8 -b 16", 0.05, "flac"), "flac");
  ASSERT_TRUE(flac) << flac.error();
  EXPECT_EQ(flac->duration_ms, 50u);
  EXPECT_EQ(std::count(flac->peaks.begin(), flac->peaks.end(), flac->peaks[0]), 256);  // one window
  // Three frames at 8 kHz last 0.375 ms, yet the length is given as 1 ms and not as 0.
  auto short_one = analyse_voice_audio(sox_tone("-r 8000 -c 1 -b 16", 0.000125 * 3), "wav");
  ASSERT_TRUE(short_one) << short_one.error();
  EXPECT_EQ(short_one->duration_ms, 1u);
}

TEST_F(VoiceAssets, RefusalsInTheirOrder) {
  const std::string formats = "Use audio with 1\u20138 channels at 8\u2013192 kHz.";
  const std::string wav = sox_tone("-r 8000 -c 1 -b 16", 0.1);
  EXPECT_EQ(error_of("", "wav"), "Choose audio smaller than 64 MB.");
  // One byte more than 64 x 1024 x 1024. An empty file gets the same sentence.
  EXPECT_EQ(error_of(std::string(67'108'865, 'x'), "wav"), "Choose audio smaller than 64 MB.");
  // The bytes are a valid WAV, so it is the disagreement between content and extension that is
  // refused. "ogg" is not an accepted extension at all.
  EXPECT_EQ(error_of(wav, "mp3"), "Choose a WAV, MP3, M4A or FLAC audio file with a matching extension.");
  EXPECT_EQ(error_of(wav, "ogg"), "Choose a WAV, MP3, M4A or FLAC audio file with a matching extension.");
  // These three lie just outside the limits: 7999 below 8000 Hz, 9 above 8 channels and 192001
  // above 192000 Hz.
  EXPECT_EQ(error_of(sox_tone("-r 7999 -c 1 -b 16", 0.1), "wav"), formats);
  EXPECT_EQ(error_of(sox_tone("-r 8000 -c 9 -b 16", 0.1), "wav"), formats);
  EXPECT_EQ(error_of(sox_tone("-r 192001 -c 1 -b 16", 0.1), "wav"), formats);
  // The frames of two MP3s one after the other, the second at another rate.
  std::string joined;
  // The info frame and the leading ID3 tag are switched off, so the joined parts contain nothing
  // but audio frames and read as one stream whose rate changes.
  for (const char* rate : {"44100", "48000"}) {
    const fs::path part = root() / (std::string("part-") + rate + ".mp3");
    const std::string command = std::string(SORVEL_FFMPEG) +
                                " -nostdin -loglevel error -y -f lavfi -i sine=duration=0.3:sample_rate=" + rate +
                                " -c:a libmp3lame -write_xing 0 -id3v2_version 0 '" + part.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    joined += read_text(part);
  }
  EXPECT_EQ(error_of(joined, "mp3"), "This recording changes audio format partway through.");
  // The first sample is fine; a single NaN is enough to refuse the recording.
  EXPECT_EQ(error_of(float_wav({0.1f, std::numeric_limits<float>::quiet_NaN()}), "wav"),
            "This recording contains invalid audio samples.");
  EXPECT_EQ(error_of(float_wav({}), "wav"), "This recording contains no audio.");
  // Keeps the 12-byte RIFF/WAVE opening, so the data is still recognised as WAV, but what follows
  // is no valid chunk. Only the sentence's beginning is compared, because the rest depends on the
  // cause.
  EXPECT_EQ(error_of(wav.substr(0, 12) + std::string(40, '\xee'), "wav")
                .rfind("Cannot read this voice recording: ", 0),
            0u);
  // Exactly one hour passes; one frame more is refused.
  const std::string hour = sox_tone("-r 8000 -c 1 -b 8", 3600);
  auto whole = analyse_voice_audio(hour, "wav");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->duration_ms, 3'600'000u);
  EXPECT_EQ(error_of(sox_tone("-r 8000 -c 1 -b 8", 3600.000125), "wav"),
            "Voice memos can be up to one hour long.");
}

// Made by ffmpeg: an MP3 whose ID3 tag holds a cover picture, which is artwork of the recording,
// and an M4A film, whose picture stream is a video track.
TEST_F(VoiceAssets, ACoverPictureIsNoVideoTrack) {
  const fs::path picture = root() / "cover.png", plain = root() / "plain.mp3";
  const fs::path covered = root() / "covered.mp3", film = root() / "film.m4a";
  const std::string ffmpeg = std::string(SORVEL_FFMPEG) + " -nostdin -loglevel error -y ";
  // The order matters: the third command reads the picture and the MP3 made by the first two.
  for (const std::string& args :
       {"-f lavfi -i color=red:s=16x16 -frames:v 1 '" + picture.string() + "'",
        "-f lavfi -i sine=duration=0.5 -c:a libmp3lame '" + plain.string() + "'",
        "-i '" + plain.string() + "' -i '" + picture.string() +
            "' -map 0:a -map 1:v -c copy -id3v2_version 3 -disposition:v attached_pic '" + covered.string() +
            "'",
        "-f lavfi -i sine=duration=0.5 -f lavfi -i color=red:s=16x16:d=0.5 -c:a aac -c:v mpeg4 -shortest '" +
            film.string() + "'"})
    ASSERT_EQ(std::system((ffmpeg + args).c_str()), 0) << args;
  auto analysed = analyse_voice_audio(read_text(covered), "mp3");
  ASSERT_TRUE(analysed) << analysed.error();
  // The audio was copied into the covered file without encoding it again, so any difference in the
  // peaks would come from the picture.
  EXPECT_EQ(analysed->peaks, analyse_voice_audio(read_text(plain), "mp3")->peaks);
  EXPECT_EQ(error_of(read_text(film), "m4a"), "Choose audio without a video track.");
}

TEST_F(VoiceAssets, StoredReadBackAndExported) {
  make_world();
  const std::string wav = sox_tone("-r 16000 -c 2 -b 16", 0.5);
  const std::string base64 = exporting::base64_encode(wav);
  // The first four attempts each break one rule: a World id that is not in the file, a name
  // without an extension, a name containing a path, and Base64 that does not decode.
  EXPECT_EQ(store_voice_asset(world(), "other", "a.wav", base64, exporting::base64_decode).error(),
            "The open World changed. Reopen the entry before attaching audio.");
  EXPECT_EQ(store_voice_asset(world(), "w1", "noextension", base64, exporting::base64_decode).error(),
            "Choose WAV, MP3, M4A or FLAC audio.");
  EXPECT_EQ(store_voice_asset(world(), "w1", "a/b.wav", base64, exporting::base64_decode).error(),
            "Choose a named audio file smaller than 64 MB.");
  EXPECT_EQ(store_voice_asset(world(), "w1", "a.wav", "AAA", exporting::base64_decode).error(),
            "The recording could not be read.");
  EXPECT_EQ(stored_files(), 0u);
  // The recording is written under its own new name: no temporary file ever stands beside it.
  static fs::path watched;
  // Static because the hook is a lambda without captures, which can still reach variables of
  // static storage.
  static bool temporary_seen;
  watched = root() / "Marches/world";
  temporary_seen = false;
  set_storage_step_hook([](const char*) {
    std::error_code error;
    // The error overload matters: the folder does not exist during the early steps, and the loop
    // then simply finds nothing instead of throwing.
    for (const auto& item : fs::directory_iterator(watched, error))
      temporary_seen = temporary_seen || item.path().filename().string().starts_with(".");
  });
  auto stored = store_voice_asset(world(), "w1", "Interview.WAV", base64, exporting::base64_decode);
  // Taken out before the next ASSERT, so that a failure there cannot leave the hook active for
  // later tests.
  set_storage_step_hook(nullptr);
  EXPECT_FALSE(temporary_seen);
  ASSERT_TRUE(stored) << stored.error();
  // The given name serves only for its extension, which is stored in lower case. The asset gets a
  // name of its own.
  EXPECT_EQ(voice_asset_extension(stored->asset), "wav");
  EXPECT_EQ(stored->analysis.duration_ms, 500u);
  EXPECT_EQ(read_text(root() / "Marches/world" / stored->asset), wav);

  auto loaded = load_voice_asset(world(), stored->asset);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->bytes, wav);
  EXPECT_EQ(loaded->analysis.peaks, stored->analysis.peaks);
  // The target's extension is compared without regard to case, so "WAV" fits a stored "wav", while
  // "mp3" is refused below.
  EXPECT_TRUE(export_voice_asset(world(), stored->asset, root() / "Out.WAV"));
  EXPECT_EQ(read_text(root() / "Out.WAV"), wav);
  EXPECT_EQ(export_voice_asset(world(), stored->asset, root() / "out.mp3").error(),
            "Save the original as a wav file.");
  // Like every export, the copy goes in a book's exports folder, never among the book's own files.
  fs::create_directories(root() / "Novel.bookproj/exports");
  EXPECT_FALSE(export_voice_asset(world(), stored->asset, root() / "Novel.bookproj/memo.wav"));
  EXPECT_FALSE(fs::exists(root() / "Novel.bookproj/memo.wav"));
  EXPECT_TRUE(export_voice_asset(world(), stored->asset, root() / "Novel.bookproj/exports/memo.wav"));
  EXPECT_EQ(read_text(root() / "Novel.bookproj/exports/memo.wav"), wav);
  EXPECT_EQ(load_voice_asset(world(), "voice-../x.wav").error(), "Invalid voice recording reference.");
  // A link in the assets folder is never read through.
  const std::string linked = "voice-0b6f7a1e-8c4d-4e2a-9f3b-1c2d3e4f5a6b.wav";
  // The name is well formed and the link leads to a valid recording, so the refusal can only be
  // due to the link.
  fs::create_symlink(root() / "Out.WAV", root() / "Marches/world" / linked);
  EXPECT_EQ(load_voice_asset(world(), linked).error(), "This recording is not a readable local asset.");
  // A damaged stored recording is never exported.
  const std::string damaged = "voice-1b6f7a1e-8c4d-4e2a-9f3b-1c2d3e4f5a6b.wav";
  // Has the look of a WAV opening but holds no audio. The export must analyse the stored file
  // before creating the target, which is why d.wav may not exist afterwards.
  write_text(root() / "Marches/world" / damaged, "RIFF....WAVE");
  EXPECT_FALSE(export_voice_asset(world(), damaged, root() / "d.wav"));
  EXPECT_FALSE(fs::exists(root() / "d.wav"));
}

TEST(VoiceAssetNames, OnlyTheCanonicalForm) {
  EXPECT_EQ(voice_asset_extension("voice-0b6f7a1e-8c4d-4e2a-9f3b-1c2d3e4f5a6b.flac"), "flac");
  // Each name breaks one rule: capital hex digits, a capital extension, an unsupported extension,
  // missing hyphens and another prefix.
  for (const char* bad :
       {"voice-0B6F7A1E-8C4D-4E2A-9F3B-1C2D3E4F5A6B.wav", "voice-0b6f7a1e-8c4d-4e2a-9f3b-1c2d3e4f5a6b.WAV",
        "voice-0b6f7a1e-8c4d-4e2a-9f3b-1c2d3e4f5a6b.ogg", "voice-0b6f7a1e8c4d4e2a9f3b1c2d3e4f5a6b.wav",
        "model-0b6f7a1e-8c4d-4e2a-9f3b-1c2d3e4f5a6b.wav"})
    EXPECT_EQ(voice_asset_extension(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace sorvel::persistence::testing
