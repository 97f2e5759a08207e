#include "src/commands/collab/collab_commands.hpp"

#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/collab/client/frame_codec.hpp"
#include "src/collab/net/guest_client.hpp"
#include "src/collab/net/host_server.hpp"
#include "src/collab/net/lan_host.hpp"
#include "src/collab/net/relay_host.hpp"
#include "src/collab/relay/relay_address.hpp"
#include "src/collab/server/invitations.hpp"
#include "src/commands/collab/session_book_title.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::commands {
namespace {

using namespace sorvel::collab;

// The payload of the host role: the invitation it answered and the running host.
struct HostSession {
  // The latest call to arrive before this share reserved the role (app::calls_arrived): a call up
  // to it was given while another share, or none, was on.
  std::uint64_t calls_before = 0;
  // The number of the start call that opened this share (app::Call::arrival): a stop given before
  // it was meant for another share.
  std::uint64_t start_arrival = 0;
  CollabInvitation invitation;
  std::shared_ptr<HostHub> hub;
  std::shared_ptr<HostServer> server;
  std::shared_ptr<RelayHost> relay;
};

// The session record of a guest: when it goes, the session's channel ends with it.
struct LiveGuest {
  explicit LiveGuest(std::shared_ptr<GuestClient> c) : client(std::move(c)) {}
  LiveGuest(const LiveGuest&) = delete;
  LiveGuest& operator=(const LiveGuest&) = delete;
  ~LiveGuest() { client->drop_channel(); }
  std::shared_ptr<GuestClient> client;
};

app::Answer failed(const CollabError& error) { return make_error(collab_error_message(error)); }

// The "collab role" lock. A holder that fails while it holds the lock (an exception leaves its
// scope) leaves the role record unusable, so that the gates that read it refuse from then on.
class RoleLock {
 public:
  explicit RoleLock(app::CollabState& state)
      : state_(state), lock_(state.mutex), unwinding_(std::uncaught_exceptions()) {}
  ~RoleLock() {
    if (std::uncaught_exceptions() > unwinding_) state_.unusable = true;
  }
  RoleLock(const RoleLock&) = delete;
  RoleLock& operator=(const RoleLock&) = delete;

 private:
  app::CollabState& state_;
  std::lock_guard<std::mutex> lock_;
  int unwinding_;
};

// The connections' options: the system clock, or the one a test gave the state.
ConnectionOptions connection_options(app::CollabState& state) {
  ConnectionOptions options;
  RoleLock lock(state);
  if (state.clock) {
    options.clock = state.clock;
    options.clock_poll = std::chrono::milliseconds(2);
  }
  return options;
}

std::shared_ptr<HostSession> hosted(const app::CollabRole& role) {
  return std::static_pointer_cast<HostSession>(std::get<app::CollabRole::Host>(role.state).session);
}

std::shared_ptr<GuestClient> joined_client(const app::CollabRole& role) {
  return std::static_pointer_cast<LiveGuest>(std::get<app::CollabRole::Guest>(role.state).session)->client;
}

void shut_down_live_host(const std::shared_ptr<HostSession>& host);

// Caller holds the role lock. A hosted session that ended by itself (its relay went away, its
// listener failed) lets the role go here, so that the author can share again; its threads are
// joined later with the lock released, the thread that saw the end may be one of them.
void free_ended_host_locked(app::CollabState& state) {
  if (!state.role.host_ended()) return;
  state.ended_leftovers.push_back([host = hosted(state.role)] { shut_down_live_host(host); });
  state.role = app::CollabRole::Idle{};
}

// Joins what is left of hosted sessions that ended by themselves; it may wait on the network, so
// it runs with the role lock released.
void finish_ended_hosts(app::CollabState& state) {
  std::vector<std::function<void()>> leftovers;
  {
    RoleLock lock(state);
    free_ended_host_locked(state);
    leftovers.swap(state.ended_leftovers);
  }
  for (auto& leftover : leftovers) leftover();
}

// A role reserved: the ticket tells whether it is still theirs later; calls_before, the latest call
// to arrive before the reservation.
struct Reservation {
  std::uint64_t ticket = 0;
  std::uint64_t calls_before = 0;
};

// Reserves the role for a start or a join, the call numbered arrival.
std::variant<Reservation, CollabError> reserve_role(app::CollabState& state, std::uint64_t arrival) {
  finish_ended_hosts(state);
  RoleLock lock(state);
  free_ended_host_locked(state);  // ended meanwhile: its threads are joined by a later call
  if (state.role.is<app::CollabRole::Host>()) return CollabError::of(CollabErrorKind::AlreadyHosting);
  if (!state.role.is<app::CollabRole::Idle>()) return CollabError::of(CollabErrorKind::InOtherSession);
  const std::uint64_t ticket = state.generation.fetch_add(1) + 1;
  state.role = app::CollabRole::Connecting{ticket, arrival};
  return Reservation{ticket, app::calls_arrived()};
}

// Installs the new role (idle after a failed start or join) while the reservation still stands.
// Abandoned meanwhile: the role stays as it is and a session that came too late is ended, after
// the lock is let go.
bool install_role(app::CollabState& state, std::uint64_t ticket, app::CollabRole new_role) {
  {
    RoleLock lock(state);
    const auto* connecting = std::get_if<app::CollabRole::Connecting>(&state.role.state);
    if (connecting && connecting->ticket == ticket) {
      state.role = std::move(new_role);
      return true;
    }
  }
  if (auto* host = std::get_if<app::CollabRole::Host>(&new_role.state); host && host->stop) host->stop();
  if (auto* guest = std::get_if<app::CollabRole::Guest>(&new_role.state); guest && guest->stop) guest->stop();
  return false;
}

// The event sink of one session: its events reach the front end only while that session is the
// current one, and a guest session that ended by itself frees the role. The role record is held
// weakly: a session that outlives it still speaks, but has no role to free.
class SessionEventFilter {
 public:
  SessionEventFilter(app::AppContext& app, std::weak_ptr<app::CollabState> role,
                     std::shared_ptr<const std::atomic<std::uint64_t>> generation, std::uint64_t ticket)
      : app_(&app), role_(std::move(role)), generation_(std::move(generation)), ticket_(ticket) {}

