/*
 * Runs an HTTP listener and its connections as coroutines on one thread. bind opens the listener
 * and fixes the host text, start stores the target and file and launches the accept loop, and stop
 * posts shut onto that loop and joins. An accepted connection reads one request head, takes its
 * answer from answer_request_head, then alternates between reading a chunk on the blocking pool
 * and writing it out. While the thread runs, the connection list and the stopping flag are touched
 * on it alone and need no lock; the file is shared with pool threads under file_mutex.
 */
#include "src/ambient_server/ambient_stream.hpp"

#include <unistd.h>

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "src/ambient_server/audio_range.hpp"

namespace sorvel::ambient_server {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// Held by both the server's list and its own coroutine, so shut can reach the socket while a step
// is pending.
struct Connection {
  explicit Connection(tcp::socket s) : socket(std::move(s)), deadline(socket.get_executor()) {}
  tcp::socket socket;
  asio::steady_timer deadline;
  unsigned phase = 0;  // a deadline acts only on the step it was set for
  bool timed_out = false;

  // Arms the deadline of the next step; when it passes, the step's socket operation ends.
  void arm(std::chrono::milliseconds limit, bool close_on_expiry) {
    // The wait keeps its own step number. If the head deadline is step 1 and disarm moves phase to
    // 2, an expiry already queued for step 1 finds 1 != 2 and leaves the socket alone.
    const unsigned step = ++phase;
    deadline.expires_after(limit);
    deadline.async_wait([this, step, close_on_expiry](const error_code& error) {
      if (error || step != phase) return;
      timed_out = true;
      error_code ignored;
      // Cancelling ends the pending read but keeps the socket open, so a late head can still be
      // answered with 408. A write that ran out of time has no further use for the socket.
      if (close_on_expiry)
        socket.close(ignored);
      else
        socket.cancel(ignored);
    });
  }
  void disarm() {
    ++phase;
    deadline.cancel();
  }
};

}  // namespace

// io comes first because the acceptor, the timer and the connections' sockets are built on it and
// must be destroyed before it.
struct AmbientStream::Server {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer slot_freed{io};
  std::list<std::shared_ptr<Connection>> connections;
  std::string host;
  StreamTarget target;
  persistence::OpenFile file;
  std::mutex file_mutex;  // "audio lock"
  BlockingWork blocking;
  StreamDeadlines deadlines;
  bool stopping = false;
  std::thread thread;

  // Must run on the stream's thread. Closing a socket only queues the completion of its pending
  // operation, so no connection leaves the list during the loop below.
  void shut() {
    stopping = true;
    error_code ignored;
    acceptor.close(ignored);
    slot_freed.cancel();
    for (auto& connection : connections) {
      connection->disarm();
      connection->socket.close(ignored);
    }
  }
};

namespace {

using Server = AmbientStream::Server;

awaitable<bool> write_all(Server& server, Connection& connection, asio::const_buffer bytes) {
  // One deadline covers the whole buffer, however many partial writes it takes.
  connection.arm(server.deadlines.write, true);
  error_code error;
  co_await asio::async_write(connection.socket, bytes, asio::redirect_error(asio::use_awaitable, error));
  connection.disarm();
  co_return !error && !server.stopping;
}

// Hands the read to the blocking pool and resumes on the stream's thread with its bytes. The read
// holds work on the stream's loop, so stopping the stream waits for it and the file outlives it.
awaitable<AudioRange> read_range_blocking(Server& server, std::uint64_t offset, std::size_t length) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(AudioRange)>(
      [&server, offset, length](auto handler) {
        using Handler = decltype(handler);
        // The handler can only be moved, while std::function needs a copyable job, so it is
        // shared.
        auto held = std::make_shared<Handler>(std::move(handler));
        auto work = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(
            server.io.get_executor());
        server.blocking([&server, held, work, offset, length] {
          auto range =
              std::make_shared<AudioRange>(read_audio_range(server.file, server.file_mutex, offset, length));
          // Posting back makes the coroutine resume on the stream's thread instead of the pool's,
          // which is what keeps the server's state free of locks.
          asio::post(server.io, [held, range, work] { (*held)(std::move(*range)); });
        });
      },
      asio::use_awaitable);
}

