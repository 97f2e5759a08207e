// A voice note transcribed through the commands of a started application: the stand-in library
// in the speech pack's folder, a scripted test model, a World with one entry and its note.
#include <gtest/gtest.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "json/text.hpp"
#include "src/audio/speech/speech_job_slot.hpp"
#include "src/audio/speech/speech_model_file.hpp"
#include "src/audio/speech/transcription_job.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/speech/speech_fixture.hpp"

namespace sorvel::speech_testing {
namespace {

using namespace std::chrono_literals;

struct Transcription : app::testing::ShellTest {
  Transcription() {
    audio::clear_speech_job_slot();
    set_ai_enabled(true);
    install_stand_in_library();
  }
  ~Transcription() override { audio::set_speech_clock({}); }

  std::string start(const std::string& language = "en", const std::string& entry = "e1") {
    const std::string args = R"({"worldFile":")" + world.string() +
                             R"(","expectedWorldId":"w1","entryId":")" + entry + R"(","asset":")" +
                             kVoiceAsset + R"(","language":")" + language + R"(","vocabulary":"Ada, Brann"})";
    auto answer = call("world_voice_transcribe", args);
    if (!answer.ok()) return "error: " + answer.error();
    return json::parse(answer.value())->as_string();
  }
  // Polls as the front end does until the job has ended.
  json::Value wait_for_end(const std::string& id) {
    for (;;) {
      auto state = json::parse(call("world_speech_job_state", R"({"id":")" + id + R"("})").value());
      if ((*state)["phase"].as_string() != "running") return *state;
      std::this_thread::yield();
    }
  }
  app::Answer result(const std::string& id) {
    return call("world_speech_job_result", R"({"id":")" + id + R"("})");
  }

  fs::path world = make_world(wav(tone(1.5, 48'000), 48'000));
};

TEST_F(Transcription, ANoteIsTranscribedReviewedOnceAndNothingIsWritten) {
  install_model(test_model("segment 0 50 Ada rides north at {samples}.\nsegment 50 60 [BLANK_AUDIO]\n"));
  const std::string world_before = read_whole(world);
  const std::string id = start();
  ASSERT_EQ(id.size(), 36u) << id;
  auto end = wait_for_end(id);
  EXPECT_EQ(end["phase"].as_string(), "ready") << json::write_compact(end);
  EXPECT_EQ(end["progress"].as_uint(), 100u);
  auto transcript = result(id);
  ASSERT_TRUE(transcript.ok()) << transcript.error();
  auto value = *json::parse(transcript.value());
  // 1.5 s at 48 kHz arrive as 24,000 samples at 16 kHz.
  EXPECT_EQ(value["segments"][0]["text"].as_string(), "Ada rides north at 24000.");
  EXPECT_EQ(value["segments"][0]["endMs"].as_uint(), 500u);
  EXPECT_EQ(value["segments"].as_array().size(), 1u);
  EXPECT_EQ(value["omittedBlankMarkers"].as_uint(), 1u);
  EXPECT_EQ(value["clippedFinalTimestamp"].as_bool(), false);
  EXPECT_EQ(result(id).error(), "There is no completed transcript to review.");
  EXPECT_EQ((*json::parse(call("world_speech_job_state", R"({"id":")" + id + R"("})").value()))["phase"]
                .as_string(),
            "ready");
  EXPECT_EQ(read_whole(world), world_before);
}

TEST_F(Transcription, RefusalsBeforeAndInsideTheJob) {
  install_model(test_model("segment 0 50 Ada.\n"));
  EXPECT_EQ(start("en", "gone"), "error: The World entry changed. Reopen it before recording.");
  struct Case {
    const char* language;
    std::string problem;
  };
  for (const Case& c : {Case{"EN", "Choose a supported spoken language and a short list of names."},
                        Case{"en-US", "Choose a supported spoken language and a short list of names."}}) {
    auto end = wait_for_end(start(c.language));
    EXPECT_EQ(end["phase"].as_string(), "failed") << c.language;
    EXPECT_EQ(end["problem"].as_string(), c.problem);
  }
  install_model(test_model("segments 1001\n"));
  EXPECT_EQ(wait_for_end(start("auto"))["problem"].as_string(),
            "The recognizer returned an invalid transcript. Your original is unchanged.");
  std::error_code ignored;
  fs::remove(speech_folder() / "ggml-base.bin", ignored);
  EXPECT_EQ(wait_for_end(start())["problem"].as_string(), "Download the local speech pack first.");

  set_ai_enabled(false);
  EXPECT_EQ(
      start(),
      "error: Local transcription is turned off on this device. Nothing was downloaded or transcribed.");
  EXPECT_EQ(call("world_speech_pack_install", "{}").error(),
            "Local transcription is turned off on this device. Nothing was downloaded or transcribed.");
}

