// The guard around every narration audio step: an unexpected internal failure (an exception
// escaping the step) becomes one sentence naming what Sorvel was doing; ordinary error results
// of the step pass through unchanged.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/result.hpp"

namespace sorvel::audio {

std::string audio_engine_failure(std::string_view action);

template <typename T>
inline constexpr bool is_result_v = false;
template <typename T>
inline constexpr bool is_result_v<Result<T>> = true;

// "not implemented" from a decoder becomes a sentence naming the formats that work.
std::string friendly_audio_error(std::string_view text);

template <typename Step>
auto audio_engine_guard(std::string_view action, Step&& step) {
  using Out = std::invoke_result_t<Step>;
  if constexpr (is_result_v<Out>) {
    try {
      return step();
    } catch (...) {
      return Out(make_error(audio_engine_failure(action)));
    }
  } else {
    try {
      return Result<Out>(step());
    } catch (...) {
      return Result<Out>(make_error(audio_engine_failure(action)));
    }
  }
}

}  // namespace sorvel::audio
