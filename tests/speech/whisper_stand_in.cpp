// A stand-in for whisper.cpp's library with the same C functions, for the tests of the speech
// bridge: its "model" is the ggml magic followed by a small script of lines that say what the run
// gives back, so the bridge, the job and the commands run end to end without a real model.
//   segment T0 T1 TEXT  a segment (times in 10 ms steps); "{samples}" in TEXT becomes the count
//   segments N          N segments "word 0" ... with 1 s each
//   fail / throw        the run reports failure / throws out of the library
//   wait                the run polls the abort function until it answers true
// It records what the bridge handed it, for `stand_in_report`.
#include <chrono>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "speech_bridge/whisper_api.hpp"

namespace {

struct Segment {
  std::int64_t t0, t1;
  std::string text;
};

struct Script {
  std::vector<Segment> segments;
  bool fail = false, throws = false, wait = false;
};

int live_contexts = 0;
bool log_silenced = false;
std::string report;

}  // namespace

struct whisper_context {
  Script script;
  std::vector<Segment> result;
};

extern "C" {

__attribute__((visibility("default"))) void whisper_log_set(whisper_log_callback, void*) {
  log_silenced = true;
}

__attribute__((visibility("default"))) whisper_context_params whisper_context_default_params() {
  whisper_context_params p{};
  p.use_gpu = true;
  return p;
}

__attribute__((visibility("default"))) whisper_full_params whisper_full_default_params(
    whisper_sampling_strategy s) {
  whisper_full_params p{};
  p.strategy = s;
  p.n_threads = 1;
  p.print_progress = true;
  p.beam_search.beam_size = s == WHISPER_SAMPLING_BEAM_SEARCH ? 5 : -1;
  return p;
}

__attribute__((visibility("default"))) whisper_context* whisper_init_from_buffer_with_params(
    void* buffer, std::size_t size, whisper_context_params params) {
  const char* bytes = static_cast<const char*>(buffer);
  if (size < 4 || std::memcmp(bytes, "lmgg", 4) != 0) return nullptr;
  auto* ctx = new whisper_context;
  std::istringstream in(std::string(bytes + 4, size - 4));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "segment") {
      Segment s;
      words >> s.t0 >> s.t1;
      std::getline(words >> std::ws, s.text);
      ctx->script.segments.push_back(s);
    } else if (verb == "segments") {
      int n = 0;
      words >> n;
      for (int i = 0; i < n; ++i)
        ctx->script.segments.push_back({i * 100LL, i * 100LL + 100, "word " + std::to_string(i)});
    } else if (verb == "fail") {
      ctx->script.fail = true;
    } else if (verb == "throw") {
      ctx->script.throws = true;
    } else if (verb == "wait") {
      ctx->script.wait = true;
    }
  }
  ++live_contexts;
  report = std::string("gpu=") + (params.use_gpu ? "1" : "0");
  return ctx;
}

__attribute__((visibility("default"))) int whisper_full(whisper_context* ctx, whisper_full_params p,
                                                        const float* samples, int n_samples) {
  report += " strategy=" + std::to_string(p.strategy) + " beam=" + std::to_string(p.beam_search.beam_size) +
            " threads=" + std::to_string(p.n_threads) + " language=" + (p.language ? p.language : "") +
            " prompt=" + (p.initial_prompt ? p.initial_prompt : "") +
            " translate=" + (p.translate ? "1" : "0") + " no_context=" + (p.no_context ? "1" : "0") +
            " print=" +
            (p.print_progress || p.print_realtime || p.print_special || p.print_timestamps ? "1" : "0") +
            " samples=" + std::to_string(n_samples);
  if (ctx->script.throws) throw std::bad_alloc();
  for (int percent : {0, 50, 100}) {
    if (p.abort_callback && p.abort_callback(p.abort_callback_user_data)) return -6;
    if (p.progress_callback) p.progress_callback(ctx, nullptr, percent, p.progress_callback_user_data);
  }
  if (ctx->script.wait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!p.abort_callback(p.abort_callback_user_data)) {
      if (std::chrono::steady_clock::now() > until) return -7;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -6;
  }
  if (ctx->script.fail) return -1;
  double energy = 0;
  for (int i = 0; i < n_samples; ++i) energy += samples[i] * samples[i];
  for (Segment s : ctx->script.segments) {
    if (auto at = s.text.find("{samples}"); at != std::string::npos)
      s.text.replace(at, 9, std::to_string(n_samples));
    if (auto at = s.text.find("{energy}"); at != std::string::npos)
      s.text.replace(at, 8, std::to_string(static_cast<long>(energy)));
    ctx->result.push_back(s);
  }
  return 0;
}

__attribute__((visibility("default"))) int whisper_full_n_segments(whisper_context* ctx) {
  return static_cast<int>(ctx->result.size());
}
__attribute__((visibility("default"))) const char* whisper_full_get_segment_text(whisper_context* ctx,
                                                                                 int i) {
  return ctx->result[i].text.c_str();
}
__attribute__((visibility("default"))) std::int64_t whisper_full_get_segment_t0(whisper_context* ctx, int i) {
  return ctx->result[i].t0;
}
__attribute__((visibility("default"))) std::int64_t whisper_full_get_segment_t1(whisper_context* ctx, int i) {
  return ctx->result[i].t1;
}
__attribute__((visibility("default"))) void whisper_free(whisper_context* ctx) {
  if (ctx) --live_contexts;
  delete ctx;
}

// What the last run was handed, and how many contexts are still alive.
__attribute__((visibility("default"))) const char* stand_in_report() {
  static std::string text;
  text = report + " live=" + std::to_string(live_contexts) + " silenced=" + (log_silenced ? "1" : "0");
  return text.c_str();
}
}
