// Hosting through the session relay: the host opens a room and gets its code, then one task
// turns the relay's notices into guest connections of the host server and wraps what the host
// sends to each guest into relay messages. Guests join the room and then speak the wire
// protocol as on a direct connection.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/collab/net/host_server.hpp"

namespace sorvel::collab {

inline constexpr std::chrono::seconds kRoomAnswerWait{15};
// The relay connection's own time-out, for the connect and the handshake.
inline constexpr std::chrono::seconds kRelayConnectLimit{30};
inline constexpr std::size_t kRelayHostMessageLimit = 67'108'864;
// How long hosting online waits for its room in all, the connection included.
inline constexpr std::chrono::seconds kRoomOpenLimit{20};

struct RelayRoom {
  std::string code;
  std::shared_ptr<GuestConnection> connection;
  // What the relay sent right behind the opening, for the relay loop to read first.
  std::vector<std::string> received;
};

// Opens a room at the relay address: the connection is given at most 30 seconds, then the answer
// to openRoom at most 15 seconds from the moment it was sent, both on the options' clock. A
// refusal gives the relay's kind, a request that never reached the socket Unreachable, and
// everything else that fails (a connection that ends first included) RelayUnavailable. A room
// is open once the relay has answered a ping after opening it; what it sent before that answer
// comes with the room, and a refusal among it when the connection ended first gives its kind.
// With `latest`, nothing waits past that moment.
CollabResult<RelayRoom> open_relay_room(NetRuntime& runtime, std::string_view relay_address,
                                        const std::string& token, const std::string& host_name,
                                        const std::string& book_title, ConnectionOptions options,
                                        std::optional<SteadyTime> latest = std::nullopt);
// The room request and its answer on an open relay connection.
CollabResult<RelayRoom> request_relay_room(std::shared_ptr<GuestConnection> relay, const std::string& token,
                                           const std::string& host_name, const std::string& book_title,
                                           const ConnectionOptions& options,
                                           std::optional<SteadyTime> latest = std::nullopt);

class RelayChannels;

// The host's relay connection task; it runs until the session stops, the relay refuses the
// room or the relay connection ends (the last two stop the session).
class RelayHost : public std::enable_shared_from_this<RelayHost> {
 public:
  RelayHost(std::shared_ptr<HostServer> server, std::shared_ptr<GuestConnection> relay,
            std::vector<std::string> received);
  void start();
  // Waits until the loop has read what the relay sent right behind the opening: a refusal among
  // it has ended the session by then.
  void await_settled();
  // The relay's refusal that ended the session; set before the session ends.
  std::optional<CollabErrorKind> refusal();
  void shut_down();

 private:
  void run_relay_host();
  void tell_settled();
  std::shared_ptr<HostServer> server_;
  std::shared_ptr<GuestConnection> relay_;
  std::vector<std::string> received_;
  std::shared_ptr<RelayChannels> channels_;
  std::mutex settled_mutex_;
  std::condition_variable settled_changed_;
  bool settled_ = false;
  std::optional<CollabErrorKind> refusal_;
  std::thread task_;
};

// Starts the host's relay loop on the open relay connection, as its own task, and returns at once;
// `received` is read before the connection's incoming queue.
std::shared_ptr<RelayHost> spawn_relay_host(std::shared_ptr<HostServer> server,
                                            std::shared_ptr<GuestConnection> relay,
                                            std::vector<std::string> received = {});

}  // namespace sorvel::collab