TEST_F(Transcription, DigitalSilenceNeverReachesTheEngine) {
  install_model(test_model("segment 0 50 never heard\n"));
  world = make_world(wav(std::vector<float>(16'000, 0.0f), 16'000));
  const std::string id = start();
  EXPECT_EQ(wait_for_end(id)["phase"].as_string(), "ready");
  EXPECT_TRUE((*json::parse(result(id).value()))["segments"].as_array().empty());
}

TEST_F(Transcription, CancelAndTheKeepAliveStopTheEngine) {
  install_model(test_model("wait\n"));
  const std::string id = start();
  auto cancelled = json::parse(call("world_speech_job_cancel", R"({"id":")" + id + R"("})").value());
  EXPECT_TRUE((*cancelled)["cancelling"].as_bool() || (*cancelled)["phase"].as_string() == "cancelled");
  EXPECT_EQ(wait_for_end(id)["phase"].as_string(), "cancelled");
  EXPECT_EQ(result(id).error(), "There is no completed transcript to review.");

  // The front end stops polling: once 15 s have passed on the job's clock the engine stops.
  auto now = audio::SpeechClock::now();
  audio::set_speech_clock([&now] { return now; });
  const std::string lapsed = start();
  ASSERT_EQ(lapsed.size(), 36u) << lapsed;
  while (audio::speech_job_state(true, lapsed)->progress < 50) std::this_thread::yield();  // the engine runs
  now += 16s;
  // Nobody polls: the job stops of its own accord, without a cancel.
  while (audio::peek_speech_job(lapsed)->phase == "running") std::this_thread::yield();
  EXPECT_EQ(audio::peek_speech_job(lapsed)->phase, "cancelled");
  EXPECT_EQ(audio::peek_speech_job(lapsed)->problem, std::nullopt);
}

// The per-user speech settings cannot change the model the commands accept: an older file that
// names a small model's size and digest leaves the status at the build's model, not ready.
TEST_F(Transcription, TheSpeechSettingsFileNeverNamesTheModel) {
  const std::string model = test_model("segment 0 50 Ada.\n");
  write_file(speech_folder() / "ggml-base.bin", model);
  write_file(config_folder() / "speech-settings.json",
             "{\"speechModelBytes\":" + std::to_string(model.size()) + ",\"speechModelSha256\":\"" +
                 sha256_hex(model) + "\",\"speechModelUrl\":\"https://127.0.0.1:1/x\"}");
  ::unsetenv("SORVEL_TEST_SPEECH_MODEL");
  EXPECT_EQ(call("world_speech_pack_status", "{}").value(),
            R"({"supported":true,"enabled":true,"ready":false,"bytes":147951465})");
  auto refused = wait_for_end(start());
  EXPECT_EQ(refused["phase"].as_string(), "failed");
  EXPECT_EQ(refused["problem"].as_string(), audio::kSpeechPackIncomplete);
  name_test_model(model);
  EXPECT_EQ(call("world_speech_pack_status", "{}").value(),
            R"({"supported":true,"enabled":true,"ready":true,"bytes":147951465})");
  fs::remove(config_folder() / "speech-settings.json");
}

// The speech pack's download that no thread can be started for is refused and ends there: the next
// call tries again rather than finding a job still running that nothing runs.
TEST(SpeechJobThreads, AnInstallNoThreadCanRunIsEndedAndTheNextCallTriesAgain) {
  audio::clear_speech_job_slot();
  set_ai_enabled(true);
  // Threads started from this thread (the task pool's) are given; the blocking pool's, started from
  // a task, are not, and neither is the start-up sweep's, so the blocking pool never has one.
  const auto main_thread = std::this_thread::get_id();
  std::atomic<bool> starting{true};
  app::AppContext app(1, 1, [&](std::function<void()> run) {
    if (starting || std::this_thread::get_id() != main_thread)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(run));
  });
  commands::register_all_commands(app);
  starting = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto answer = app::invoke_and_wait(app, app::CommandRequest{"world_speech_pack_install", "{}"});
    EXPECT_EQ(answer ? "(started)" : answer.error(),
              "command world_speech_pack_install failed: no thread could be started for the task: "
              "Resource temporarily unavailable")
        << "attempt " << attempt;
  }
  app.runtime().shutdown();
  audio::clear_speech_job_slot();
}

// The list of names is counted in characters, not bytes; a silent recording never reaches the
// engine, so the request check alone decides.
TEST(TranscriptionRequest, TheNameListHoldsUpTo640Characters) {
  std::string names;
  for (int i = 0; i < 640; ++i) names += "\u00e9";
  const std::vector<float> silence(160, 0.0f);
  auto kept = audio::check_transcription_request({}, silence, "auto", names, audio::make_speech_job_control());
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_TRUE(kept->segments.empty());
  EXPECT_EQ(audio::check_transcription_request({}, silence, "auto", names + "a", audio::make_speech_job_control())
                .error(),
            audio::kUnsupportedSpeechRequest);
}

}  // namespace
}  // namespace sorvel::speech_testing
