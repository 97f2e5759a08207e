// The WAV master: sample conversion, the header sox reads back, the link guard, and a failed
// write that leaves the old master whole.
#include "src/persistence/audio/wav_master.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

std::int16_t sample_at(const std::string& wav, std::size_t i) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                   static_cast<unsigned char>(wav[45 + 2 * i]) << 8);
}

std::string sox_info(const fs::path& file) {
  const std::string command = std::string(SORVEL_SOX) + " --i '" + file.string() + "' 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) ::pclose(pipe);
  return out;
}

class WavMasterFiles : public TempFolderTest {};

// Through the writer itself: what it stores for each sample, and the header of an empty master.
TEST_F(WavMasterFiles, SamplesAreScaledRoundedAndClamped) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> in = {1.0f,  -1.0f, 0.5f,          -0.5f,    2.0f,     inf,
                                 -3.0f, -inf,  std::nanf(""), 0.00001f, -0.00001f};
  const std::vector<std::int16_t> out = {32767, -32767, 16384, -16384, 32767, 32767, -32767, -32767, 0, 0, 0};
  ASSERT_TRUE(write_wav_master(root() / "samples.wav", in, 1));
  const std::string wav = read_text(root() / "samples.wav");
  ASSERT_EQ(wav.size(), 44 + 2 * in.size());
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(sample_at(wav, i), out[i]) << i;
  ASSERT_TRUE(write_wav_master(root() / "empty.wav", {}, 2));
  const std::string empty = read_text(root() / "empty.wav");
  EXPECT_EQ(empty.size(), 44u);
  EXPECT_EQ(empty.substr(0, 8), std::string("RIFF\x24\0\0\0", 8));
  EXPECT_EQ(empty.substr(40, 4), std::string("\0\0\0\0", 4));
}

TEST_F(WavMasterFiles, SoxReadsTheMastersBack) {
  const std::vector<float> stereo(88'200, 0.25f), mono(44'100, -0.25f);
  const fs::path two = root() / "two.wav", one = root() / "one.wav";
  ASSERT_TRUE(write_wav_master(two.string(), stereo, 2));
  ASSERT_TRUE(write_wav_master(one.string(), mono, 1));
  EXPECT_EQ(fs::file_size(two), 176'444u);
  EXPECT_EQ(fs::file_size(one), 88'244u);
  const std::string info = sox_info(two);
  EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
  EXPECT_NE(info.find("Sample Rate    : 44100"), std::string::npos) << info;
  EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
  EXPECT_NE(info.find("00:00:01.00 = 44100 samples"), std::string::npos) << info;
  EXPECT_NE(sox_info(one).find("Channels       : 1"), std::string::npos);
  // Writing again replaces the master whole.
  ASSERT_TRUE(write_wav_master(two.string(), mono, 1));
  EXPECT_EQ(fs::file_size(two), 88'244u);
}

TEST_F(WavMasterFiles, LinksAndFoldersAreRefusedAndTheOldMasterStays) {
  const fs::path target = root() / "elsewhere.wav", link = root() / "link.wav",
                 dangling = root() / "gone.wav";
  write_text(target, "old master");
  fs::create_symlink(target, link);
  fs::create_symlink(root() / "missing.wav", dangling);
  const std::string refusal = " is a symbolic link; refusing to write a master through it";
  EXPECT_EQ(ensure_master_not_symlink(link.string()).error(), link.string() + refusal);
  EXPECT_EQ(ensure_master_not_symlink(dangling.string()).error(), dangling.string() + refusal);
  EXPECT_TRUE(ensure_master_not_symlink((root() / "new.wav").string()));
  EXPECT_TRUE(ensure_master_not_symlink(root().string()));
  EXPECT_EQ(write_wav_master(link.string(), {}, 1).error(),
            "could not open " + link.string() + ": " + link.string() + refusal);
  EXPECT_EQ(read_text(target), "old master");
  EXPECT_EQ(
      write_wav_master(root().string(), {}, 1).error().rfind("could not open " + root().string() + ": ", 0),
      0u);
}

// A file size limit stops the write in its header, its samples or its flush: the failure says which, and
// the old master stays whole. Each write runs in a forked child, which alone takes the limit.
TEST_F(WavMasterFiles, AWriteCutShortSaysWhereItStoppedAndKeepsTheOldMaster) {
  const fs::path master = root() / "m.wav";
  write_text(master, "old master");
  const std::vector<float> second(44'100, 0.1f);
  GTEST_FLAG_SET(death_test_style, "fast");
  // The last: every full buffer of samples fits, what is left for the flush does not.
  const std::vector<std::pair<rlim_t, std::string>> cases = {
      {20, "open"}, {20'000, "write"}, {44 + 10 * 8'192, "finish"}};
  // In the child: the write under the limit, and whether it failed at the step expected.
  const auto write_under = [&](rlim_t limit, const std::string& step) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) std::_Exit(3);
    const auto written = write_wav_master(master, second, 1);
    const std::string start = "could not " + step + " " + master.string() + ": ";
    std::_Exit(!written && written.error().rfind(start, 0) == 0 ? 0 : 1);
  };
  for (const auto& [limit, step] : cases) {
    SCOPED_TRACE(step);
    EXPECT_EXIT(write_under(limit, step), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text(master), "old master");
  }
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"home", "m.wav"}));
}

}  // namespace
}  // namespace sorvel::persistence::testing
