// The transcription of a voice note, with a stand-in for the local speech engine: which
// recordings reach the engine, how its segments are checked, and that the job's state is held
// only while the run lasts, whichever way the run ends.
#include "src/audio/voice_note_transcription.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include "src/persistence/files/uuid.hpp"

namespace sorvel::audio {
namespace {

// Answers with what it was given; records whether it ran and whether it held the job alive.
class StandInEngine final : public SpeechEngine {
 public:
  // What a run returns: an empty success unless a test sets segments or an error.
  Result<std::vector<RawSpeechSegment>> answer = std::vector<RawSpeechSegment>{};
  bool throws = false;
  int runs = 0;
  bool saw_live_job = false;
  bool saw_cancelled = false;

  Result<std::vector<RawSpeechSegment>> run_speech_recognizer(std::span<const std::uint8_t>,
                                                              std::span<const float>, std::string_view,
                                                              std::string_view, SpeechJobLease job) override {
    ++runs;
    // Looked at during the run, since the lease is passed by value and is gone once the call
    // returns or throws.
    saw_live_job = job.state() != nullptr;
    saw_cancelled = job.cancelled();
    // Thrown after the notes above are taken, so a failing run is still counted.
    if (throws) throw std::runtime_error("engine broke");
    return answer;
  }
};

// The result of one run, and whether the job's state was gone by the time the run ended.
struct Outcome {
  Result<SpeechTranscript> result;
  bool job_released;
};

Outcome transcribe(const std::vector<float>& samples, StandInEngine& engine, bool cancelled = false) {
  auto job = make_speech_job_control();
  // Set before the start, so the engine can see the flag from its first moment.
  job->cancel = cancelled;
  // A weak pointer watches the job without keeping it alive. The only strong reference is moved
  // into the call, so expired() is true exactly when nothing has held on to the job after the run.
  std::weak_ptr<SpeechJobControl> watch = job;
  const std::vector<std::uint8_t> model = {1, 2, 3};
  auto result = transcribe_samples(samples, model, "en", "Ada, Brann", std::move(job), engine);
  return Outcome{std::move(result), watch.expired()};
}

// Silence with one differing sample, so that the recording is not taken for a constant level and
// reaches the engine. Needs a count of at least 2, because the second sample is written.
std::vector<float> varying(std::size_t count) {
  std::vector<float> samples(count, 0.0f);
  samples[1] = 0.5f;
  return samples;
}

TEST(VoiceNoteTranscription, RecordingsOutsideTheLimitsNeverReachTheEngine) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The next float after 1, so the limit is tested at its edge. Exactly 1 and -1 are accepted, as
  // the constant-level test shows.
  const float above_one = std::nextafter(1.0f, 2.0f);
  struct Row {
    const char* name;
    std::vector<float> samples;
  };
  const std::vector<Row> refused = {
      {"no samples", {}},
      {"a sample just above 1", {0.0f, above_one}},
      {"a sample just below -1", {-above_one, 0.0f}},
      {"an infinite sample", {0.1f, inf}},
      {"a sample that is not a number", {nan, 0.1f}},
  };
  for (const Row& row : refused) {
    // A new engine for each row, so that runs counts this row alone.
    StandInEngine engine;
    Outcome run = transcribe(row.samples, engine);
    ASSERT_FALSE(run.result.ok()) << row.name;
    EXPECT_EQ(run.result.error(), kRecordingNotPrepared) << row.name;
    EXPECT_EQ(engine.runs, 0) << row.name;
    EXPECT_TRUE(run.job_released) << row.name;
  }
  EXPECT_EQ(kRecordingNotPrepared.size(), 81u);
}

TEST(VoiceNoteTranscription, AnHourOfSamplesIsTheLongestRecording) {
  // One allocation serves both lengths: the hour, and the hour and one sample.
  std::vector<float> samples(57'600'001, 0.25f);
  // Passed as a copy to both calls below, unlike in transcribe, so this test says nothing about
  // its release.
  auto job = make_speech_job_control();
  StandInEngine engine;
  const std::vector<std::uint8_t> model;
  auto hour =
      transcribe_samples(std::span<const float>(samples).first(57'600'000), model, "en", "", job, engine);
  ASSERT_TRUE(hour.ok()) << hour.error();
  EXPECT_TRUE(hour->segments.empty());
  auto longer = transcribe_samples(samples, model, "en", "", job, engine);
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error(), kRecordingNotPrepared);
  // Zero covers both calls: the longer recording is refused, and the accepted hour is one constant
  // level, which gives an empty transcript without the engine.
  EXPECT_EQ(engine.runs, 0);
  // At 16,000 samples a second 16 samples make a millisecond, and 57,600,000 / 16 = 3,600,000.
  EXPECT_EQ(recording_duration_ms(57'600'000), 3'600'000);
}

