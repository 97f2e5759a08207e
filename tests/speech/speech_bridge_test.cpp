// The bridge run on the stand-in library: the result codes, the times in milliseconds, what the
// bridge hands the library, and that every context is freed whichever way the call ends.
#include "speech_bridge/speech_bridge.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/speech/speech_fixture.hpp"

namespace sorvel::speech_testing {
namespace {

// One call's script and record: its address goes through the bridge as the user pointer, so the
// three callbacks below read their orders from it and write down what they were given.
struct BridgeRun {
  int aborts_before_stop = -1;  // the abort function answers true from this call on; -1: never
  int refuse_at = -1;           // the segment function refuses this segment
  int abort_calls = 0;
  std::vector<int> progress;
  std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> segments;
};

// With -1 the count is not even advanced. Otherwise the count is compared before it goes up, so 0
// stops at the first call, and 6 answers false six times and true on the seventh.
bool abort_fn(void* user) {
  auto* run = static_cast<BridgeRun*>(user);
  return run->aborts_before_stop >= 0 && run->abort_calls++ >= run->aborts_before_stop;
}
void progress_fn(std::int32_t percent, void* user) {
  static_cast<BridgeRun*>(user)->progress.push_back(percent);
}
bool segment_fn(std::int64_t start, std::int64_t end, const char* text, void* user) {
  auto* run = static_cast<BridgeRun*>(user);
  // Checked before the segment is stored, so refuse_at counts from zero: with 2, two segments are
  // kept and the third is turned down.
  if (static_cast<int>(run->segments.size()) == run->refuse_at) return false;
  run->segments.emplace_back(start, end, text);
  return true;
}

// RTLD_NOLOAD finds the library only if the process already has it loaded, so the report comes
// from the copy the bridge used and asking for it never loads one.
std::string report() {
  void* handle = ::dlopen((speech_folder() / "libwhisper.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return "not loaded";
  auto fn = reinterpret_cast<const char* (*)()>(::dlsym(handle, "stand_in_report"));
  return fn ? fn() : "no report";
}

std::int32_t transcribe(const std::string& model, BridgeRun& run, std::int32_t threads = 4) {
  const std::vector<float> samples(16'000, 0.25f);
  return speech_bridge::speech_bridge_transcribe(
      reinterpret_cast<const std::uint8_t*>(model.data()), model.size(), samples.data(),
      static_cast<std::int32_t>(samples.size()), "en", "Ada, Brann", false, threads, abort_fn, progress_fn,
      segment_fn, &run);
}

struct SpeechBridge : ::testing::Test {
  SpeechBridge() { install_stand_in_library(); }
};

TEST_F(SpeechBridge, SegmentsArriveInOrderInMilliseconds) {
  BridgeRun run;
  EXPECT_EQ(transcribe(test_model("segment 123 456 Ada rides north.\nsegment 456 500 {samples}\n"), run, 3),
            0);
  ASSERT_EQ(run.segments.size(), 2u);
  // The script's times are in hundredths of a second, so 123 must arrive as 1230.
  EXPECT_EQ(run.segments[0], std::make_tuple(1230, 4560, std::string("Ada rides north.")));
  EXPECT_EQ(std::get<2>(run.segments[1]), "16000");
  EXPECT_EQ(run.progress, (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(
      report(),
      "gpu=0 strategy=1 beam=5 threads=3 language=en prompt=Ada, Brann translate=0 no_context=1 print=0 "
      "samples=16000 live=0 silenced=1");
}

TEST_F(SpeechBridge, EachWayOutHasItsCodeAndFreesTheContext) {
  struct Case {
    const char* name;
    std::string model;
    int abort_from;
    int refuse_at;
    std::int32_t code;
    std::size_t delivered;
  };
  std::string thousand_and_one = test_model("segments 1001\n");
  // Code 0 is a finished run, 1 a stop, 2 a failed run, 3 too many segments or a refused one, 4 a
  // model that does not load. A stop outranks a failed load: "GGUF" gives 1, not 4, once the
  // second abort call answers true. 1001 segments deliver none, so the limit is checked before the
  // first is handed over.
  const Case cases[] = {
      {"stop asked at the call", test_model("segment 0 10 a\n"), 0, -1, 1, 0},
      {"not a model", "GGUF not whisper", -1, -1, 4, 0},
      {"stop asked while a bad model loads", "GGUF", 1, -1, 1, 0},
      {"run fails", test_model("fail\n"), -1, -1, 2, 0},
      {"library throws", test_model("throw\n"), -1, -1, 2, 0},
      {"1001 segments", thousand_and_one, -1, -1, 3, 0},
      {"exactly 1000 segments", test_model("segments 1000\n"), -1, -1, 0, 1000},
      {"refused halfway", test_model("segments 4\n"), -1, 2, 3, 2},
      {"no segments", test_model(""), -1, -1, 0, 0},
      {"stopped inside the run", test_model("wait\n"), 6, -1, 1, 0},
  };
  for (const Case& c : cases) {
    // Fresh for each case, since the abort count and the stored segments would otherwise carry
    // over.
    BridgeRun run;
    run.aborts_before_stop = c.abort_from;
    run.refuse_at = c.refuse_at;
    EXPECT_EQ(transcribe(c.model, run), c.code) << c.name;
    EXPECT_EQ(run.segments.size(), c.delivered) << c.name;
    // The texts "not loaded" and "no report" lack "live=0" too, so a missing library fails here
    // instead of passing unnoticed.
    EXPECT_NE(report().find("live=0"), std::string::npos) << c.name << ": " << report();
  }
}

}  // namespace
}  // namespace sorvel::speech_testing
