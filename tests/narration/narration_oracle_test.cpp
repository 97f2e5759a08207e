// Takes made by sox and espeak-ng at known levels (speech, silence, clipping, a noise bed),
// measured by Sorvel and by sox side by side; masters written by the narration commands and read
// back by ffprobe, ffmpeg and sox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "src/audio/narration/audio_decoding.hpp"
#include "src/audio/narration/audio_measurement.hpp"
#include "tests/narration/narration_fixture.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using test_support::run;

std::string q(const fs::path& path) { return "'" + path.string() + "'"; }

// One figure of `sox FILE -n [effects] stats`; "-inf" reads as the -120 dB floor.
double sox_stat(const fs::path& file, const std::string& label, const std::string& effects = "") {
  const std::string out = run("(sox " + q(file) + " -n " + effects + " stats 2>&1)");
  const auto at = out.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "sox gave no " << label << ":\n" << out;
    return 0;
  }
  std::istringstream line(out.substr(at + label.size()));
  std::string value;
  line >> value;
  return value == "-inf" ? -120.0 : std::stod(value);
}

double sox_seconds(const fs::path& file) { return std::stod(run("soxi -D " + q(file))); }

model::AudioMeasurement measured(const fs::path& file) {
  auto decoded = audio::decode_audio_file(file);
  EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error());
  return decoded ? audio::measure_audio(*decoded) : model::AudioMeasurement{};
}

class NarrationOracleTest : public NarrationAppTest {
 protected:
  void SetUp() override {
    NarrationAppTest::SetUp();
    // Spoken words with the synthesiser's own leading and trailing silence cut away by sox, so
    // the silence around them is only what the test pads.
    ASSERT_EQ(
        std::system(("espeak-ng -w " + q(root() / "raw.wav") +
                     " 'Peter packed the black box back into the truck. The mill stood by the river, and the "
                     "water turned its wheel from dawn until dark. Nobody in the village remembered who had "
                     "built it, or why the door faced the forest. Kate kept the key.'")
                        .c_str()),
        0);
    ASSERT_EQ(std::system(("sox " + q(root() / "raw.wav") + " -r 44100 -b 16 " + q(words()) +
                           " silence 1 1 0.01% reverse silence 1 1 0.01% reverse")
                              .c_str()),
              0);
  }
  fs::path words() const { return root() / "words.wav"; }
  // sox INPUTS NAME EFFECTS in the test's folder, without dither, so padded silence stays digital.
  fs::path sox(const std::string& name, const std::string& inputs, const std::string& effects = "") {
    const fs::path out = root() / name;
    EXPECT_EQ(std::system(("sox -D " + inputs + " " + q(out) + " " + effects + " 2>/dev/null").c_str()), 0)
        << inputs;
    return out;
  }
};