TEST(VoiceNoteTranscription, AConstantLevelGivesAnEmptyTranscriptWithoutTheEngine) {
  // What counts is that the samples are equal, not that they are quiet: full level gives an empty
  // transcript as well. A single sample is constant by itself.
  for (const std::vector<float>& samples :
       {std::vector<float>{1.0f}, std::vector<float>{-1.0f, -1.0f}, std::vector<float>(16'000, 0.0f)}) {
    StandInEngine engine;
    Outcome run = transcribe(samples, engine);
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    EXPECT_TRUE(run.result->segments.empty());
    EXPECT_EQ(engine.runs, 0);
    EXPECT_TRUE(run.job_released);
  }
}

TEST(VoiceNoteTranscription, TheSmallestDifferenceRunsTheEngineWhichHoldsTheJobUntilItReturns) {
  StandInEngine engine;
  // Ends at 1 ms, the whole length of the 16 samples below.
  engine.answer = std::vector<RawSpeechSegment>{{"  Hello there  ", 0, 1}};
  std::vector<float> samples(16, 0.0f);
  // The smallest positive float shows that any difference counts and that there is no loudness
  // threshold.
  samples[1] = std::numeric_limits<float>::denorm_min();
  Outcome run = transcribe(samples, engine, /*cancelled=*/true);
  // The flag was set, yet the run succeeds: the engine answered with segments, and its answer
  // stands. Stopping on the flag is left to the engine.
  ASSERT_TRUE(run.result.ok()) << run.result.error();
  EXPECT_EQ(engine.runs, 1);
  EXPECT_TRUE(engine.saw_live_job);
  EXPECT_TRUE(engine.saw_cancelled);
  EXPECT_TRUE(run.job_released);
  ASSERT_EQ(run.result->segments.size(), 1u);
  EXPECT_EQ(run.result->segments[0].text, "Hello there");
}

TEST(VoiceNoteTranscription, EngineFailuresAreTheResultAndReleaseTheJob) {
  StandInEngine cancelled;
  cancelled.answer = make_error("Transcription cancelled. Your recording and passages are unchanged.");
  Outcome run = transcribe(varying(32), cancelled);
  ASSERT_FALSE(run.result.ok());
  // The engine's own sentence reaches the caller unchanged.
  EXPECT_EQ(run.result.error(), "Transcription cancelled. Your recording and passages are unchanged.");
  EXPECT_TRUE(run.job_released);

  StandInEngine broken;
  broken.throws = true;
  run = transcribe(varying(32), broken);
  ASSERT_FALSE(run.result.ok());
  // An exception does not leave the call. It becomes the general sentence, and the engine's
  // "engine broke" is not shown.
  EXPECT_EQ(run.result.error(), kTranscriptNotPrepared);
  EXPECT_TRUE(run.job_released);

  StandInEngine misaligned;
  // 32 samples last 2 ms, so an end at 10,000 is far outside the 250 ms allowed to a last segment.
  misaligned.answer = std::vector<RawSpeechSegment>{{"late", 0, 10'000}};
  run = transcribe(varying(32), misaligned);
  ASSERT_FALSE(run.result.ok());
  EXPECT_EQ(run.result.error(), kTranscriptMisaligned);
  EXPECT_TRUE(run.job_released);
}

TEST(VoiceNoteTranscription, TheRecordingsLengthIsRoundedUpToWholeMilliseconds) {
  // 17 samples last 2 ms: a last segment may end up to 250 ms later and is brought back to 2.
  struct Row {
    std::int64_t end;
    bool reads;
    bool moved;
  };
  // 17 / 16 is 1.06, rounded up to 2. An end at 2 needs no change, 252 is the last one accepted,
  // and 253 is refused.
  for (const Row& row : {Row{2, true, false}, Row{252, true, true}, Row{253, false, false}}) {
    StandInEngine engine;
    engine.answer = std::vector<RawSpeechSegment>{{"word", 0, row.end}};
    Outcome run = transcribe(varying(17), engine);
    ASSERT_EQ(run.result.ok(), row.reads) << row.end;
    if (!row.reads) continue;
    // Set only when the end was really moved, so the row that ends at 2 leaves it false.
    EXPECT_EQ(run.result->clipped_final_timestamp, row.moved) << row.end;
    EXPECT_EQ(run.result->segments[0].end_ms, 2u) << row.end;
  }
}

TEST(SpeechTranscript, SegmentsAreAlignedTrimmedAndBounded) {
  const std::string long_text(4000, 'a');
  std::string wide_text;
  // 4000 characters but 8000 bytes: the limit counts characters, and a count of bytes would refuse
  // this text.
  for (int i = 0; i < 4000; ++i) wide_text += "\u00e9";
  struct Row {
    const char* name;
    std::vector<RawSpeechSegment> segments;
    std::int64_t duration;
    std::string_view error;  // empty: the transcript is kept
    std::size_t kept = 0;
  };
  // Some rows break two rules and so fix their order. The 1001 segments are also empty in time,
  // but the count is reported. The middle segment ends only 1 ms late, yet it is refused, because
  // the 250 ms of grace belong to the last segment. The silence marker is dropped when it is the
  // whole trimmed text in capitals, so " [BLANK_AUDIO] " goes while the lower-case one and the one
  // followed by a word stay.
  const std::vector<Row> rows = {
      {"no recording", {}, 0, kTranscriptOverLimits},
      {"longer than an hour", {}, 3'600'001, kTranscriptOverLimits},
      {"an hour", {}, 3'600'000, {}, 0},
      {"1001 segments", std::vector<RawSpeechSegment>(1001, RawSpeechSegment{"a", 0, 0}), 1000,
       kTranscriptOverLimits},
      {"in order", {{"a", 0, 10}, {"b", 10, 20}}, 20, {}, 2},
      {"overlapping", {{"a", 0, 10}, {"b", 9, 20}}, 20, kTranscriptMisaligned},
      {"empty in time", {{"a", 5, 5}}, 20, kTranscriptMisaligned},
      {"a middle segment past the end", {{"a", 0, 21}, {"b", 21, 22}}, 20, kTranscriptMisaligned},
      {"blank and silent texts dropped", {{" \n", 0, 5}, {"[BLANK_AUDIO]", 5, 6}, {"b", 6, 7}}, 20, {}, 1},
      {"a blank segment still sets the order", {{" ", 0, 10}, {"b", 5, 12}}, 20, kTranscriptMisaligned},
      {"4000 characters", {{long_text, 0, 1}}, 20, {}, 1},
      {"4001 characters", {{long_text + "a", 0, 1}}, 20, kTranscriptTooLong},
      {"a first segment before the audio", {{"a", -1, 5}}, 20, kTranscriptMisaligned},
      {"the marker only as it is", {{"[blank_audio]", 0, 5}, {"[BLANK_AUDIO] then", 5, 6}, {" [BLANK_AUDIO] ", 6, 7}},
       20, {}, 2},
      {"Unicode white space is blank", {{"\u3000\u00a0\u2003", 0, 5}}, 20, {}, 0},
      {"4000 two-byte characters", {{wide_text, 0, 1}}, 20, {}, 1},
  };
  for (const Row& row : rows) {
    auto r = check_voice_transcript(row.segments, row.duration);
    if (row.error.empty()) {
      ASSERT_TRUE(r.ok()) << row.name << ": " << r.error();
      EXPECT_EQ(r->segments.size(), row.kept) << row.name;
    } else {
      ASSERT_FALSE(r.ok()) << row.name;
      EXPECT_EQ(r.error(), row.error) << row.name;
    }
  }

  // 25 texts of 4000 characters make 100,000 in all; a 26th is too much.
  std::vector<RawSpeechSegment> many;
  // The segments follow one another by 1 ms and end at 26 of 100, so their times are in order and
  // only the total length of text can refuse them.
  for (int i = 0; i < 26; ++i) many.push_back({long_text, i, i + 1});
  EXPECT_EQ(check_voice_transcript(std::vector<RawSpeechSegment>(many.begin(), many.begin() + 25), 100)
                ->segments.size(),
            25u);
  EXPECT_EQ(check_voice_transcript(many, 100).error(), kTranscriptTooLong);

  auto kept = check_voice_transcript({{"a", 0, 1}, {"b", 1, 2}}, 2);
  ASSERT_TRUE(kept.ok());
  std::set<std::string> ids;
  for (const auto& s : kept->segments) {
    EXPECT_TRUE(persistence::is_uuid(s.id)) << s.id;
    ids.insert(s.id);
  }
  // A set keeps equal ids once, so two entries mean that each segment got an id of its own.
  EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace sorvel::audio
