/*
 * Carries one transcription from request to finished job. Control runs from run_transcription_job
 * through transcribe_voice_asset and check_transcription_request into transcribe_samples, which
 * calls back into BridgeEngine and so reaches run_speech_engine. Failures travel back up as error
 * sentences and become the job's outcome. The job control is the state shared along the way:
 * cancellation is read from it between the costly steps and inside the engine's callbacks, and
 * progress is written to it. The model, samples and text are passed as views, so their owners must
 * outlive the engine call.
 */
#include "src/audio/speech/transcription_job.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <mutex>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "speech_bridge/speech_bridge.hpp"
#include "src/audio/voice_note_transcription.hpp"
#include "src/audio/world_voice_pcm.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/voice/voice_assets.hpp"

namespace sorvel::audio {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 30> kLanguages = {
    "auto", "en", "de", "fr", "es", "it", "pt", "nl", "da", "sv", "no", "fi", "is", "cs", "pl",
    "ro",   "ja", "zh", "ko", "ar", "hi", "bn", "uk", "ru", "tr", "el", "he", "vi", "id", "th"};
constexpr std::size_t kMaxVocabulary = 640;
constexpr std::size_t kMaxSegments = 1000;
constexpr std::size_t kMaxSegmentText = 4000;

Error fail(std::string_view text) { return make_error(std::string(text)); }

// What the engine's callbacks share: the job's control and the segments so far.
struct SpeechSegmentCollector {
  // Not owned; the control must outlive the bridge call during which the callbacks use it.
  SpeechJobControl* control;
  // Guards segments only. The abort and progress callbacks go straight to the control and never
  // take it.
  std::mutex lock;
  std::vector<RawSpeechSegment> segments;
};

bool speech_abort_callback(void* user) {
  return is_speech_job_cancelled(*static_cast<SpeechSegmentCollector*>(user)->control);
}

void speech_progress_callback(std::int32_t percent, void* user) {
  // Out-of-range percentages are clamped before the narrowing cast, which would otherwise wrap
  // them: -1 becomes 0, and 100 becomes 99, so a full 100 is never reported from here while the
  // job is still to be finished.
  static_cast<SpeechSegmentCollector*>(user)->control->progress =
      static_cast<std::uint8_t>(std::clamp<std::int32_t>(percent, 0, 99));
}

// Copies the text into the collector, since the pointer belongs to the caller. Null, invalid
// UTF-8, an overlong text or a segment past the thousandth returns false and stores nothing.
// Length is measured in characters before trimming, whereas check_voice_transcript measures the
// trimmed text.
bool speech_segment_callback(std::int64_t start_ms, std::int64_t end_ms, const char* text, void* user) {
  if (text == nullptr) return false;
  const std::string_view words(text);
  if (!json::is_valid_utf8(words) || model::utf::character_count(words) > kMaxSegmentText) return false;
  auto* collector = static_cast<SpeechSegmentCollector*>(user);
  std::lock_guard lock(collector->lock);
  if (collector->segments.size() >= kMaxSegments) return false;
  collector->segments.push_back(RawSpeechSegment{std::string(words), start_ms, end_ms});
  return true;
}

// The bridge behind the engine interface of the sample checks.
class BridgeEngine final : public SpeechEngine {
 public:
  Result<std::vector<RawSpeechSegment>> run_speech_recognizer(std::span<const std::uint8_t> model,
                                                              std::span<const float> samples,
                                                              std::string_view language,
                                                              std::string_view names_hint,
                                                              SpeechJobLease job) override {
    // The lease is held by value, so the control stays alive for this whole call and the hold ends
    // when the method returns.
    return run_speech_engine(model, samples, language, names_hint, *job.state());
  }
};

}  // namespace

// The match is exact and case-sensitive: "en" and "auto" pass, "EN" and "en-US" do not.
bool is_speech_language(std::string_view code) {
  return std::find(kLanguages.begin(), kLanguages.end(), code) != kLanguages.end();
}

