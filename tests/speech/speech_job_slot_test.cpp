// The one speech job: who may start, what the state and cancel commands answer, and the 15-second
// keep-alive on a clock the test moves.
#include "src/audio/speech/speech_job_slot.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "json/text.hpp"

namespace sorvel::audio {
namespace {

using namespace std::chrono_literals;

struct SpeechJobSlot : ::testing::Test {
  SpeechClock::time_point now = SpeechClock::time_point(1000s);
  SpeechJobSlot() {
    clear_speech_job_slot();
    set_speech_clock([this] { return now; });
  }
  ~SpeechJobSlot() override {
    set_speech_clock({});
    clear_speech_job_slot();
  }
};

std::optional<SpeechTranscript> one_segment() {
  SpeechTranscript t;
  t.segments.push_back({"s1", 0, 900, "Ada rides north."});
  return t;
}

TEST_F(SpeechJobSlot, OneJobAtATimeWithItsMessages) {
  auto install = start_speech_job(kSpeechInstall, std::nullopt);
  ASSERT_TRUE(install);
  EXPECT_EQ(install->id.size(), 36u);
  EXPECT_EQ(start_speech_job(kSpeechTranscribe, VoiceOwner{"/w", "w1", "e1"}).error(), kSpeechJobBusy);

  // Cancelling a running job only asks it to stop: the slot stays taken until the work ends.
  auto cancelling = cancel_speech_job(install->id);
  ASSERT_TRUE(cancelling);
  EXPECT_EQ(cancelling->phase, "running");
  EXPECT_TRUE(cancelling->cancelling);
  EXPECT_EQ(start_speech_job(kSpeechTranscribe, std::nullopt).error(), kSpeechJobBusy);

  finish_speech_job(install->id, std::optional<SpeechTranscript>{});
  auto ended = speech_job_state(true, install->id);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->phase, "cancelled");
  EXPECT_FALSE(ended->cancelling);
  EXPECT_EQ(json::write_compact(*ended),
            R"({"id":")" + install->id +
                R"(","kind":"install","phase":"cancelled","progress":0,"cancelling":false,"problem":null})");
  // The answer is the World speech-job status record: its progress is an 8-bit percentage.
  const std::string state = R"({"id":"j","kind":"install","phase":"running","progress":)";
  EXPECT_TRUE(json::read_record<model::SpeechJobStatus>(state + R"(255,"cancelling":false,"problem":null})"));
  EXPECT_FALSE(
      json::read_record<model::SpeechJobStatus>(state + R"(256,"cancelling":false,"problem":null})"));

  auto next = start_speech_job(kSpeechTranscribe, VoiceOwner{"/w", "w1", "e1"});
  ASSERT_TRUE(next);
  EXPECT_EQ(speech_job_state(true, install->id).error(), kSpeechJobGone);
  EXPECT_EQ(cancel_speech_job(install->id).error(), kSpeechJobGone);
  // A finished outcome for a job that is no longer in the slot is dropped.
  finish_speech_job(install->id, make_error("late"));
  EXPECT_EQ(speech_job_state(true, next->id)->phase, "running");
}

TEST_F(SpeechJobSlot, KeepAliveLapsesAfterFifteenSecondsWithoutAPoll) {
  auto job = start_speech_job(kSpeechTranscribe, VoiceOwner{"/w", "w1", "e1"});
  ASSERT_TRUE(job);
  // Polling every 10 s keeps a long job alive.
  for (int i = 0; i < 6; ++i) {
    now += 10s;
    ASSERT_FALSE(speech_job_state(true, job->id)->cancelling) << i;
  }
  now += 15s;  // exactly 15 s is not yet more
  EXPECT_FALSE(is_speech_job_cancelled(*job->control));
  now += 1ns;
  EXPECT_TRUE(is_speech_job_cancelled(*job->control));
  finish_speech_job(job->id, one_segment());
  EXPECT_EQ(speech_job_state(true, job->id)->phase, "cancelled");
  EXPECT_EQ(take_ready_transcript(job->id).error(), kNoTranscriptToReview);
}

