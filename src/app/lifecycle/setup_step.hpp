// The set-up step the shell runs once when the application starts: the main window from the kept
// configuration, the typesetter's ornament folder, then the links the program was started with.
// The window's own calls come from the shell; the order and the rules are here.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "src/app/lifecycle/startup.hpp"

namespace sorvel::app {

inline constexpr const char* kMainWindowShouldExist = "main window should exist";

// What the set-up step asks of the shell. `Entry` is the shell's window configuration entry.
template <class Entry>
struct SetupShell {
  // Builds and shows the main window from the kept entry; its failure ends start-up.
  std::function<Result<void>(const Entry&)> create_main_window;
  // The links the deep-link service reports for this start; nothing when it cannot say.
  std::function<std::optional<std::vector<std::string>>()> startup_links;
  // Whether the window "main" exists.
  std::function<bool()> main_window_exists;
  // Starts the detached thread that runs deep_link_delivery for the main window and `links`.
  std::function<void(std::vector<std::string> links)> start_link_delivery;
};

// Only a main window that cannot be created is answered as an error. Links with no main window
// to receive them end start-up (std::logic_error "main window should exist").
template <class Entry>
Result<void> setup_hook(const SetupShell<Entry>& shell, std::optional<Entry> kept) {
  if (kept) {
    if (auto created = shell.create_main_window(*kept); !created) return created;
  }
  resolve_ornament_folder();
  std::optional<std::vector<std::string>> links = shell.startup_links ? shell.startup_links() : std::nullopt;
  if (!links || links->empty()) return {};
  if (!shell.main_window_exists()) throw std::logic_error(kMainWindowShouldExist);
  shell.start_link_delivery(std::move(*links));
  return {};
}

}  // namespace sorvel::app