Result<std::vector<RawSpeechSegment>> run_speech_engine(std::span<const std::uint8_t> model,
                                                        std::span<const float> samples,
                                                        std::string_view language,
                                                        std::string_view vocabulary,
                                                        SpeechJobControl& control) {
  // Both strings reach the bridge as C strings, where an embedded NUL would silently cut off the
  // rest, so it is refused first.
  if (language.find('\0') != std::string_view::npos) return make_error("Invalid language.");
  if (vocabulary.find('\0') != std::string_view::npos) return make_error("Invalid name hint.");
  // A string_view need not end in NUL; these copies supply the terminator and live until the
  // bridge returns.
  const std::string language_text(language), prompt(vocabulary);
  SpeechSegmentCollector collector{&control, {}, {}};
  // The sample count is narrowed to 32 bits. The limit of 57,600,000 in transcribe_samples keeps
  // it in range; a direct caller must keep to the range itself.
  const std::int32_t code = speech_bridge::speech_bridge_transcribe(
      model.data(), model.size(), samples.data(), static_cast<std::int32_t>(samples.size()),
      language_text.c_str(), prompt.c_str(), /*use_gpu=*/false, /*thread_count=*/4, speech_abort_callback,
      speech_progress_callback, speech_segment_callback, &collector);
  // Cancellation is tested before the code, so a job cancelled during the run reports that even
  // when the engine finished or failed.
  if (is_speech_job_cancelled(control)) return make_error(std::string(kSpeechCancelledText));
  switch (code) {
    case speech_bridge::kSpeechDone: {
      std::lock_guard lock(collector.lock);
      return std::move(collector.segments);
    }
    case speech_bridge::kSpeechStopped:
      return make_error(std::string(kSpeechCancelledText));
    case speech_bridge::kSpeechBadSegments:
      return make_error(std::string(kInvalidTranscript));
    default:
      return make_error(std::string(kSpeechEngineFailedText));
  }
}

Result<SpeechTranscript> check_transcription_request(std::span<const std::uint8_t> model,
                                                     std::span<const float> samples,
                                                     std::string_view language, std::string_view vocabulary,
                                                     const SpeechJobHandle& control) {
  if (is_speech_job_cancelled(*control)) return fail(kSpeechCancelledText);
  // The hint's limit counts characters, not bytes: "Zoë" uses 3 of the 640, though it takes 4
  // bytes in UTF-8.
  if (!is_speech_language(language) || vocabulary.find('\0') != std::string_view::npos ||
      model::utf::character_count(vocabulary) > kMaxVocabulary)
    return fail(kUnsupportedSpeechRequest);
  BridgeEngine engine;
  return transcribe_samples(samples, model, language, vocabulary, control, engine);
}

Result<SpeechTranscript> transcribe_voice_asset(const TranscriptionRequest& request,
                                                const SpeechJobHandle& control) {
  if (is_speech_job_cancelled(*control)) return fail(kSpeechCancelledText);
  // The model comes first, so a missing or unusable one is reported before the voice note is
  // looked at.
  auto model = load_speech_model(request.speech_folder, *control, request.model_check);
  if (!model) return std::move(model).take_error();
  auto extension = persistence::voice_asset_extension(request.asset);
  if (!extension) return fail("Invalid voice reference.");
  auto bytes = persistence::read_voice_asset_bytes(request.world_file, request.asset);
  if (!bytes) return std::move(bytes).take_error();
  // The callback lets the decoding notice a cancellation; it borrows control, which outlives the
  // call.
  auto samples = read_voice_asset(*bytes, *extension, [&] { return is_speech_job_cancelled(*control); });
  if (!samples) return std::move(samples).take_error();
  return check_transcription_request(*model, *samples, request.language, request.vocabulary, control);
}

void run_transcription_job(const std::string& id, const TranscriptionRequest& request,
                           const SpeechJobHandle& control) {
  // Starts as a failure, so an exception before the assignments below still leaves a sentence to
  // report.
  SpeechOutcome outcome = make_error(std::string(kSpeechTaskStopped));
  try {
    auto transcript = transcribe_voice_asset(request, control);
    if (transcript)
      outcome = std::optional<SpeechTranscript>(std::move(*transcript));
    else
      outcome = make_error(transcript.error());
  } catch (...) {
    // Whatever escaped the work, the job ends failed with its sentence rather than taking the
    // program down.
  }
  // Placed after the try block so that success, an ordinary error and a caught exception all reach
  // it, and the job is finished once.
  finish_speech_job(id, std::move(outcome));
}

}  // namespace sorvel::audio