  void operator()(std::string_view name, const EventPayload& payload) const {
    if (generation_->load() != ticket_) return;
    if (name == "collab-session-closed") {
      auto held = role_.lock();
      if (!held) return;
      app::CollabState& state = *held;
      // The role is free before the front end hears of the end, so that it may join again at
      // once; a join still opening is abandoned (it answers that it was cancelled).
      RoleLock lock(state);
      if (state.generation.load() != ticket_ ||
          !(state.role.is<app::CollabRole::Guest>() || state.role.is<app::CollabRole::Connecting>()))
        return;
      state.role = app::CollabRole::Idle{};
      state.generation += 1;
    }
    (void)app_->emit(name, payload.text());
  }

 private:
  app::AppContext* app_;
  std::weak_ptr<app::CollabState> role_;
  std::shared_ptr<const std::atomic<std::uint64_t>> generation_;
  std::uint64_t ticket_;
};

// The role record as the application holds it, weakly: empty for a record it does not hold.
std::weak_ptr<app::CollabState> held_role_record(app::AppContext& app, app::CollabState& state) {
  std::weak_ptr<app::CollabState> role = app.states().shared<app::CollabState>();
  if (role.lock().get() != &state) role = {};
  return role;
}

}  // namespace

collab::EventEmitter make_session_event_filter(app::AppContext& app, app::CollabState& state,
                                               std::uint64_t ticket) {
  return SessionEventFilter(app, held_role_record(app, state), state.shared_generation, ticket);
}