awaitable<void> serve_ambient_connection(Server& server, std::shared_ptr<Connection> connection) {
  // The head, one byte per read so that nothing past it is consumed.
  std::string head;
  Answer answer;
  bool complete = false;
  connection->arm(server.deadlines.head, false);
  while (true) {
    char byte = 0;
    error_code error;
    co_await connection->socket.async_read_some(asio::buffer(&byte, 1),
                                                asio::redirect_error(asio::use_awaitable, error));
    if (server.stopping) co_return;
    if (error) {
      // timed_out tells an expired deadline from a client that closed or failed before finishing
      // its head.
      answer = error_answer(connection->timed_out ? 408 : 400);
      break;
    }
    head.push_back(byte);
    // Tested before the limit: a head whose empty line ends at byte 8192 counts as complete, while
    // 8192 bytes without one give 431.
    if (head.size() >= 4 && head.ends_with("\r\n\r\n")) {
      complete = true;
      break;
    }
    if (head.size() >= kHeadLimit) {
      answer = error_answer(431);
      break;
    }
  }
  connection->disarm();
  if (complete) answer = answer_request_head(head, server.target);

  // The buffer passed to write_all only points at this string, so it has to live in the coroutine
  // until the write ends.
  const std::string response = response_head(answer, server.target);
  if (!co_await write_all(server, *connection, asio::buffer(response))) co_return;
  if (!answer.head_only) {
    std::uint64_t offset = answer.offset;
    std::uint64_t remaining = answer.length;
    while (remaining > 0) {
      // A 150000-byte body goes out as 65536, 65536 and 18928 bytes.
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkSize));
      // On the pool for blocking work, so that a slow disk never holds up the other connections;
      // a file that shrank or failed ends this response where it is.
      AudioRange range = co_await read_range_blocking(server, offset, length);
      // The head has already promised a Content-Length, so no error status can follow; dropping
      // the connection shows the client a short body.
      if (server.stopping || !range.error.empty()) co_return;
      if (!co_await write_all(server, *connection, asio::buffer(range.bytes))) co_return;
      offset += length;
      remaining -= length;
    }
  }
  error_code ignored;
  connection->socket.shutdown(tcp::socket::shutdown_send, ignored);
  connection->socket.close(ignored);
}

awaitable<void> serve_ambient_stream(Server& server) {
  while (!server.stopping) {
    while (server.connections.size() >= kConnectionLimit && !server.stopping) {
      // The timer serves as a signal: it never expires by itself, and a finished connection
      // cancels it to wake this loop, which then counts the connections again.
      server.slot_freed.expires_at(asio::steady_timer::time_point::max());
      error_code ignored;
      co_await server.slot_freed.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    if (server.stopping) co_return;
    error_code error;
    tcp::socket socket =
        co_await server.acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
    if (server.stopping) co_return;
    if (error) {  // the listener failed: the stream ends with its connections
      server.shut();
      co_return;
    }
    // The peer may already be gone, in which case its address cannot be read and the loop moves on
    // to the next client.
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error || !loopback_peer(peer.address().to_string())) {
      socket.close(error);
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(socket));
    server.connections.push_back(connection);
    // List iterators stay valid while other connections come and go, so each one can erase its own
    // entry when it ends, even through an exception.
    const auto place = std::prev(server.connections.end());
    asio::co_spawn(server.io, serve_ambient_connection(server, connection),
                   [&server, place](std::exception_ptr) {
                     server.connections.erase(place);
                     server.slot_freed.cancel();
                   });
  }
}

}  // namespace

bool loopback_peer(std::string_view text) {
  error_code error;
  const auto address = asio::ip::make_address(std::string(text), error);
  if (error) return false;
  if (address.is_v4()) return address.to_v4().to_bytes()[0] == 127;
  return address.to_v6() == asio::ip::address_v6::loopback();
}

Result<std::unique_ptr<AmbientStream>> AmbientStream::bind() {
  std::unique_ptr<AmbientStream> stream(new AmbientStream());
  stream->server_ = std::make_unique<Server>();
  Server& server = *stream->server_;
  error_code error;
  const tcp::endpoint where(asio::ip::address_v4::loopback(), 0);
  server.acceptor.open(where.protocol(), error);
  if (!error) server.acceptor.bind(where, error);
  if (!error) server.acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return make_error("ambient:read");
  // Port 0 was asked for, so the real port is known only after binding.
  const tcp::endpoint local = server.acceptor.local_endpoint(error);
  if (error) return make_error("ambient:read");
  server.host = local.address().to_string() + ":" + std::to_string(local.port());
  return stream;
}

AmbientStream::~AmbientStream() { stop(); }

const std::string& AmbientStream::host() const { return server_->host; }

void AmbientStream::start(StreamTarget target, persistence::OpenFile file, BlockingWork blocking,
                          StreamDeadlines deadlines) {
  Server& server = *server_;
  server.target = std::move(target);
  server.file = std::move(file);
  server.blocking = std::move(blocking);
  server.deadlines = deadlines;
  // The fields above are set before the thread exists, so its loop sees them without a lock.
  asio::co_spawn(server.io, serve_ambient_stream(server), [](std::exception_ptr) {});
  server.thread = std::thread([&server] { server.io.run(); });
}

void AmbientStream::stop() {
  // A stream that was bound but not started has no thread to join; its listener closes when the
  // server is destroyed.
  if (!server_ || !server_->thread.joinable()) return;
  Server& server = *server_;
  // shut runs on the loop, not here, because the caller is on another thread. The loop runs out of
  // work once every coroutine has ended, and then the join returns.
  asio::post(server.io, [&server] { server.shut(); });
  server.thread.join();
}

}  // namespace sorvel::ambient_server
