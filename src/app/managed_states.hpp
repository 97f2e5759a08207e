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
#include <variant>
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
  bool unusable = false;  // set when a holder failed half-way; the commands then refuse
};

// Prepared World companion books, by id. The companion feature owns the contents.
struct WorldCompanions {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<void>> entries;
  bool unusable = false;  // set when a holder failed half-way; the commands then refuse
};

// What this application is doing in a live editing session: nothing, opening one (the ticket is
// the generation value the start or join reserved; arrival, the number of that call as it arrived),
// hosting one, or a guest in someone else's.
// A hosted or joined session carries its record and how to end it (the peers get their end, its
// threads joined); the collaboration commands own what the record holds.
struct CollabRole {
  struct Idle {};
  struct Connecting {
    std::uint64_t ticket = 0;
    std::uint64_t arrival = 0;
  };
  struct Host {
    std::shared_ptr<void> session;
    std::function<void()> stop;
    // Whether the session ended by itself (its server tasks only mark it ended, never taking the
    // role lock); such a role is read as free.
    std::function<bool()> ended;
  };
  struct Guest {
    std::shared_ptr<void> session;
    std::function<void()> stop;
  };
  std::variant<Idle, Connecting, Host, Guest> state;

  CollabRole() = default;
  template <class S>
  CollabRole(S s) : state(std::move(s)) {}
  template <class S>
  bool is() const {
    return std::holds_alternative<S>(state);
  }
  // Hosting a session that has ended by itself.
  bool host_ended() const {
    const auto* host = std::get_if<Host>(&state);
    return host && host->ended && host->ended();
  }
  // No session and none opening: idle, or hosting one that has ended by itself.
  bool free() const { return is<Idle>() || host_ended(); }
  // Hosting or joined: a session is open.
  bool in_session() const { return (is<Host>() && !host_ended()) || is<Guest>(); }
};

// Live collaboration: the role behind the "collab role" lock and the session generation.
struct CollabState {
  std::mutex mutex;
  bool unusable = false;  // set when a holder failed half-way; the guards then refuse
  CollabRole role;
  // Raised at every reservation and whenever a pending one is abandoned; a start or join installs
  // its role only while it still holds its ticket, and a session's events reach the front end only
  // while the counter equals its ticket.
  // Shared, so that a session's event filter checks it without reaching for the record itself.
  std::shared_ptr<std::atomic<std::uint64_t>> shared_generation =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::atomic<std::uint64_t>& generation = *shared_generation;
  // What is left of hosted sessions that ended by themselves and whose role was let go (their
  // threads to join); run with the lock released, by the next start, join or stop, and at exit.
  std::vector<std::function<void()>> ended_leftovers;
  // The clock of the sessions' waits and heartbeats; empty: the system's (tests set their own).
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// Ends the live session of the role if there is one; called once when the application exits.
void stop_collab_session(CollabState& state);

// Stops the ambient sound server if one runs; called once when the application exits.
void stop_ambient_transport(AmbientTransport& transport);

}  // namespace sorvel::app
