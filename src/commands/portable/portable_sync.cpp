/*
 * Refreshes a book's portable folder in the background and reports the outcome as an event. A
 * change enters the book in a shared queue and starts one worker; changes that arrive while it
 * runs only set a flag, which makes the worker go round again. The refresh itself runs under the
 * portable lock, and the event goes out after that lock is released.
 */
#include "src/commands/portable/portable_sync.hpp"

#include <sys/stat.h>

#include <map>
#include <system_error>

#include "json/text.hpp"
#include "src/app/runtime.hpp"
#include "src/commands/portable/portable_refresh.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::commands::portable {

namespace {

std::mutex queue_mutex;
// Projects with a refresh running or about to run, and whether another change came meanwhile.
std::map<fs::path, bool>& portable_refresh_queue() {
  static std::map<fs::path, bool> queue;
  return queue;
}

}  // namespace

// Not recursive: a caller that already holds it must not call `refresh_portable_with_event`, which
// takes it itself.
std::mutex& portable_lock() {
  static std::mutex lock;
  return lock;
}

void refresh_portable_with_event(app::AppContext& app, const std::string& project) {
  PortableStatus status;
  {
    std::lock_guard lock(portable_lock());
    auto settings_path = portable_settings_path(project);
    if (!settings_path) {
      status = failure_status(settings_path.error());
    } else if (auto settings = read_portable_settings(*settings_path); !settings) {
      status = failure_status(settings.error());
    } else if (!*settings) {
      return;  // disconnected meanwhile
    } else {
      auto refreshed = refresh_portable_folder(*settings_path, project, std::move(**settings));
      status = refreshed ? std::move(*refreshed) : failure_status(refreshed.error());
    }
  }
  std::string payload = "[";
  json::append_quoted(payload, project);
  payload += "," + json::write_compact(status) + "]";
  (void)app.emit("portable-manuscript-status", payload);
}

void sync_portable_after_draft_change(app::AppContext& app, const std::string& project) {
  auto settings_path = portable_settings_path(project);
  if (!settings_path) return;
  // Checked without the portable lock, so the settings may vanish before the worker reads them;
  // the refresh then returns without an event.
  auto metadata = persistence::followed_metadata(*settings_path);
  if (!metadata || !*metadata || !S_ISREG((*metadata)->st_mode)) return;
  // Spellings with and without a trailing separator share one queue entry.
  fs::path key = persistence::without_trailing_separators(project);
  {
    std::lock_guard lock(queue_mutex);
    auto [at, added] = portable_refresh_queue().try_emplace(key, false);
    if (!added) {
      // Three changes during one run set the same flag, so they cost one more refresh, not three.
      at->second = true;
      return;
    }
  }
  auto refresh = [&app, project, key] {
    for (;;) {
      try {
        refresh_portable_with_event(app, project);
      } catch (...) {
      }
      // Testing the flag and erasing the entry under one lock means a change either sets the flag
      // in time or finds no entry and starts a new worker.
      std::lock_guard lock(queue_mutex);
      auto at = portable_refresh_queue().find(key);
      if (at == portable_refresh_queue().end() || !at->second) {
        if (at != portable_refresh_queue().end()) portable_refresh_queue().erase(at);
        return;
      }
      at->second = false;
    }
  };
  try {
    app.runtime().spawn_blocking(std::move(refresh));
  } catch (const std::system_error&) {
    // No thread could take the refresh: its place in the queue goes back, so the next change
    // tries again instead of finding a refresh that never runs.
    std::lock_guard lock(queue_mutex);
    portable_refresh_queue().erase(key);
  }
}

}  // namespace sorvel::commands::portable