TEST_F(NarrationOracleTest, LevelsAndSilencesAgreeWithSox) {
  struct Take {
    fs::path file;
    double head, tail;  // padded silence, seconds; negative when not judged
    double noise_from;  // start of a stretch of noise alone, or negative
  };
  const fs::path noise = sox("noise.wav", "-n -r 44100 -b 16 -c 1", "synth 30 whitenoise vol 0.003");
  const fs::path padded = sox("speech.wav", q(words()), "pad 0.4 1.3");
  const std::string length = std::to_string(sox_seconds(padded));
  const Take takes[] = {
      {padded, 0.4, 1.3, -1},
      {sox("quiet.wav", q(words()), "gain -n -30 pad 0.75 1.5"), 0.75, 1.5, -1},
      {sox("silence.wav", "-n -r 44100 -b 16 -c 1", "trim 0 2"), -1, -1, -1},
      {sox("clipped.wav", q(words()), "gain 12 pad 0.2 0.2"), -1, -1, -1},
      {sox("noisy.wav", "-m " + q(padded) + " " + q(noise), "trim 0 " + length), -1, -1,
       sox_seconds(padded) - 1.25},
  };
  for (const auto& take : takes) {
    SCOPED_TRACE(take.file.filename().string());
    const auto m = measured(take.file);
    EXPECT_NEAR(m.peak_db, sox_stat(take.file, "Pk lev dB"), 0.1);
    EXPECT_NEAR(m.rms_db, sox_stat(take.file, "RMS lev dB"), 0.1);
    EXPECT_NEAR(m.duration_secs, sox_seconds(take.file), 1e-4);
    EXPECT_EQ(m.sample_rate_hz, 44'100u);
    if (take.head >= 0) {
      EXPECT_NEAR(m.head_silence_secs, take.head, 0.010);
      EXPECT_NEAR(m.tail_silence_secs, take.tail, 0.010);
      EXPECT_EQ(m.noise_floor_db, -120.0f);
      EXPECT_EQ(sox_stat(take.file, "RMS Tr dB"), -120.0);
    }
    if (take.noise_from >= 0) {
      EXPECT_NEAR(m.noise_floor_db,
                  sox_stat(take.file, "RMS lev dB", "trim " + std::to_string(take.noise_from)), 0.1);
    }
  }
  // Clipped samples as Python's wave module counts them: a magnitude of 32767 or more.
  const std::string counted =
      run("python3 -c \"import wave,array,sys; w=wave.open(sys.argv[1]); a=array.array('h', "
          "w.readframes(w.getnframes())); "
          "print(sum(1 for v in a if abs(v) >= 32767))\" " +
          q(root() / "clipped.wav"));
  const auto clipped = measured(root() / "clipped.wav").clipped_samples;
  EXPECT_GT(clipped, 0u);
  EXPECT_EQ(std::to_string(clipped) + "\n", counted);
}

TEST_F(NarrationOracleTest, AFailingTakePassesOnceMasteredAsSoxAndFfprobeRead_It) {
  // Quiet speech with one pause, on a faint noise bed, at 48 kHz in stereo, with almost no room tone.
  const fs::path bed = sox("bed.wav", "-n -r 48000 -b 16 -c 2", "synth 30 whitenoise vol 0.0001");
  const fs::path voice =
      sox("voice.wav", q(words()), "rate 48000 channels 2 gain -n -14 pad 0.8@5 pad 0.05 0.1");
  const fs::path take =
      sox("failing.wav", "-m " + q(voice) + " " + q(bed), "trim 0 " + std::to_string(sox_seconds(voice)));
  auto record = import_take(0, take);
  const std::string args = with_book(R"("takeId":)" + quoted(record["takes"][0]["id"].as_string()));
  std::vector<std::string> failed;
  const auto before = ok("narration_check", args);
  for (const auto& row : before["checks"].as_array())
    if (!row["passed"].as_bool()) failed.push_back(row["rule"].as_string());
  EXPECT_EQ(failed, (std::vector<std::string>{"rms", "sample_rate", "head_room_tone", "tail_room_tone"}));

  const fs::path mp3(ok("narration_master", args)["takes"][0]["masteredPath"].as_string());
  const auto after = ok("narration_check", args);
  for (const auto& row : after["checks"].as_array())
    EXPECT_TRUE(row["passed"].as_bool()) << json::write_compact(row);

  EXPECT_EQ(run("ffprobe -v error -select_streams a:0 -show_entries "
                "stream=codec_name,sample_rate,channels,bit_rate "
                "-of default=nw=1 " +
                q(mp3)),
            "codec_name=mp3\nsample_rate=44100\nchannels=1\nbit_rate=192000\n");
  // Constant bit rate: every frame of 1152 samples at 192 kbit/s holds 626 or 627 bytes.
  std::istringstream sizes(
      run("ffprobe -v error -select_streams a:0 -show_entries packet=size -of csv=p=0 " + q(mp3)));
  int frames = 0;
  for (std::string size; std::getline(sizes, size); ++frames)
    EXPECT_TRUE(size == "626" || size == "627") << size;
  EXPECT_GT(frames, 100);
  EXPECT_EQ(run("(ffmpeg -v error -i " + q(mp3) + " -f null - 2>&1)"), "");

  // sox judges the decoded master: level, peak and the room tone at both ends.
  const fs::path decoded = root() / "decoded.wav";
  ASSERT_EQ(std::system(("ffmpeg -v error -i " + q(mp3) + " " + q(decoded)).c_str()), 0);
  const double rms = sox_stat(decoded, "RMS lev dB");
  EXPECT_GE(rms, -23.0);
  EXPECT_LE(rms, -18.0);
  EXPECT_LE(sox_stat(decoded, "Pk lev dB"), -3.0);
  const double length = sox_seconds(decoded);
  const double without_head = sox_seconds(sox("no-head.wav", q(decoded), "silence 1 0.005 -45d"));
  const double without_tail =
      sox_seconds(sox("no-tail.wav", q(decoded), "reverse silence 1 0.005 -45d reverse"));
  EXPECT_GE(length - without_head, 0.5);
  EXPECT_GE(length - without_tail, 1.0);
  const fs::path wav = mp3.parent_path() / "chapter-01-one.wav";
  EXPECT_EQ(run("soxi -r " + q(wav)), "44100\n");
  EXPECT_EQ(run("soxi -b " + q(wav)), "16\n");
  EXPECT_LE(sox_stat(wav, "Pk lev dB"), -3.0);
}

}  // namespace
}  // namespace sorvel::narration_testing
