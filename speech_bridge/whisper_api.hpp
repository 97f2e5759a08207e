// Our own declarations of the part of whisper.cpp's C interface that the bridge uses, so that the
// program builds and starts without the library: it is opened at the first transcription. The
// two parameter records follow the layout of whisper.cpp 1.9; only their leading fields are read
// or set here, and both are made by the library itself (`*_default_params`), so the fields we
// never touch keep the library's values.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct whisper_context;
struct whisper_state;

enum whisper_sampling_strategy { WHISPER_SAMPLING_GREEDY = 0, WHISPER_SAMPLING_BEAM_SEARCH = 1 };

typedef void (*whisper_log_callback)(int level, const char* text, void* user_data);
typedef bool (*whisper_abort_callback)(void* user_data);
typedef void (*whisper_progress_callback)(whisper_context* ctx, whisper_state* state, int progress,
                                          void* user_data);

struct whisper_aheads {
  std::size_t n_heads;
  const void* heads;
};

struct whisper_context_params {
  bool use_gpu;
  bool flash_attn;
  int gpu_device;
  bool dtw_token_timestamps;
  int dtw_aheads_preset;
  int dtw_n_top;
  whisper_aheads dtw_aheads;
  std::size_t dtw_mem_size;
};

struct whisper_vad_params {
  float threshold;
  int min_speech_duration_ms;
  int min_silence_duration_ms;
  float max_speech_duration_s;
  int speech_pad_ms;
  float samples_overlap;
};

struct whisper_full_params {
  whisper_sampling_strategy strategy;
  int n_threads;
  int n_max_text_ctx;
  int offset_ms;
  int duration_ms;
  bool translate;
  bool no_context;
  bool no_timestamps;
  bool single_segment;
  bool print_special;
  bool print_progress;
  bool print_realtime;
  bool print_timestamps;
  bool token_timestamps;
  float thold_pt;
  float thold_ptsum;
  int max_len;
  bool split_on_word;
  int max_tokens;
  bool debug_mode;
  int audio_ctx;
  bool tdrz_enable;
  const char* suppress_regex;
  const char* initial_prompt;
  const int* prompt_tokens;
  int prompt_n_tokens;
  const char* language;
  bool detect_language;
  bool suppress_blank;
  bool suppress_nst;
  float temperature;
  float max_initial_ts;
  float length_penalty;
  float temperature_inc;
  float entropy_thold;
  float logprob_thold;
  float no_speech_thold;
  struct {
    int best_of;
  } greedy;
  struct {
    int beam_size;
    float patience;
  } beam_search;
  void* new_segment_callback;
  void* new_segment_callback_user_data;
  whisper_progress_callback progress_callback;
  void* progress_callback_user_data;
  void* encoder_begin_callback;
  void* encoder_begin_callback_user_data;
  whisper_abort_callback abort_callback;
  void* abort_callback_user_data;
  void* logits_filter_callback;
  void* logits_filter_callback_user_data;
  const void* const* grammar_rules;
  std::size_t n_grammar_rules;
  std::size_t i_start_rule;
  float grammar_penalty;
  bool vad;
  const char* vad_model_path;
  whisper_vad_params vad_params;
};

// The exported functions, by the names the library gives them.
using whisper_log_set_fn = void (*)(whisper_log_callback, void*);
using ggml_log_set_fn = void (*)(whisper_log_callback, void*);
using whisper_context_default_params_fn = whisper_context_params (*)();
using whisper_init_from_buffer_with_params_fn = whisper_context* (*)(void*, std::size_t,
                                                                     whisper_context_params);
using whisper_full_default_params_fn = whisper_full_params (*)(whisper_sampling_strategy);
using whisper_full_fn = int (*)(whisper_context*, whisper_full_params, const float*, int);
using whisper_full_n_segments_fn = int (*)(whisper_context*);
using whisper_full_get_segment_text_fn = const char* (*)(whisper_context*, int);
using whisper_full_get_segment_t_fn = std::int64_t (*)(whisper_context*, int);
using whisper_free_fn = void (*)(whisper_context*);
}
