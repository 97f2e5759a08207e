#include "speech_bridge/speech_bridge.hpp"

#include <exception>
#include <memory>
#include <mutex>

#include "speech_bridge/whisper_api.hpp"
#include "src/platform/app_folders.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::speech_bridge {
namespace {

struct WhisperFunctions {
  whisper_log_set_fn log_set = nullptr;
  whisper_context_default_params_fn context_default_params = nullptr;
  whisper_init_from_buffer_with_params_fn init_from_buffer = nullptr;
  whisper_full_default_params_fn full_default_params = nullptr;
  whisper_full_fn full = nullptr;
  whisper_full_n_segments_fn n_segments = nullptr;
  whisper_full_get_segment_text_fn segment_text = nullptr;
  whisper_full_get_segment_t_fn segment_t0 = nullptr;
  whisper_full_get_segment_t_fn segment_t1 = nullptr;
  whisper_free_fn free = nullptr;
  ggml_log_set_fn ggml_log_set = nullptr;  // absent when ggml is built into the library
};

// The library sits in the speech pack's folder beside the model; a system copy is the fallback.
Result<void> load_whisper(WhisperFunctions& f) {
  std::string pack_library, pack_ggml;
  if (auto home = platform::home_folder()) {
    pack_library = (*home / ".sorvel" / "speech" / "libwhisper.so").string();
    pack_ggml = (*home / ".sorvel" / "speech" / "libggml.so").string();
  }
  const char* first = pack_library.empty() ? "libwhisper.so.1" : pack_library.c_str();
  auto failure = platform::load_functions(
      {first, "libwhisper.so.1", "libwhisper.so"},
      {platform::function_slot("whisper_log_set", f.log_set),
       platform::function_slot("whisper_context_default_params", f.context_default_params),
       platform::function_slot("whisper_init_from_buffer_with_params", f.init_from_buffer),
       platform::function_slot("whisper_full_default_params", f.full_default_params),
       platform::function_slot("whisper_full", f.full),
       platform::function_slot("whisper_full_n_segments", f.n_segments),
       platform::function_slot("whisper_full_get_segment_text", f.segment_text),
       platform::function_slot("whisper_full_get_segment_t0", f.segment_t0),
       platform::function_slot("whisper_full_get_segment_t1", f.segment_t1),
       platform::function_slot("whisper_free", f.free)});
  if (failure) {
    return make_error(failure->step == platform::LoadFailure::Step::Open
                          ? "The local speech engine is not installed: " + failure->reason
                          : "The local speech engine lacks " + failure->reason + ".");
  }
  const char* ggml_first = pack_ggml.empty() ? "libggml.so" : pack_ggml.c_str();
  if (platform::load_functions({first, ggml_first, "libggml.so"},
                               {platform::function_slot("ggml_log_set", f.ggml_log_set)}))
    f.ggml_log_set = nullptr;
  return {};
}

constinit platform::LazyLibrary<WhisperFunctions> whisper_library(load_whisper);

void quiet_log(int, const char*, void*) {}

// What the library's callbacks are handed: the caller's two functions and its data.
struct CallbackRecord {
  SpeechAbort abort;
  SpeechProgress progress;
  void* user_data;
};

bool on_abort(void* record) {
  auto* r = static_cast<CallbackRecord*>(record);
  return r->abort(r->user_data);
}

void on_progress(whisper_context*, whisper_state*, int percent, void* record) {
  auto* r = static_cast<CallbackRecord*>(record);
  r->progress(percent, r->user_data);
}

std::int32_t run(const WhisperFunctions& w, const std::uint8_t* model, std::uint64_t model_size,
                 const float* samples, std::int32_t sample_count, const char* language,
                 const char* initial_prompt, bool use_gpu, std::int32_t thread_count, SpeechAbort abort,
                 SpeechProgress progress, SpeechSegment segment, void* user_data) {
  static std::once_flag silenced;
  std::call_once(silenced, [&w] {
    w.log_set(quiet_log, nullptr);
    if (w.ggml_log_set) w.ggml_log_set(quiet_log, nullptr);
  });
  if (abort(user_data)) return kSpeechStopped;

  whisper_context_params context_params = w.context_default_params();
  context_params.use_gpu = use_gpu;
  std::unique_ptr<whisper_context, whisper_free_fn> context(
      w.init_from_buffer(const_cast<std::uint8_t*>(model), static_cast<std::size_t>(model_size),
                         context_params),
      w.free);
  if (!context) return abort(user_data) ? kSpeechStopped : kSpeechModelRefused;
  if (abort(user_data)) return kSpeechStopped;

  CallbackRecord record{abort, progress, user_data};
  whisper_full_params params = w.full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
  params.n_threads = thread_count;
  params.language = language;
  params.translate = false;
  params.no_context = true;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.initial_prompt = initial_prompt;
  params.progress_callback = on_progress;
  params.progress_callback_user_data = &record;
  params.abort_callback = on_abort;
  params.abort_callback_user_data = &record;

  if (w.full(context.get(), params, samples, sample_count) != 0)
    return abort(user_data) ? kSpeechStopped : kSpeechEngineFailed;
  if (abort(user_data)) return kSpeechStopped;

  const int n = w.n_segments(context.get());
  if (n < 0 || n > 1000) return kSpeechBadSegments;
  for (int i = 0; i < n; ++i) {
    if (abort(user_data)) return kSpeechStopped;
    const char* text = w.segment_text(context.get(), i);
    // The library counts time in steps of 10 ms.
    const std::int64_t start = w.segment_t0(context.get(), i) * 10;
    const std::int64_t end = w.segment_t1(context.get(), i) * 10;
    if (!segment(start, end, text, user_data)) return kSpeechBadSegments;
  }
  return kSpeechDone;
}

}  // namespace

std::int32_t speech_bridge_transcribe(const std::uint8_t* model, std::uint64_t model_size,
                                      const float* samples, std::int32_t sample_count, const char* language,
                                      const char* initial_prompt, bool use_gpu, std::int32_t thread_count,
                                      SpeechAbort abort, SpeechProgress progress, SpeechSegment segment,
                                      void* user_data) {
  try {
    const WhisperFunctions* w = whisper_library.functions();
    if (w == nullptr) return abort(user_data) ? kSpeechStopped : kSpeechModelRefused;
    return run(*w, model, model_size, samples, sample_count, language, initial_prompt, use_gpu, thread_count,
               abort, progress, segment, user_data);
  } catch (...) {
    return kSpeechEngineFailed;
  }
}

bool speech_engine_available(std::string* problem) {
  const bool ok = whisper_library.functions() != nullptr;
  if (!ok && problem) *problem = whisper_library.problem();
  return ok;
}

}  // namespace sorvel::speech_bridge
