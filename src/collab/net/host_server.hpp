// The host's side of a session on the network: a WebSocket listener that admits guests by
// hello or resume, then one loop per guest that turns its operations into events and
// acknowledges them. A guest whose connection is lost keeps its place for the grace period.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/collab/net/ws_connection.hpp"
#include "src/collab/server/code_attempts.hpp"
#include "src/collab/server/host_handshake.hpp"
#include "src/collab/server/host_session.hpp"

namespace sorvel::collab {

inline constexpr std::chrono::seconds kGuestGracePeriod{60};
inline constexpr std::chrono::seconds kFirstFrameWait{10};

// How long stopping waits at most for the guests' connections to write the session's end.
inline constexpr std::chrono::seconds kEndFlushWait{2};

struct HostServerOptions {
  ConnectionOptions connection;
  std::string bind_address = "0.0.0.0";
  std::uint16_t port = 0;  // 0: the system chooses
  // Bytes that may wait to be written to one guest before it is cut off.
  std::uint64_t guest_queue_limit = kGuestQueueLimit;
};

// A listener on the options' address and port (0: the system chooses), non-blocking; StartFailed
// with the system's text, and nothing left open, when any step fails.
CollabResult<boost::asio::ip::tcp::acceptor> open_lan_listener(NetRuntime& runtime,
                                                               const HostServerOptions& options);

// Admission and the per-guest loops of one hosted session, whatever carries the connections.
class HostServer : public std::enable_shared_from_this<HostServer> {
 public:
  // Without a listener (a relay session): guests come in through serve.
  HostServer(NetRuntime& runtime, std::shared_ptr<HostHub> session, HostServerOptions options);
  // Over a listener that is already open (open_lan_listener); start_accepting lets guests in.
  HostServer(NetRuntime& runtime, std::shared_ptr<HostHub> session, HostServerOptions options,
             boost::asio::ip::tcp::acceptor listener);

  void start_accepting();
  std::uint16_t port() const { return port_; }
  std::shared_ptr<HostHub> session() const { return session_; }
  std::uint64_t guest_queue_limit() const { return options_.guest_queue_limit; }

  // Serves one guest connection on a thread of its own: the handshake, then the guest's loop.
  // The frames come from the inbound queue (a socket's, or the relay's for one guest).
  void serve(std::shared_ptr<InboundQueue> inbound, std::string peer, std::shared_ptr<GuestSink> sink,
             std::shared_ptr<GuestConnection> connection = nullptr);

  // Closes the listener and every connection and waits for the loops (the session itself is
  // stopped by stop_host_session).
  void shut_down();

 private:
  // Takes the next connection (and so on until the session ends), then serves it.
  void run_accept_loop();
  // One accepted connection: the WebSocket handshake and the pumps, then admission.
  void serve_connection(boost::asio::ip::tcp::socket socket);
  // The hello or the resume of a connection; nothing when it was refused or ended first.
  std::optional<HandshakeOutcome> admit_guest(InboundQueue& inbound, const std::string& peer,
                                              const std::shared_ptr<GuestSink>& sink);
  // The admitted guest's frames until its connection ends, then its leaving or its grace period.
  void run_guest_loop(const HandshakeOutcome& admitted, InboundQueue& inbound,
                      const std::shared_ptr<GuestSink>& sink);
  // After the grace period the guest leaves, unless it came back or was removed meanwhile.
  void expire_guest_later(const std::string& guest_id, SteadyTime since);

  NetRuntime& runtime_;
  std::shared_ptr<HostHub> session_;
  HostServerOptions options_;
  CodeAttempts attempts_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  int accept_failures_ = 0;
  std::mutex mutex_;
  bool shut_ = false;
  std::vector<std::thread> loops_;
  std::vector<std::weak_ptr<GuestConnection>> connections_;
  std::vector<std::weak_ptr<InboundQueue>> inbounds_;
};

}  // namespace sorvel::collab
