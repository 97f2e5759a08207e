// Shared libraries opened on first use rather than linked: each brings libraries of its own whose
// loading would cost every start of the program, headless commands included.
#pragma once

#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "json/result.hpp"

namespace sorvel::platform {

// A function to find by its exported name, and the caller's pointer that receives it.
struct FunctionSlot {
  const char* name;
  void* slot;
  void (*store)(void* slot, void* address);
};

template <typename Function>
FunctionSlot function_slot(const char* name, Function& slot) {
  static_assert(std::is_pointer_v<Function> && std::is_function_v<std::remove_pointer_t<Function>>);
  return {name, &slot, [](void* target, void* address) {
            *static_cast<Function*>(target) = reinterpret_cast<Function>(address);
          }};
}

// Why a library's functions are not there.
struct LoadFailure {
  enum class Step { Open, Find };
  Step step;
  // Open: the loader's reasons, one for each name tried, joined by "; " (empty when it gave
  // none). Find: the name of the first function missing.
  std::string reason;
};

// Opens the first of `sonames` that loads and fills every slot of `functions` from it; when one
// is missing, every slot is left null. A library once opened is never closed: it may have
// registered types or threads of its own.
std::optional<LoadFailure> load_functions(std::initializer_list<const char*> sonames,
                                          std::initializer_list<FunctionSlot> functions);

// A table of functions that `load` fills on the first call of `functions()`, from whichever thread
// comes first; every later call, from any thread, answers the same. A load that throws (memory
// running out) passes the exception on and leaves the table unloaded: the next call tries again
// (std::call_once's rule, which libstdc++ leaves to glibc's pthread_once; it keeps it since 2.34).
// Declared `constinit` at namespace scope, it costs nothing until then.
template <typename Functions>
class LazyLibrary {
 public:
  // Fills the table, or says why it cannot in the words its callers show.
  using Load = Result<void> (*)(Functions&);

  constexpr explicit LazyLibrary(Load load) : load_(load) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The table, or null when it could not be filled.
  const Functions* functions() {
    std::call_once(once_, [this] { outcome_ = load_(functions_); });
    return *outcome_ ? &functions_ : nullptr;
  }

  // Why `functions()` answers null (empty while it does not).
  const std::string& problem() {
    functions();
    return outcome_->error();
  }

 private:
  Load load_;
  std::once_flag once_;
  Functions functions_{};
  // Empty until the first load: clang cannot build a std::string in a constant initializer.
  std::optional<Result<void>> outcome_;
};

}  // namespace sorvel::platform