namespace {

// The network side of a stopped host: flushing the end to the guests and joining the loops.
// It waits on the network, so it runs with the role lock released.
void shut_down_live_host(const std::shared_ptr<HostSession>& host) {
  if (host->relay) host->relay->shut_down();
  host->server->shut_down();
}

void stop_live_host(const std::shared_ptr<HostSession>& host) {
  stop_host_session(*host->hub);
  shut_down_live_host(host);
}

app::Answer collab_host_start(app::Call& call) {
  auto host_name = call.arg<std::string>("hostName");
  auto project_path = call.arg<std::string>("projectPath");
  auto code = call.optional_arg<std::string>("code");
  auto token = call.optional_arg<std::string>("token");
  auto& state = call.state<app::CollabState>("state");
  const std::string relay = relay_url();
  auto reserved = reserve_role(state, call.arrival());
  if (auto* e = std::get_if<CollabError>(&reserved)) return failed(*e);
  const std::uint64_t ticket = std::get<Reservation>(reserved).ticket;
  auto events = make_session_event_filter(call.app(), state, ticket);
  auto refuse = [&](const CollabError& e) {
    install_role(state, ticket, app::CollabRole::Idle{});
    return failed(e);
  };
  auto titled = session_book_title(project_path);
  if (!titled) return refuse({CollabErrorKind::StartFailed, titled.error(), 0, 0, 0});
  const std::string title = std::move(*titled);
  auto live = std::make_shared<HostSession>();
  live->calls_before = std::get<Reservation>(reserved).calls_before;
  live->start_arrival = call.arrival();
  CollabInvitation invitation;
  NetRuntime& runtime = shared_net_runtime();
  HostServerOptions server_options;
  server_options.connection = connection_options(state);
  // A token of white space only, a no-break space among it, means the local network.
  const std::string relay_token = token ? persistence::trim_unicode_space(*token) : std::string();
  if (!relay_token.empty()) {
    const SteadyTime latest = server_options.connection.clock() + kRoomOpenLimit;
    auto room =
        open_relay_room(runtime, relay, relay_token, host_name, title, server_options.connection, latest);
    if (auto* e = std::get_if<CollabError>(&room)) return refuse(*e);
    auto& opened = std::get<RelayRoom>(room);
    live->hub = new_host_session(opened.code, host_name, title, events, server_options.connection.clock);
    live->server = std::make_shared<HostServer>(runtime, live->hub, server_options);
    live->relay = spawn_relay_host(live->server, opened.connection, std::move(opened.received));
    live->relay->await_settled();
    invitation = {opened.code, relay_invitation_link(opened.code), "relay", std::nullopt, std::nullopt};
  } else {
    auto started =
        start_lan_host(runtime, events, host_name, title,
                       code ? std::optional<std::string_view>(*code) : std::nullopt, server_options);
    if (auto* e = std::get_if<CollabError>(&started)) return refuse(*e);
    auto& lan = std::get<LanHost>(started);
    live->hub = std::move(lan.session);
    live->server = std::move(lan.server);
    invitation = std::move(lan.invitation);
  }
  live->invitation = invitation;
  // Stopped while starting: the host is stopped at once and nothing of it reaches the front end.
  auto ended = [hub = live->hub] { return hub->ended(); };
  if (!install_role(state, ticket, app::CollabRole::Host{live, [live] { stop_live_host(live); }, ended}))
    return failed(CollabError::of(CollabErrorKind::Cancelled));
  // Ended before the answer (the relay refused the room or went away at once): no invitation to a
  // session that is over, and a refusal in the words of its reason.
  if (ended()) {
    finish_ended_hosts(state);
    if (!live->relay) return failed(CollabError::of(CollabErrorKind::SessionEnded));
    return failed(CollabError::of(live->relay->refusal().value_or(CollabErrorKind::RelayUnavailable)));
  }
  return write_collab_invitation(invitation);
}

using Done = CollabResult<std::monostate>;

// Runs f with the hosted session under the role lock, or answers "not hosting".
template <class F>
Done with_hosted_session(app::CollabState& state, F f) {
  RoleLock lock(state);
  free_ended_host_locked(state);
  if (!state.role.is<app::CollabRole::Host>()) return CollabError::of(CollabErrorKind::NotHosting);
  return f(*hosted(state.role));
}

Done with_host_kick(app::CollabState& state, const std::string& guest_id) {
  return with_hosted_session(state, [&](HostSession& s) { return kick_guest(*s.hub, guest_id); });
}

// A send belongs to the share that was on when it arrived: one whose task runs only after that
// share ended and another began would give the old share's words to the new one's guests.
Done with_host_send(app::CollabState& state, std::uint64_t arrival, const json::Value& payload,
                    const std::optional<std::string>& to) {
  return with_hosted_session(state, [&](HostSession& s) -> Done {
    if (arrival <= s.calls_before) return CollabError::of(CollabErrorKind::SessionEnded);
    return host_send_payload(*s.hub, payload, to);
  });
}

app::Answer answer_of(const Done& done) {
  if (auto* e = std::get_if<CollabError>(&done)) return failed(*e);
  return app::null_answer();
}

// Hosting: the role is freed and the session stopped, still under the role lock, so no new start
// can reserve before its guests have been told and its own "collab-host-stopped" has gone out
// (the counter does not move for a stop). The stopped host comes back for its network side to
// be let go outside the lock. Connecting: the start in progress is abandoned (no host comes back).
// A stop that arrived before the call that opened the current share or start (one held back in
// the task queue) was meant for an earlier share: it leaves this one alone and no host comes back.
CollabResult<std::shared_ptr<HostSession>> take_host_role(app::CollabState& state, std::uint64_t arrival) {
  RoleLock lock(state);
  free_ended_host_locked(state);
  if (const auto* connecting = std::get_if<app::CollabRole::Connecting>(&state.role.state)) {
    if (arrival < connecting->arrival) return std::shared_ptr<HostSession>();
    state.role = app::CollabRole::Idle{};
    state.generation += 1;
    return std::shared_ptr<HostSession>();
  }
  if (!state.role.is<app::CollabRole::Host>()) return CollabError::of(CollabErrorKind::NotHosting);
  auto host = hosted(state.role);
  if (arrival < host->start_arrival) return std::shared_ptr<HostSession>();
  state.role = app::CollabRole::Idle{};
  stop_host_session(*host->hub);
  return host;
}

app::Answer collab_host_send(app::Call& call) {
  auto payload = call.arg<json::Value>("payload");
  auto to = call.optional_arg<std::string>("to");
  return answer_of(with_host_send(call.state<app::CollabState>("state"), call.arrival(), payload, to));
}

app::Answer collab_host_kick(app::Call& call) {
  auto guest_id = call.arg<std::string>("guestId");
  return answer_of(with_host_kick(call.state<app::CollabState>("state"), guest_id));
}

app::Answer collab_host_stop(app::Call& call) {
  auto& state = call.state<app::CollabState>("state");
  auto taken = take_host_role(state, call.arrival());
  finish_ended_hosts(state);
  if (auto* e = std::get_if<CollabError>(&taken)) return failed(*e);
  // An ended session takes no one in, so its listener may close after the lock.
  if (auto& host = std::get<std::shared_ptr<HostSession>>(taken)) shut_down_live_host(host);
  return app::null_answer();
}

app::Answer collab_join(app::Call& call) {
  auto host = call.optional_arg<std::string>("host");
  auto port = call.optional_arg<std::uint16_t>("port");
  auto code = call.arg<std::string>("code");
  auto name = call.arg<std::string>("name");
  auto& state = call.state<app::CollabState>("state");
  const std::string relay = relay_url();
  auto reserved = reserve_role(state, call.arrival());
  if (auto* e = std::get_if<CollabError>(&reserved)) return failed(*e);
  const std::uint64_t ticket = std::get<Reservation>(reserved).ticket;
  auto events = make_session_event_filter(call.app(), state, ticket);
  auto refuse = [&](const CollabError& e) {
    install_role(state, ticket, app::CollabRole::Idle{});
    return failed(e);
  };
  if (host.has_value() != port.has_value())
    return refuse(CollabError::unreadable("a session address needs both a host and a port, or neither"));
  auto endpoint = host ? local_endpoint(*host, *port, code, name) : relay_endpoint(relay, code, name);
  if (auto* e = std::get_if<CollabError>(&endpoint)) return refuse(*e);
  GuestOptions guest_options;
  guest_options.connection = connection_options(state);
  auto joined = join_session(shared_net_runtime(), std::get<SessionEndpoint>(endpoint), guest_options,
                             std::move(events));
  if (auto* e = std::get_if<CollabError>(&joined)) return refuse(*e);
  auto client = std::get<std::shared_ptr<GuestClient>>(joined);
  auto leave_and_join = [client] {
    client->shutdown_guest_client();
    client->join();
  };
  if (!install_role(state, ticket,
                    app::CollabRole::Guest{std::make_shared<LiveGuest>(client), leave_and_join}))
    return failed(CollabError::of(CollabErrorKind::Cancelled));
  return write_join_result(client->joined());
}

Done with_guest_send(app::CollabState& state, const json::Value& payload) {
  RoleLock lock(state);
  if (!state.role.is<app::CollabRole::Guest>()) return CollabError::of(CollabErrorKind::NotInSession);
  return send_guest_op(*joined_client(state.role), payload);
}

app::Answer collab_guest_send(app::Call& call) {
  auto payload = call.arg<json::Value>("payload");
  return answer_of(with_guest_send(call.state<app::CollabState>("state"), payload));
}

// Caller holds the role lock, with the guest role. The bye and the close go out before the
// session's record goes and ends its channel; the connection then ends without an event.
void close_guest_role_locked(app::CollabState& state) {
  joined_client(state.role)->shutdown_guest_client();
  state.role = app::CollabRole::Idle{};
}

// Caller holds the role lock: a join still opening is abandoned.
void abandon_join_locked(app::CollabState& state) {
  state.role = app::CollabRole::Idle{};
  state.generation += 1;
}

Done take_guest_role(app::CollabState& state) {
  RoleLock lock(state);
  if (state.role.is<app::CollabRole::Connecting>()) {
    abandon_join_locked(state);
    return std::monostate{};
  }
  if (!state.role.is<app::CollabRole::Guest>()) return CollabError::of(CollabErrorKind::NotInSession);
  close_guest_role_locked(state);
  return std::monostate{};
}

// Leaves the guest session it was given, with its durable operations still pending; nothing when
// that session has already ended or been replaced.
std::optional<json::Array> take_guest_role_after_drain(app::CollabState& state,
                                                       const std::shared_ptr<GuestClient>& client) {
  RoleLock lock(state);
  if (!state.role.is<app::CollabRole::Guest>() || joined_client(state.role) != client) return std::nullopt;
  json::Array pending;
  for (auto& payload : pending_op_payloads(*client)) pending.push_back(std::move(payload));
  close_guest_role_locked(state);
  return pending;
}

app::Answer pending_ops_answer(json::Array pending) {
  return app::json_answer(json::Value(json::Object{{"pendingOps", json::Value(std::move(pending))}}));
}

app::Answer collab_leave(app::Call& call) {
  bool drain = call.optional_arg<bool>("drain").value_or(false);
  auto& state = call.state<app::CollabState>("state");
  auto leave_now = [&] {
    auto taken = take_guest_role(state);
    if (auto* e = std::get_if<CollabError>(&taken)) return failed(*e);
    return pending_ops_answer({});
  };
  if (!drain) return leave_now();
  std::shared_ptr<GuestClient> client;
  bool connecting = false;
  {
    RoleLock lock(state);
    connecting = state.role.is<app::CollabRole::Connecting>();
    if (!connecting) {
      if (!state.role.is<app::CollabRole::Guest>())
        return failed(CollabError::of(CollabErrorKind::NotInSession));
      client = joined_client(state.role);
    }
  }
  // A join still opening has nothing to drain: it is left as without waiting, whatever it has
  // become meanwhile.
  if (connecting) return leave_now();
  // Waits up to two seconds for the host to confirm the edits that must not be lost.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    {
      std::lock_guard lock(client->pending().mutex);
      bool durable = false;
      for (const auto& entry : client->pending().entries)
        durable = durable || is_queued_operation_kind(entry.frame);
      if (!durable || client->pending().closed || std::chrono::steady_clock::now() >= until) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto pending = take_guest_role_after_drain(state, client);
  if (!pending) return failed(CollabError::of(CollabErrorKind::Cancelled));
  return pending_ops_answer(std::move(*pending));
}

CollabStatus role_status(app::CollabState& state) {
  RoleLock lock(state);
  free_ended_host_locked(state);
  if (state.role.is<app::CollabRole::Host>()) return {"host", host_participants(*hosted(state.role)->hub)};
  if (state.role.is<app::CollabRole::Guest>())
    return {"guest", joined_client(state.role)->guest_participants()};
  return {"idle", {}};
}

app::Answer collab_status(app::Call& call) {
  return write_collab_status(role_status(call.state<app::CollabState>("state")));
}

}  // namespace

void register_collab_commands(app::AppContext& app) {
  app::register_command(app, "collab_host_start", collab_host_start);
  app::register_command(app, "collab_host_send", collab_host_send);
  app::register_command(app, "collab_host_kick", collab_host_kick);
  app::register_command(app, "collab_host_stop", collab_host_stop);
  app::register_command(app, "collab_join", collab_join);
  app::register_command(app, "collab_guest_send", collab_guest_send);
  app::register_command(app, "collab_leave", collab_leave);
  app::register_command(app, "collab_status", collab_status);
}

}  // namespace sorvel::commands
