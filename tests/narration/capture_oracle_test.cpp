// Recordings from the stand-in microphone judged by outside tools: a take paused and resumed
// keeps every sample of the source in order (Python reads both files).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "src/platform/app_folders.hpp"
#include "tests/narration/capture_fixture.hpp"
#include "tests/narration/narration_fixture.hpp"

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using capture_testing::eventually;
using capture_testing::exact_float_signal;
using capture_testing::use_microphone;
using capture_testing::write_source;

// Runs a shell command and returns what it printed, with stderr merged in, so a missing tool or a
// Python traceback shows up in the failed comparison. `status`, when given, gets the exit code, or
// -1 if the command did not exit normally.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int code = ::pclose(pipe);
  if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  return out;
}

// Python's verdict on a 16-bit mono recording against the 32-bit float source it was made from:
// "equal" when the samples are the source's, "prefix N" when they are its first N, else why not.
std::string python_verdict(const fs::path& recorded, const fs::path& source) {
  // The script walks the source's chunks until it meets "data", stepping over the padding byte
  // after a chunk of odd size. Rounding x * 32767 gives back the whole number k behind a sample
  // stored as k / 32767, so the comparison is exact and needs no tolerance.
  const std::string script = R"PY(
import struct, sys, wave
def float_samples(path):
    b = open(path, 'rb').read()
    at = 12
    while at + 8 <= len(b):
        tag, size = b[at:at+4], struct.unpack('<I', b[at+4:at+8])[0]
        if tag == b'data':
            return [round(x * 32767) for x in struct.unpack('<%df' % (size // 4), b[at+8:at+8+size])]
        at += 8 + size + (size & 1)
with wave.open(sys.argv[1]) as w:
    assert w.getnchannels() == 1 and w.getsampwidth() == 2, 'not 16-bit mono'
    got = list(struct.unpack('<%dh' % w.getnframes(), w.readframes(w.getnframes())))
want = float_samples(sys.argv[2])
if got == want: print('equal')
elif got and got == want[:len(got)]: print('prefix', len(got))
else: print('differ', len(got), len(want))
)PY";
  const fs::path file = recorded.parent_path() / "judge.py";
  persistence::testing::write_text(file, script);
  std::string out =
      run("python3 '" + file.string() + "' '" + recorded.string() + "' '" + source.string() + "'");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class CaptureOracleTest : public NarrationAppTest {
 protected:
  // The variables belong to the whole process, so they are cleared here before a later test can
  // pick up this one's microphone.
  void TearDown() override {
    ::unsetenv("SORVEL_TEST_MICROPHONE");
    ::unsetenv("SORVEL_TEST_MICROPHONE_MODE");
    NarrationAppTest::TearDown();
  }
  // Length of the running take as the app reports it. A failed call or a "null" state counts as 0,
  // so a waiting loop just polls again.
  double seconds() {
    auto state = call("narration_record_state", "{}");
    return state && *state != "null" ? (*json::parse(*state))["seconds"].as_double() : 0;
  }
};

TEST_F(CaptureOracleTest, ATakePausedAndResumedHoldsEverySampleOfTheSourceInOrder) {
  const fs::path source = root() / "source.wav";
  // 32,000 samples at 16,000 Hz last exactly 2.0 s, so the later wait for seconds() == 2.0 ends
  // when the entire source is in the take. Finishing sooner would give "prefix N" instead of
  // "equal".
  write_source(source, exact_float_signal(32000), 16000, 1, 32, true);
  use_microphone(source, "pace=2");
  ASSERT_TRUE(call("narration_record_start", "{}"));
  ASSERT_TRUE(eventually([&] { return seconds() >= 0.5; }));
  ASSERT_TRUE(call("narration_record_pause", "{}"));
  ASSERT_TRUE(call("narration_record_resume", "{}"));
  ASSERT_TRUE(eventually([&] { return seconds() >= 1.2; }));
  ASSERT_TRUE(call("narration_record_pause", "{}"));
  ASSERT_TRUE(call("narration_record_resume", "{}"));
  ASSERT_TRUE(eventually([&] { return seconds() == 2.0; }));
  // The script index counts from 0, so index 1 is the chapter saved as chapter-02.
  ASSERT_TRUE(call("narration_record_finish", with_book(R"("scriptIndex":1)")));
  const fs::path take = book / "narration" / "chapter-02-two.wav";
  EXPECT_EQ(python_verdict(take, source), "equal");
  std::string described;
  for (const char* what : {"-r", "-c", "-b", "-s"})
    described += run(std::string("soxi ") + what + " '" + take.string() + "'");
  // One soxi answer per line: sample rate, channels, bits per sample, number of samples.
  EXPECT_EQ(described, "16000\n1\n16\n32000\n");
}

}  // namespace
}  // namespace sorvel::narration_testing
