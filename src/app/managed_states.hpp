// The managed states the shell registers at start-up, in this order:
//   ExitState, DesktopState, AmbientTransport, ManuscriptImports, WorldCompanions,
//   CollabState, (single-instance guard), UpdateState.
// The shell touches only the parts declared here; the features that own the other
// states grow them in place.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::app {

// The exit guard: the application stays open until the front end confirms the exit.
struct ExitState {
  std::atomic<bool> exit_allowed{false};  // never goes back to false
};

// The desktop bridge: open requests queued for the front end and the number of the
// last accepted document state (the window title follows the last one).
struct DesktopState {
  std::mutex open_requests_mutex;
  std::deque<std::string> open_requests;
  std::atomic<std::uint64_t> document_generation{0};
};

// The ambient sound slot: at most one registered playback request and, once its stream runs,
// the stream's server. Dropping the registration aborts the server's task.
struct AmbientTransport {
  struct RunningServer {
    std::function<void()> abort;  // stops the server's task
    std::string address;
  };
  struct AmbientRegistration {
    std::string request;  // the front end's identifier exactly as given
    std::optional<RunningServer> server;
  };
  std::mutex mutex;
  std::optional<AmbientRegistration> registration;
};

// Prepared manuscript imports, by preparation id. The import feature owns the contents.
struct ManuscriptImports {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<void>> prepared;
};

// Prepared World companion books, by id. The companion feature owns the contents.
struct WorldCompanions {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<void>> entries;
  bool unusable = false;  // set when a holder failed half-way; the commands then refuse
};

// Live collaboration, as far as the shell's guards use it: the session lock and
// whether a live editing session is open.
struct CollabState {
  std::mutex mutex;
  bool unusable = false;  // set when a holder failed half-way; the guards then refuse
  bool live_session_open = false;
  // 0 idle, 1 a session being started or joined, 2 host, 3 guest.
  std::uint8_t role = 0;
  // Raised at every reservation; a start or join installs its role only while it still holds
  // the latest one, and a session's events reach the front end only while its own is current.
  std::uint64_t generation = 0;
  std::atomic<std::uint64_t> events_generation{0};
  std::shared_ptr<void> live;  // the hosted or joined session of the role
  // Ends `live` as leaving or stopping would (the peers get their end), its threads joined.
  std::function<void()> stop_live;
  // The clock of the sessions' waits and heartbeats; empty: the system's (tests set their own).
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// Ends the live session of the role if there is one; called once when the application exits.
void stop_collab_session(CollabState& state);

// Stops the ambient sound server if one runs; called once when the application exits.
void stop_ambient_transport(AmbientTransport& transport);

}  // namespace sorvel::app
