// The answers of the shell's application module that come from the context alone, and the
// start-up's two steps around the context: building it on a thread with a deep stack, and
// taking the main window's entry out of it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/appconfig/app_context.hpp"

namespace sorvel::appconfig {

// The builder is one long sequence of small texts, lists and maps: it gets a stack of its own.
inline constexpr std::size_t kContextBuilderStack = 8u << 20;

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it. A thread that
// cannot be started fails with "unable to create thread with NMiB stack: " and the cause.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

// `build_app_context` run on a thread with an 8 MiB stack, the caller waiting for it. The outer
// error is a thread that could not be started; the inner one a failure while building.
Result<Result<AppContext>> build_app_context_on_own_thread(const FrontEndAssets& assets);

// The entry labelled "main" whose `create` flag is set: its flag is cleared in the context (the
// shell does not open it by itself) and a copy is returned for the start-up to open.
std::optional<WindowConfig> take_main_window(AppContext& context);

// What start-up's first two steps leave for the rest: the built configuration, its main
// window's entry taken out (absent when none is marked for creation).
struct WindowStart {
  std::unique_ptr<AppContext> context;
  std::optional<WindowConfig> main_entry;
};

// The window program's run order. First the configuration is built on its own 8 MiB thread and
// joined, and the main window's entry taken out; nothing else of the program exists or runs
// until then. Only then does `rest` run (states, the single-instance guard, UpdateState, the
// plug-ins, the commands, the window and its loop) and its exit code is answered. When the
// configuration cannot be made, its line goes to standard error, `rest` never runs and the exit
// code is 1 (the thread could not start) or 101 (the build failed on it).
int start_window_program(const FrontEndAssets& assets, const std::function<int(WindowStart)>& rest);

// The JSON answer of the application module's `name`, `version`, `identifier` or
// `default_window_icon` (an object with `width`, `height` and the `rgba` bytes, or null without
// an icon); nothing for any other command.
std::optional<std::string> app_module_answer(const AppContext& context, std::string_view command);

}  // namespace sorvel::appconfig
