// The application handle every command receives: runtime, managed states, events and
// the services of the window when there is one. Built once by start-up.
//
// Without a window (`sorvel invoke`, tests) `shell` is null and the commands that need it
// answer as the desktop does without one.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/app/command_table.hpp"
#include "src/app/events.hpp"
#include "src/app/runtime.hpp"
#include "src/app/state_registry.hpp"
#include "src/platform/path_resolver.hpp"

namespace sorvel::model {
struct Reminder;
}

namespace sorvel::app {

class Call;
using Answer = Result<std::string>;  // compact JSON text of the answer, or the error text
using Handler = Answer (*)(Call&);

// The window's services that commands ask for. Implemented by the window; every method
// may be called from any thread unless it says otherwise.
class Shell {
 public:
  virtual ~Shell() = default;
  // Asks the event loop to end with `code`; the exit guard sees the request first.
  virtual void request_exit(int code) = 0;
  // Runs `work` on the main thread later; fails when the loop no longer takes work.
  virtual Result<void> run_on_main_thread(std::function<void()> work) = 0;
  // Sets the title of the window labelled `label`; false when there is no such window.
  // Main thread only.
  virtual bool set_window_title(std::string_view label, std::string_view title) = 0;
  // Shows, unminimizes and focuses the main window (a second launch of the program).
  // Main thread only.
  virtual void present_main_window() {}
};

// The window a call came from (the injected `window` parameter).
class CallingWindow {
 public:
  virtual ~CallingWindow() = default;
  virtual std::string label() const = 0;
  // Sets the web view's zoom factor; the error text when the view refuses.
  virtual Result<void> set_zoom(double factor) = 0;
};

// A plug-in in the start-up order. On this desktop the services behind the names are
// the window's and the platform layer's; the list keeps the order start-up promises.
struct Plugin {
  std::string name;
};

class AppContext {
 public:
  explicit AppContext(unsigned task_threads = 0, unsigned blocking_threads = 0,
                      ThreadStarter start_thread = {});
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  Runtime& runtime() { return runtime_; }
  StateRegistry& states() { return states_; }

  // Events go to the front end through this sink; a NullEventSink until one is set.
  EventSink& events() { return *events_; }
  void set_event_sink(EventSink* sink);

  // Emits an event whose payload is compact JSON text; errors are for the caller to ignore.
  Result<void> emit(std::string_view name, std::string_view payload_json) {
    return events().emit(name, payload_json);
  }

  Shell* shell = nullptr;

  // The shell's path resolver: where the program's resources and the user's data are.
  platform::PathResolver paths = platform::desktop_path_resolver();

  // Whether self-update is configured; set by the update module at start-up.
  std::function<bool()> update_supported;
  // Shows a file or folder selected in the system file manager; the error text on
  // failure. Empty: the desktop's own (the file manager over D-Bus, else xdg-open).
  std::function<Result<void>(const std::filesystem::path&)> reveal_in_file_manager;
  // Replaces the reminders shown while the window's loop runs; empty without a window.
  std::function<void(const std::vector<model::Reminder>&)> schedule_reminders;

  // Handlers by command-table index; an empty slot answers the not-available text.
  void set_handler(std::size_t index, Handler handler) { handlers_[index] = handler; }
  Handler handler(std::size_t index) const { return handlers_[index]; }

  // Plug-ins in registration order.
  void add_plugin(Plugin plugin);
  std::vector<std::string> plugin_names() const;
  std::vector<Plugin>& plugins() { return plugins_; }

 private:
  NullEventSink null_events_;
  EventSink* events_ = &null_events_;
  StateRegistry states_;
  std::array<Handler, command_count> handlers_{};
  std::vector<Plugin> plugins_;
  Runtime runtime_;  // last member: its threads stop first, while everything they use still lives
};

}  // namespace sorvel::app
