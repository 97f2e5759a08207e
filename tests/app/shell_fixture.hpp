// A started application with a fake window, as the shell's command tests use it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"

namespace sorvel::app::testing {

// Stands in for the real shell by recording what it is asked to do, so tests can inspect exit
// codes and titles afterwards.
class FakeShell final : public Shell {
 public:
  void request_exit(int code) override { exit_codes.push_back(code); }
  // Work waits like the main loop's queue until run_main_loop().
  Result<void> run_on_main_thread(std::function<void()> work) override {
    // Refused work is not queued, so it cannot run in a later loop.
    if (refuse_work) return make_error("the event loop has ended");
    queued.push_back(std::move(work));
    return {};
  }
  bool set_window_title(std::string_view label, std::string_view title) override {
    if (label != "main") return false;
    titles.emplace_back(title);
    return true;
  }
  void run_main_loop() {
    // Work is taken off the queue before it runs, so it may queue more; the loop goes on until
    // that is done too.
    while (!queued.empty()) {
      auto work = std::move(queued.front());
      queued.pop_front();
      work();
    }
  }
  std::vector<int> exit_codes;
  std::deque<std::function<void()>> queued;
  std::vector<std::string> titles;
  bool refuse_work = false;
};

class FakeWindow final : public CallingWindow {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  Result<void> set_zoom(double factor) override {
    // A refusal leaves the last accepted zoom in place.
    if (refuse_zoom) return make_error("the view is gone");
    zoom = factor;
    return {};
  }
  double zoom = 1;
  bool refuse_zoom = false;

 private:
  std::string label_;
};

struct ShellTest : ::testing::Test {
  ShellTest() : app(2, 2) {
    // The sink and the shell are connected before startup, so they are already in place when the
    // application starts.
    app.set_event_sink(&events);
    app.shell = &shell;
    StartupOptions options;
    options.register_commands = commands::register_all_commands;
    start_application(app, options);
  }
  // Blocks until the command answers. Without a window the command has no caller, which some tests
  // rely on.
  Answer call(std::string name, std::string args = "", std::shared_ptr<CallingWindow> window = nullptr) {
    return invoke_and_wait(app, CommandRequest{std::move(name), std::move(args), false, std::move(window)});
  }
  RecordingEventSink events;
  FakeShell shell;
  // Declared last, so it is destroyed first, while the sink and shell it points to still exist.
  AppContext app;
};

}  // namespace sorvel::app::testing
