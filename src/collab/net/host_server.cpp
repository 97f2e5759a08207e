/*
 * Takes in guest connections for one hosted session and runs each on a thread of its own. Accepted
 * sockets go from run_accept_loop through serve_connection to serve, which connections without a
 * listener enter directly; there admit_guest lets a guest in and run_guest_loop feeds its frames
 * to the session. Once accepting has begun, the acceptor and its failure count are touched only on
 * the acceptor's strand, while mutex_ guards shut_ and the lists that shut_down empties or ends.
 */
#include "src/collab/net/host_server.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <future>

#include "src/collab/server/guest_frames.hpp"
#include "src/collab/server/host_handshake.hpp"

namespace sorvel::collab {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

HostServer::HostServer(NetRuntime& runtime, std::shared_ptr<HostHub> session, HostServerOptions options)
    : runtime_(runtime),
      session_(std::move(session)),
      options_(std::move(options)),
      acceptor_(asio::make_strand(runtime.io())) {}

HostServer::HostServer(NetRuntime& runtime, std::shared_ptr<HostHub> session, HostServerOptions options,
                       tcp::acceptor listener)
    : runtime_(runtime),
      session_(std::move(session)),
      options_(std::move(options)),
      acceptor_(std::move(listener)) {
  // Read once here, so port() never has to touch the acceptor. It stays 0 when the acceptor is not
  // open or its address cannot be read.
  boost::system::error_code ec;
  if (acceptor_.is_open()) port_ = acceptor_.local_endpoint(ec).port();
}

namespace {

CollabResult<std::uint16_t> open_listener_on(tcp::acceptor& acceptor, const HostServerOptions& options) {
  boost::system::error_code ec;
  auto address = asio::ip::make_address(options.bind_address, ec);
  if (!ec) acceptor.open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
  if (!ec) acceptor.bind({address, options.port}, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor.non_blocking(true, ec);
  // The port is read back from the socket because options.port may be 0: if the system picks
  // 50123, that is what is returned.
  tcp::endpoint local;
  if (!ec) local = acceptor.local_endpoint(ec);
  if (ec) {
    // Closing has an error code of its own, so ec keeps the message of the step that failed.
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return CollabError{CollabErrorKind::StartFailed, ec.message(), 0, 0, 0};
  }
  return local.port();
}

}  // namespace

CollabResult<tcp::acceptor> open_lan_listener(NetRuntime& runtime, const HostServerOptions& options) {
  tcp::acceptor acceptor(asio::make_strand(runtime.io()));
  auto port = open_listener_on(acceptor, options);
  if (auto* e = std::get_if<CollabError>(&port)) return *e;
  return acceptor;
}

void HostServer::start_accepting() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->run_accept_loop(); });
}

void HostServer::run_accept_loop() {
  acceptor_.async_accept(
      asio::make_strand(runtime_.io()),
      [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
        // A session that has ended takes no one in, and its port is closed.
        auto close_listener = [&self] {
          boost::system::error_code ignored;
          self->acceptor_.close(ignored);
        };
        // shut_down closes the acceptor, which completes a pending accept with an error. Leaving
        // here keeps that from being counted as a failure and retried.
        if (!self->acceptor_.is_open()) return;
        if (self->session_->ended()) return close_listener();
        if (ec) {
          // Sixteen failures in a row end the session; a passing one waits a little first.
          if (++self->accept_failures_ > 15) {
            close_listener();  // before the end is told, so that no one is let in after it
            end_host_hub_by_itself(*self->session_);
            return;
          }
          // Fifteen waits of 50 ms make an unbroken run of failures last at least 750 ms before
          // the session ends. The handler holds the timer, whose destruction would cut the wait
          // short.
          auto timer = std::make_shared<asio::steady_timer>(self->acceptor_.get_executor(),
                                                            std::chrono::milliseconds(50));
          timer->async_wait([self, timer](boost::system::error_code) { self->run_accept_loop(); });
          return;
        }
        self->accept_failures_ = 0;
        self->serve_connection(std::move(socket));
        self->run_accept_loop();
      });
}

void HostServer::serve_connection(tcp::socket socket) {
  accept_ws_connection(std::move(socket), options_.connection,
                       [self = shared_from_this()](std::shared_ptr<GuestConnection> connection) {
                         if (connection)
                           self->serve(connection->inbound_queue(), connection->peer(),
                                       connection_sink(connection, self->options_.guest_queue_limit),
                                       connection);
                       });
}

