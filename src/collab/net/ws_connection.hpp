// One WebSocket connection of live collaboration, plain or over TLS. The rest of the system
// never touches the socket: it reads the incoming queue and puts items on the outgoing queue.
// A reader moves received text messages into the incoming queue, a writer sends what was
// queued, and a watchdog pings every third of the idle time-out and drops a silent peer.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "src/collab/client/collab_error.hpp"
#include "src/collab/net/net_runtime.hpp"
#include "src/collab/server/connection_watch.hpp"

namespace sorvel::collab {

inline constexpr std::size_t kWsMessageLimit = 33'554'432;
inline constexpr std::size_t kWsBufferBytes = 131'072;

struct ConnectionOptions {
  std::chrono::milliseconds idle_timeout = kIdleTimeout;
  // Largest message taken from the peer; the host's relay connection takes twice a frame.
  std::size_t message_limit = kWsMessageLimit;
  Clock clock = system_clock();
  std::chrono::milliseconds clock_poll = kDefaultClockPoll;
  // Certificates to trust in place of the system's for wss:// (a test's own authority); empty:
  // the system's.
  std::string ca_file;
  // Asked while a client connection is still opening: true gives it up at once (the guest left).
  std::function<bool()> give_up;
};

// Received text messages in order of arrival; it ends when the connection's reader ends.
class InboundQueue {
 public:
  // False once the queue has ended or its receiver has gone: nothing more is kept.
  bool push(std::string frame);
  void finish();
  // The receiver takes nothing more: what is queued is dropped and the reader stops at its next
  // message.
  void drop_receiver();
  enum class Status : std::uint8_t { Frame, Ended, TimedOut };
  // Waits in real time until the deadline (none: for ever).
  Status pop(std::string& out, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
  Status try_pop(std::string& out);
  // Called after every push and at the end, outside the queue's lock.
  void set_notify(std::function<void()> notify);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> frames_;
  bool ended_ = false;
  bool receiver_gone_ = false;
  std::function<void()> notify_;
};

class GuestConnection {
 public:
  virtual ~GuestConnection() = default;
  // Queued for the writer; dropped once the connection has ended. A guest's frame carries its
  // part of that guest's count of queued bytes.
  void send(std::string frame, QueuedShare counted = {});
  void close();
  // Drops the socket at once, as a lost network does.
  virtual void abort() = 0;
  InboundQueue& inbound() { return *inbound_; }
  std::shared_ptr<InboundQueue> inbound_queue() const { return inbound_; }
  OutboundQueue& outbound() { return *outbound_; }
  bool finished() const { return reader_done_ && writer_done_; }
  bool reads_done() const { return reader_done_; }
  bool writes_done() const { return writer_done_; }
  // Text messages handed to the socket so far.
  std::uint64_t frames_written() const { return frames_written_; }
  const std::string& peer() const { return peer_; }
  // Pings the peer; once its pong is back, every message the peer sent before it has been
  // received (a peer answers a ping behind what it already sent).
  std::uint64_t ask_pong();
  // Waits in real time until the pong of ask_pong's mark has come (true), the reader has ended or
  // the deadline has passed.
  bool await_pong(std::uint64_t mark, std::chrono::steady_clock::time_point deadline);

 protected:
  virtual void wake() = 0;
  // A pong's payload: the mark it answers, when it is one of ask_pong's.
  void pong_received(std::string_view payload);
  void reads_ended();
  std::shared_ptr<InboundQueue> inbound_ = std::make_shared<InboundQueue>();
  std::shared_ptr<OutboundQueue> outbound_ = std::make_shared<OutboundQueue>();
  std::atomic<bool> reader_done_{false}, writer_done_{false};
  std::atomic<std::uint64_t> frames_written_{0};
  std::string peer_;

 private:
  std::mutex pong_mutex_;
  std::condition_variable pong_came_;
  std::uint64_t pings_asked_ = 0, pong_mark_ = 0;
};

// What the host keeps for each guest connected to its server, shared by the guest's entry and
// its connection: frames and the close request go to the connection's outgoing queue, which its
// writer empties in order; once that queue is closed a frame is dropped without a word. A frame
// that would take the bytes waiting there past queue_limit cuts the connection off instead, and
// drops what is queued.
class GuestOutbox : public GuestSink {
 public:
  GuestOutbox(std::shared_ptr<GuestConnection> connection, std::uint64_t queue_limit);
  void send(std::string frame) override;
  void close() override;
  std::uint64_t queued_bytes() const override { return queued_->bytes(); }
  bool overflowed() const override { return overflowed_; }

 private:
  std::shared_ptr<GuestConnection> connection_;
  std::uint64_t limit_;
  std::shared_ptr<QueuedBytes> queued_ = std::make_shared<QueuedBytes>();
  std::atomic<bool> overflowed_{false};
};

std::shared_ptr<GuestSink> connection_sink(std::shared_ptr<GuestConnection> connection,
                                           std::uint64_t queue_limit = kGuestQueueLimit);

// The server's opening handshake (at most 10 seconds), then the pumps. done gets the live
// connection, or nothing when the handshake failed.
void accept_ws_connection(boost::asio::ip::tcp::socket socket, ConnectionOptions options,
                          std::function<void(std::shared_ptr<GuestConnection>)> done);

struct WsAddress {
  bool secure = false;
  std::string host;
  std::string port;
  std::string path = "/";
};
// "ws://host:port/path" or "wss://…"; an IPv6 host in brackets.
std::optional<WsAddress> parse_ws_address(std::string_view url);

// A client connection, handshake included, within the deadline (on the options' clock);
// Unreachable otherwise.
CollabResult<std::shared_ptr<GuestConnection>> connect_ws(boost::asio::io_context& io,
                                                          const WsAddress& address,
                                                          std::chrono::milliseconds deadline,
                                                          ConnectionOptions options);

}  // namespace sorvel::collab
