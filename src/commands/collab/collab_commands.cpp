#include "src/commands/collab/collab_commands.hpp"

#include <functional>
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

namespace sorvel::commands {
namespace {

using namespace sorvel::collab;

constexpr std::uint8_t kIdle = 0, kConnecting = 1, kHost = 2, kGuest = 3;

struct LiveHost {
  std::shared_ptr<HostSession> session;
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

// The connections' options: the system clock, or the one a test gave the state.
ConnectionOptions connection_options(app::CollabState& state) {
  ConnectionOptions options;
  std::lock_guard lock(state.mutex);
  if (state.clock) {
    options.clock = state.clock;
    options.clock_poll = std::chrono::milliseconds(2);
  }
  return options;
}

// Reserves the role for a start or a join; the ticket tells whether it is still theirs later.
std::variant<std::uint64_t, CollabError> reserve_role(app::CollabState& state) {
  std::lock_guard lock(state.mutex);
  if (state.role == kHost) return CollabError::of(CollabErrorKind::AlreadyHosting);
  if (state.role != kIdle) return CollabError::of(CollabErrorKind::InOtherSession);
  state.role = kConnecting;
  state.generation += 1;
  state.events_generation = state.generation;
  return state.generation;
}

void release_reservation(app::CollabState& state, std::uint64_t ticket) {
  std::lock_guard lock(state.mutex);
  if (state.generation == ticket && state.role == kConnecting) state.role = kIdle;
}

// Installs the role when the reservation still stands; false when it was abandoned.
bool install_role(app::CollabState& state, std::uint64_t ticket, std::uint8_t role,
                  std::shared_ptr<void> live, std::function<void()> stop) {
  std::lock_guard lock(state.mutex);
  if (state.generation != ticket || state.role != kConnecting) return false;
  state.role = role;
  state.live = std::move(live);
  state.stop_live = std::move(stop);
  state.live_session_open = true;
  return true;
}

void clear_role(app::CollabState& state) {
  state.role = kIdle;
  state.live_session_open = false;
  state.live.reset();
  state.stop_live = nullptr;
}

// Every event of one session goes through here: it reaches the front end only while that
// session is the current one, and a guest session that ended by itself frees the role.
EventEmitter session_events(app::AppContext& app, app::CollabState& state, std::uint64_t ticket) {
  return [&app, &state, ticket](std::string_view name, EventPayload payload) {
    if (state.events_generation.load() != ticket) return;
    if (name == "collab-session-closed") {
      // The role is free before the front end hears of the end, so that it may join again at
      // once; a join still opening is abandoned (it answers that it was cancelled).
      std::lock_guard lock(state.mutex);
      if (state.generation != ticket || (state.role != kGuest && state.role != kConnecting)) return;
      clear_role(state);
      state.generation += 1;
      state.events_generation = state.generation;
    }
    (void)app.emit(name, payload.text());
  };
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// The network side of a stopped host: flushing the end to the guests and joining the loops.
// It waits on the network, so it runs with the role lock released.
void shut_down_live_host(const std::shared_ptr<LiveHost>& host) {
  if (host->relay) host->relay->shut_down();
  host->server->shut_down();
}

void stop_live_host(const std::shared_ptr<LiveHost>& host) {
  stop_host_session(*host->session);
  shut_down_live_host(host);
}

app::Answer collab_host_start(app::Call& call) {
  auto host_name = call.arg<std::string>("hostName");
  auto project_path = call.arg<std::string>("projectPath");
  auto code = call.optional_arg<std::string>("code");
  auto token = call.optional_arg<std::string>("token");
  auto& state = call.state<app::CollabState>("state");
  auto reserved = reserve_role(state);
  if (auto* e = std::get_if<CollabError>(&reserved)) return failed(*e);
  const std::uint64_t ticket = std::get<std::uint64_t>(reserved);
  auto events = session_events(call.app(), state, ticket);
  auto refuse = [&](const CollabError& e) {
    release_reservation(state, ticket);
    return failed(e);
  };
  auto titled = session_book_title(project_path);
  if (!titled) return refuse({CollabErrorKind::StartFailed, titled.error(), 0, 0, 0});
  const std::string title = std::move(*titled);
  auto live = std::make_shared<LiveHost>();
  CollabInvitation invitation;
  NetRuntime& runtime = shared_net_runtime();
  HostServerOptions server_options;
  server_options.connection = connection_options(state);
  const std::string relay_token = token ? trimmed(*token) : std::string();
  if (!relay_token.empty()) {
    const SteadyTime latest = server_options.connection.clock() + kRoomOpenLimit;
    auto room = open_relay_room(runtime, relay_url(), relay_token, host_name, title,
                                server_options.connection, latest);
    if (auto* e = std::get_if<CollabError>(&room)) return refuse(*e);
    auto& opened = std::get<RelayRoom>(room);
    live->session = new_host_session(opened.code, host_name, title, events, server_options.connection.clock);
    live->server = std::make_shared<HostServer>(runtime, live->session, server_options);
    live->relay = spawn_relay_host(live->server, opened.connection);
    invitation = {opened.code, relay_invitation_link(opened.code), "relay", std::nullopt, std::nullopt};
  } else {
    auto started =
        start_lan_host(runtime, events, host_name, title,
                       code ? std::optional<std::string_view>(*code) : std::nullopt, server_options);
    if (auto* e = std::get_if<CollabError>(&started)) return refuse(*e);
    auto& lan = std::get<LanHost>(started);
    live->session = std::move(lan.session);
    live->server = std::move(lan.server);
    invitation = std::move(lan.invitation);
  }
  if (!install_role(state, ticket, kHost, live, [live] { stop_live_host(live); })) {
    stop_live_host(live);  // stopped while starting: nothing of it reaches the front end
    return failed(CollabError::of(CollabErrorKind::Cancelled));
  }
  return write_collab_invitation(invitation);
}

// Runs f with the hosted session under the role lock, or answers "not hosting".
template <class F>
app::Answer with_host(app::Call& call, F f) {
  auto& state = call.state<app::CollabState>("state");
  std::lock_guard lock(state.mutex);
  if (state.role != kHost) return failed(CollabError::of(CollabErrorKind::NotHosting));
  auto host = std::static_pointer_cast<LiveHost>(state.live);
  CollabResult<std::monostate> done = f(*host->session);
  if (auto* e = std::get_if<CollabError>(&done)) return failed(*e);
  return app::null_answer();
}

app::Answer collab_host_send(app::Call& call) {
  auto payload = call.arg<json::Value>("payload");
  auto to = call.optional_arg<std::string>("to");
  return with_host(call, [&](HostSession& s) { return host_send_payload(s, payload, to); });
}

app::Answer collab_host_kick(app::Call& call) {
  auto guest_id = call.arg<std::string>("guestId");
  return with_host(call, [&](HostSession& s) { return kick_guest(s, guest_id); });
}

app::Answer collab_host_stop(app::Call& call) {
  auto& state = call.state<app::CollabState>("state");
  std::shared_ptr<LiveHost> host;
  {
    std::lock_guard lock(state.mutex);
    if (state.role == kConnecting) {
      state.role = kIdle;
      state.generation += 1;  // the start in progress is abandoned
      state.events_generation = state.generation;
      return app::null_answer();
    }
    if (state.role != kHost) return failed(CollabError::of(CollabErrorKind::NotHosting));
    host = std::static_pointer_cast<LiveHost>(state.live);
    clear_role(state);
    // Still under the role lock: no new start can reserve before this host has ended, its guests
    // have been told and its own "collab-host-stopped" has gone out (the counter does not move
    // for a stop). An ended session takes no one in, so its listener may close after the lock.
    stop_host_session(*host->session);
  }
  shut_down_live_host(host);
  return app::null_answer();
}

app::Answer collab_join(app::Call& call) {
  auto host = call.optional_arg<std::string>("host");
  auto port = call.optional_arg<std::uint16_t>("port");
  auto code = call.arg<std::string>("code");
  auto name = call.arg<std::string>("name");
  auto& state = call.state<app::CollabState>("state");
  auto reserved = reserve_role(state);
  if (auto* e = std::get_if<CollabError>(&reserved)) return failed(*e);
  const std::uint64_t ticket = std::get<std::uint64_t>(reserved);
  auto refuse = [&](const CollabError& e) {
    release_reservation(state, ticket);
    return failed(e);
  };
  if (host.has_value() != port.has_value())
    return refuse(CollabError::unreadable("a session address needs both a host and a port, or neither"));
  auto endpoint = host ? local_endpoint(*host, *port, code, name) : relay_endpoint(relay_url(), code, name);
  if (auto* e = std::get_if<CollabError>(&endpoint)) return refuse(*e);
  GuestOptions guest_options;
  guest_options.connection = connection_options(state);
  auto joined = join_session(shared_net_runtime(), std::get<GuestConnectParams>(endpoint), guest_options,
                             session_events(call.app(), state, ticket));
  if (auto* e = std::get_if<CollabError>(&joined)) return refuse(*e);
  auto client = std::get<std::shared_ptr<GuestClient>>(joined);
  auto leave_and_join = [client] {
    client->shutdown_guest_client();
    client->join();
  };
  auto live = std::make_shared<LiveGuest>(client);
  if (!install_role(state, ticket, kGuest, live, leave_and_join)) {
    client->shutdown_guest_client();
    return failed(CollabError::of(CollabErrorKind::Cancelled));
  }
  return write_join_result(client->joined());
}

app::Answer collab_guest_send(app::Call& call) {
  auto payload = call.arg<json::Value>("payload");
  auto& state = call.state<app::CollabState>("state");
  std::lock_guard lock(state.mutex);
  if (state.role != kGuest) return failed(CollabError::of(CollabErrorKind::NotInSession));
  auto sent = std::static_pointer_cast<LiveGuest>(state.live)->client->send_op(payload);
  if (auto* e = std::get_if<CollabError>(&sent)) return failed(*e);
  return app::null_answer();
}

app::Answer collab_leave(app::Call& call) {
  bool drain = call.optional_arg<bool>("drain").value_or(false);
  auto& state = call.state<app::CollabState>("state");
  std::shared_ptr<GuestClient> client;
  {
    std::lock_guard lock(state.mutex);
    if (state.role == kConnecting) {
      state.role = kIdle;
      state.generation += 1;
      state.events_generation = state.generation;
      return app::json_answer(json::Value(json::Object{{"pendingOps", json::Value(json::Array{})}}));
    }
    if (state.role != kGuest) return failed(CollabError::of(CollabErrorKind::NotInSession));
    client = std::static_pointer_cast<LiveGuest>(state.live)->client;
  }
  json::Array pending;
  if (drain) {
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
  }
  {
    std::lock_guard lock(state.mutex);
    auto live = std::static_pointer_cast<LiveGuest>(state.live);
    if (state.role != kGuest || !live || live->client != client)
      return failed(CollabError::of(CollabErrorKind::Cancelled));
    if (drain)
      for (auto& payload : pending_op_payloads(client->pending())) pending.push_back(std::move(payload));
    // The bye and the close go out before the record goes and ends the session's channel.
    client->shutdown_guest_client();
    clear_role(state);
    state.events_generation = state.generation + 1;  // nothing more of this session reaches the front end
  }
  return app::json_answer(json::Value(json::Object{{"pendingOps", json::Value(std::move(pending))}}));
}

app::Answer collab_status(app::Call& call) {
  auto& state = call.state<app::CollabState>("state");
  std::lock_guard lock(state.mutex);
  CollabStatus status{"idle", {}};
  if (state.role == kHost) {
    status.role = "host";
    status.participants = host_participants(*std::static_pointer_cast<LiveHost>(state.live)->session);
  } else if (state.role == kGuest) {
    status.role = "guest";
    status.participants = std::static_pointer_cast<LiveGuest>(state.live)->client->guest_participants();
  }
  return write_collab_status(status);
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