TEST_F(SpeechJobSlot, APolledJobEndsReadyAndItsTranscriptIsTakenOnce) {
  auto job = start_speech_job(kSpeechTranscribe, VoiceOwner{"/w", "w1", "e1"});
  ASSERT_TRUE(job);
  job->control->progress = 40;
  now += 14s;
  EXPECT_EQ(speech_job_state(true, job->id)->progress, 40);
  finish_speech_job(job->id, one_segment());
  auto ready = speech_job_state(true, job->id);
  EXPECT_EQ(ready->phase, "ready");
  EXPECT_EQ(ready->progress, 100);
  // A ready job does not lapse: taking its transcript looks only at the cancel flag.
  now += 1h;
  EXPECT_EQ(ready_transcript_owner(job->id)->entry_id, "e1");
  EXPECT_EQ(take_ready_transcript(job->id)->segments.size(), 1u);
  EXPECT_EQ(take_ready_transcript(job->id).error(), kNoTranscriptToReview);
  EXPECT_EQ(speech_job_state(true, job->id)->phase, "ready");
}

TEST_F(SpeechJobSlot, CancellingAFinishedJob) {
  auto ready = start_speech_job(kSpeechTranscribe, VoiceOwner{"/w", "w1", "e1"});
  finish_speech_job(ready->id, one_segment());
  auto cancelled = cancel_speech_job(ready->id);
  EXPECT_EQ(cancelled->phase, "cancelled");
  EXPECT_EQ(take_ready_transcript(ready->id).error(), kNoTranscriptToReview);

  auto failed = start_speech_job(kSpeechInstall, std::nullopt);
  finish_speech_job(failed->id,
                    make_error("The speech pack failed its integrity check. Nothing was installed."));
  EXPECT_EQ(speech_job_state(true, failed->id)->problem,
            "The speech pack failed its integrity check. Nothing was installed.");
  auto after = cancel_speech_job(failed->id);
  EXPECT_EQ(after->phase, "cancelled");
  EXPECT_EQ(after->problem, "The speech pack failed its integrity check. Nothing was installed.");
}

TEST_F(SpeechJobSlot, TurningLocalSpeechOffStopsTheJobAtTheNextPoll) {
  auto job = start_speech_job(kSpeechTranscribe, VoiceOwner{"/w", "w1", "e1"});
  EXPECT_FALSE(speech_job_state(true, job->id)->cancelling);
  EXPECT_TRUE(speech_job_state(false, job->id)->cancelling);
  finish_speech_job(job->id, one_segment());
  EXPECT_EQ(speech_job_state(true, job->id)->phase, "cancelled");
}

// A poll that fails while it holds the locks leaves both broken: the slot refuses from then on,
// the job counts as cancelled, and nothing goes on with what the failure may have left behind.
TEST_F(SpeechJobSlot, AFailureWhileHoldingTheLocksBreaksThemForGood) {
  auto job = start_speech_job(kSpeechTranscribe, VoiceOwner{"/w", "w1", "e1"});
  ASSERT_TRUE(job);
  set_speech_clock([]() -> SpeechClock::time_point { throw std::runtime_error("clock failed"); });
  EXPECT_THROW((void)speech_job_state(true, job->id), std::runtime_error);
  set_speech_clock([this] { return now; });

  EXPECT_TRUE(is_speech_job_cancelled(*job->control));
  touch_speech_job(*job->control);  // skipped on a broken control
  EXPECT_TRUE(is_speech_job_cancelled(*job->control));
  for (const auto& refused : {speech_job_state(true, job->id), cancel_speech_job(job->id)})
    EXPECT_EQ(refused.error(), "The speech task is unavailable.");
  EXPECT_EQ(start_speech_job(kSpeechInstall, std::nullopt).error(), "The speech task is unavailable.");
  EXPECT_EQ(take_ready_transcript(job->id).error(), "The speech task is unavailable.");
  EXPECT_EQ(ready_transcript_owner(job->id).error(), "The speech task is unavailable.");
}

}  // namespace
}  // namespace sorvel::audio