void HostServer::serve(std::shared_ptr<InboundQueue> inbound, std::string peer,
                       std::shared_ptr<GuestSink> sink, std::shared_ptr<GuestConnection> connection) {
  std::lock_guard lock(mutex_);
  // Checked under the same lock as the insertions below: a connection is either listed before
  // shut_down takes the threads or turned away here, so no loop starts unnoticed.
  if (shut_) {
    if (connection) connection->abort();
    inbound->finish();
    return;
  }
  if (connection) connections_.push_back(connection);
  inbounds_.push_back(inbound);
  loops_.emplace_back([self = shared_from_this(), inbound, peer = std::move(peer), sink] {
    // Once the guest is done with, no one reads the connection: its reader stops at the next message.
    struct ReceiverGone {
      InboundQueue& queue;
      ~ReceiverGone() { queue.drop_receiver(); }
    } receiver_gone{*inbound};
    if (auto admitted = self->admit_guest(*inbound, peer, sink))
      self->run_guest_loop(*admitted, *inbound, sink);
  });
}

std::optional<HandshakeOutcome> HostServer::admit_guest(InboundQueue& inbound, const std::string& peer,
                                                        const std::shared_ptr<GuestSink>& sink) {
  for (;;) {
    std::string first;
    // The wait starts anew for each frame: one that comes after 9 s and gives AwaitFirst leaves
    // the next until 19 s. Running out of time and an ended queue are treated alike.
    auto status = inbound.pop(first, std::chrono::steady_clock::now() + kFirstFrameWait);
    if (status != InboundQueue::Status::Frame) {
      sink->close();
      return std::nullopt;
    }
    auto outcome = host_connection_handshake(*session_, attempts_, peer, first, sink);
    if (outcome.result == HandshakeResult::AwaitFirst) continue;
    if (outcome.result == HandshakeResult::Close) {
      sink->close();
      return std::nullopt;
    }
    return outcome;
  }
}

void HostServer::run_guest_loop(const HandshakeOutcome& admitted, InboundQueue& inbound,
                                const std::shared_ptr<GuestSink>& sink) {
  HostHub& session = *session_;
  bool said_bye = false;
  for (;;) {
    std::string frame;
    if (inbound.pop(frame) != InboundQueue::Status::Frame) break;
    auto step = host_handle_guest_frame(session, admitted.guest_id, admitted.generation, frame);
    // Returns before host_connection_ended, so this loop neither reports the guest as leaving nor
    // starts a grace period for it.
    if (step == GuestFrameResult::Superseded) {
      sink->close();
      return;
    }
    if (step == GuestFrameResult::Bye) {
      said_bye = true;
      break;
    }
  }
  // A guest cut off for not taking its frames leaves at once: it would only pile them up again.
  const bool leaves = said_bye || sink->overflowed();
  if (auto since = host_connection_ended(session, admitted.guest_id, admitted.generation, leaves))
    expire_guest_later(admitted.guest_id, *since);
  sink->close();
}

void HostServer::expire_guest_later(const std::string& guest_id, SteadyTime since) {
  // The cancel flag is not kept, so the timer also fires for a guest that came back; since is
  // passed on for expire_guest to judge by. A connection lost at 100 s comes due at 160 s.
  run_at(runtime_.io(), options_.connection.clock, since + kGuestGracePeriod, options_.connection.clock_poll,
         [session = session_, guest_id, since] { expire_guest(*session, guest_id, since); });
}

void HostServer::shut_down() {
  // The session's end has been queued to every guest, with the close after it: each connection
  // gets a moment for its guest to answer the close (which ends its reader) before the sockets are
  // dropped, or the guest would take the end for a lost connection and try to come back.
  std::vector<std::shared_ptr<GuestConnection>> open;
  {
    std::lock_guard lock(mutex_);
    if (shut_) return;
    for (auto& weak : connections_)
      if (auto c = weak.lock()) open.push_back(std::move(c));
  }
  // One deadline serves all connections: three guests that do not answer cost 2 s together, not 6.
  // The lock is free meanwhile, so serve is not held up.
  const auto until = std::chrono::steady_clock::now() + kEndFlushWait;
  for (const auto& c : open)
    while (!c->reads_done() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::vector<std::thread> loops;
  {
    std::lock_guard lock(mutex_);
    if (shut_) return;
    shut_ = true;
    loops.swap(loops_);
    std::promise<void> closed;
    // Closing goes through the strand because the accept handlers use the acceptor there. The wait
    // keeps the captured promise alive, and needs a runtime thread free to run the handler.
    asio::post(acceptor_.get_executor(), [this, &closed] {
      boost::system::error_code ec;
      acceptor_.close(ec);
      closed.set_value();
    });
    closed.get_future().wait();
    for (auto& weak : connections_)
      if (auto c = weak.lock()) c->abort();
    // Ends the blocking pop in the guest loops, without which the joins below might not return.
    for (auto& weak : inbounds_)
      if (auto q = weak.lock()) q->finish();
  }
  for (auto& t : loops) {
    // A thread cannot join itself, so a guest loop that reaches shut_down is detached.
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else
      t.join();
  }
}

}  // namespace sorvel::collab
