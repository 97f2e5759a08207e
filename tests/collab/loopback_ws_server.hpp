// A WebSocket server of the tests' own on the loopback interface: it accepts connections on a
// port of its own and serves each on a thread of its own, until it is stopped. The relay and the
// scripted host the collaboration tests talk to are built on it.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "src/collab/net/ws_connection.hpp"

namespace sorvel::collab::testing {

class LoopbackWsServer {
 public:
  // upgrades false: connections are accepted and held open, but never answer the WebSocket
  // handshake (a server that hangs). message_limit: the largest message taken from a peer.
  explicit LoopbackWsServer(bool upgrades = true, std::size_t message_limit = kWsMessageLimit)
      : upgrades_(upgrades) {
    accept_options_.message_limit = message_limit;
    boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(at.protocol());
    acceptor_.bind(at);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
  }
  LoopbackWsServer(const LoopbackWsServer&) = delete;
  LoopbackWsServer& operator=(const LoopbackWsServer&) = delete;
  virtual ~LoopbackWsServer() { stop(); }

  std::uint16_t port() const { return port_; }

  // Answers the handshake of the connections held so far (a server that was slow to upgrade).
  void upgrade_held() {
    std::vector<boost::asio::ip::tcp::socket> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(stalled_);
    }
    for (auto& socket : held) {
      auto executor = socket.get_executor();
      boost::asio::post(executor, [this, socket = std::make_shared<boost::asio::ip::tcp::socket>(
                                             std::move(socket))] { upgrade(std::move(*socket)); });
    }
  }

  // The connections accepted from now on are held open without an answer to their handshake.
  void hold_new_connections() { upgrades_ = false; }

  // Waits (at most a minute of real time) until a connection is held without an answer.
  bool wait_until_stalled() {
    std::unique_lock lock(mutex_);
    return accepted_.wait_for(lock, std::chrono::minutes(1), [&] { return !stalled_.empty(); });
  }

  // Waits (at most a minute of real time) until a connection has been accepted, upgraded or not.
  void wait_until_accepted() {
    std::unique_lock lock(mutex_);
    accepted_.wait_for(lock, std::chrono::minutes(1),
                       [&] { return !connections_.empty() || !stalled_.empty(); });
  }

 protected:
  // Called by the derived class once it can serve: serve() is virtual, so accepting cannot
  // start in this constructor.
  void start() { accept_next(); }

  // Closes the port, aborts every connection and joins their threads. The derived class calls
  // it first in its destructor, before the members its serve() reads are gone.
  void stop() {
    if (stop_done_) return;
    stop_done_ = true;
    std::promise<void> closed;
    boost::asio::post(acceptor_.get_executor(), [this, &closed] {
      boost::system::error_code ec;
      acceptor_.close(ec);
      closed.set_value();
    });
    closed.get_future().wait();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      threads.swap(threads_);
      for (auto& c : connections_) c->abort();
      for (auto& s : stalled_) {
        boost::system::error_code ec;
        s.close(ec);
      }
    }
    for (auto& t : threads) t.join();
  }

  // The options of the connections accepted from now on (set before start()).
  ConnectionOptions& accept_options() { return accept_options_; }

  // Serves one connection, the index-th accepted (from 0), on its own thread.
  virtual void serve(std::shared_ptr<GuestConnection> connection, std::size_t index) = 0;

  // The socket of the index-th connection, for a test that must shape what goes on the wire.
  int native_socket(std::size_t index) {
    std::lock_guard lock(mutex_);
    return sockets_.at(index);
  }

  std::mutex mutex_;

 private:
  void accept_next() {
    acceptor_.async_accept(boost::asio::make_strand(runtime_.io()),
                           [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
                             if (ec) return;
                             if (!upgrades_) {
                               std::lock_guard lock(mutex_);
                               stalled_.push_back(std::move(socket));
                               accepted_.notify_all();
                             } else {
                               upgrade(std::move(socket));
                             }
                             accept_next();
                           });
  }

  void upgrade(boost::asio::ip::tcp::socket socket) {
    const int fd = socket.native_handle();
    accept_ws_connection(std::move(socket), accept_options_, [this, fd](std::shared_ptr<GuestConnection> c) {
      if (!c) return;
      std::lock_guard lock(mutex_);
      if (stopped_) return c->abort();
      std::size_t index = connections_.size();
      connections_.push_back(c);
      sockets_.push_back(fd);
      accepted_.notify_all();
      threads_.emplace_back([this, c, index] { serve(c, index); });
    });
  }

  std::condition_variable accepted_;
  std::atomic<bool> upgrades_;
  ConnectionOptions accept_options_;
  bool stop_done_ = false;
  NetRuntime runtime_{2};
  boost::asio::ip::tcp::acceptor acceptor_{boost::asio::make_strand(runtime_.io())};
  std::uint16_t port_ = 0;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<GuestConnection>> connections_;
  std::vector<int> sockets_;
  std::vector<boost::asio::ip::tcp::socket> stalled_;
};

}  // namespace sorvel::collab::testing
