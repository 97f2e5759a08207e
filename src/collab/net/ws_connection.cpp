/*
 * Opens and accepts WebSocket connections and joins each one to two queues, so that other threads
 * exchange messages with it without touching its socket. Both ways in, connect_ws and
 * accept_ws_connection, finish the handshake first and then start three coroutines on the stream's
 * executor: one fills the incoming queue, one empties the outgoing queue, one watches for silence.
 * Senders append an item and then wake the writer, in that order. An abort, a failed write and the
 * watchdog's stop all lead to drop_socket, which makes the coroutines run out; each holds a
 * reference to the connection until it ends.
 */
#include "src/collab/net/ws_connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <charconv>
#include <map>
#include <mutex>

namespace sorvel::collab {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// With this token a co_await hands back the error code as a value and does not throw for it, so
// each call has to look at the code itself.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// The callback is copied under the lock and called after it is released, so it may call try_pop on
// this same queue without locking the mutex twice.
bool InboundQueue::push(std::string frame) {
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    if (ended_ || receiver_gone_) return false;
    frames_.push_back(std::move(frame));
    notify = notify_;
  }
  ready_.notify_all();
  if (notify) notify();
  return true;
}

// Neither ends the queue nor wakes a waiting pop: the end comes when the reader has its next text
// message refused, or fails, and calls finish.
void InboundQueue::drop_receiver() {
  std::lock_guard lock(mutex_);
  receiver_gone_ = true;
  frames_.clear();
}

// Frames still queued stay there: after two pushes and a finish, pop gives Frame, Frame and only
// then Ended.
void InboundQueue::finish() {
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    notify = notify_;
  }
  ready_.notify_all();
  if (notify) notify();
}

InboundQueue::Status InboundQueue::pop(std::string& out,
                                       std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return !frames_.empty() || ended_; };
  if (deadline) {
    // The predicate is looked at once more when time runs out, so a frame already queued is
    // returned even if the deadline has passed.
    if (!ready_.wait_until(lock, *deadline, ready)) return Status::TimedOut;
  } else {
    ready_.wait(lock, ready);
  }
  if (frames_.empty()) return Status::Ended;
  out = std::move(frames_.front());
  frames_.pop_front();
  return Status::Frame;
}

// TimedOut here means only that nothing is queued at the moment; Ended is given once the queue is
// both finished and empty.
InboundQueue::Status InboundQueue::try_pop(std::string& out) {
  std::lock_guard lock(mutex_);
  if (frames_.empty()) return ended_ ? Status::Ended : Status::TimedOut;
  out = std::move(frames_.front());
  frames_.pop_front();
  return Status::Frame;
}

// Frames queued earlier do not trigger the new callback, so the caller has to look at the queue
// itself after setting it. A push that has already copied the old callback may still call that
// one.
void InboundQueue::set_notify(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

void GuestConnection::send(std::string frame, QueuedShare counted) {
  outbound_->push({OutboundItem::Kind::Frame, std::move(frame), std::move(counted)});
  wake();
}

// The request takes its place behind the frames queued before it, so the writer sends those first.
void GuestConnection::close() {
  outbound_->push({OutboundItem::Kind::Close, {}});
  wake();
}

std::uint64_t GuestConnection::ask_pong() {
  std::uint64_t mark = 0;
  {
    std::lock_guard lock(pong_mutex_);
    // Marks count from 1, which leaves 0 in pong_mark_ to mean that no pong has come. The mark is
    // counted before its ping is queued, otherwise a quick pong could be refused as one not asked
    // for.
    mark = ++pings_asked_;
  }
  outbound_->push({OutboundItem::Kind::Ping, "mark-" + std::to_string(mark)});
  wake();
  return mark;
}

// A later pong also answers an earlier mark: with pong 3 received, a wait for mark 2 returns true.
// The result depends on the mark alone, so a pong that came before the reader ended still counts.
bool GuestConnection::await_pong(std::uint64_t mark, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(pong_mutex_);
  pong_came_.wait_until(lock, deadline, [&] { return pong_mark_ >= mark || reader_done_; });
  return pong_mark_ >= mark;
}

void GuestConnection::pong_received(std::string_view payload) {
  constexpr std::string_view prefix = "mark-";
  if (!payload.starts_with(prefix)) return;  // the heartbeat's, or the peer's own
  std::uint64_t mark = 0;
  const auto digits = payload.substr(prefix.size());
  // The whole rest must be one number that fits: "mark-7" gives 7, while "mark-", "mark-7x" and a
  // number too large for 64 bits are ignored.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mark);
  if (ec != std::errc() || end != digits.data() + digits.size()) return;
  {
    std::lock_guard lock(pong_mutex_);
    // Only a mark asked for counts: a peer's pong of its own names none.
    if (mark > pings_asked_ || mark <= pong_mark_) return;
    pong_mark_ = mark;
  }
  pong_came_.notify_all();
}

void GuestConnection::reads_ended() {
  {
    // The flag is atomic, yet it is set under the lock: otherwise it could change between a
    // waiter's check and its sleep, and the notification would be missed.
    std::lock_guard lock(pong_mutex_);
    reader_done_ = true;
  }
  pong_came_.notify_all();
}

GuestOutbox::GuestOutbox(std::shared_ptr<GuestConnection> connection, std::uint64_t queue_limit)
    : connection_(std::move(connection)), limit_(queue_limit) {}

void GuestOutbox::send(std::string frame) {
  // The overflow flag is never cleared, so after one overflow this outbox takes no more frames.
  if (overflowed_) return;
  // Read before the frame is moved into the connection below, which may leave the string empty.
  const std::uint64_t n = frame.size();
  if (!queued_->try_add(n, limit_)) {
    overflowed_ = true;
    connection_->abort();  // drops what is queued: a guest that does not read gets nothing more
    return;
  }
  connection_->send(std::move(frame), QueuedShare(queued_, n));
}

void GuestOutbox::close() { connection_->close(); }

namespace {

template <class Ws>
void apply_settings(Ws& ws, std::size_t message_limit) {
  // A longer message fails the read, which ends the reader.
  ws.read_message_max(message_limit);
  ws.write_buffer_bytes(kWsBufferBytes);
  ws.auto_fragment(false);
}

// The timers and aborted_ have no lock: they are used on the stream's executor, which therefore
// has to run one handler at a time. Calls from other threads get there by a post.
template <class Ws>
class Connection : public GuestConnection, public std::enable_shared_from_this<Connection<Ws>> {
 public:
  template <class... Args>
  Connection(ConnectionOptions options, Args&&... args)
      : ws_(std::forward<Args>(args)...),
        wake_timer_(ws_.get_executor()),
        watch_timer_(ws_.get_executor()),
        options_(std::move(options)),
        last_seen_(std::make_shared<LastSeen>(options_.clock())) {
    apply_settings(ws_, options_.message_limit);
  }

  Ws& ws() { return ws_; }
  void set_peer(std::string peer) { peer_ = std::move(peer); }

  // Starts the reader, the writer and the watchdog; called on the connection's strand.
  void spawn_connection_tasks() {
    // Each coroutine gets its own reference as a parameter, so the connection outlives its last
    // running task even when nobody else holds it.
    auto self = this->shared_from_this();
    // The callback is stored inside ws_, so it captures a plain pointer; a shared one would make
    // the connection own itself and never be freed. Pings and pongs count as signs of life too.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      touch();
      if (kind == websocket::frame_type::pong)
        pong_received(std::string_view(payload.data(), payload.size()));
    });
    // The time was first taken at construction; without a new start, a slow handshake would count
    // as silence.
    last_seen_->touch(options_.clock());
    asio::co_spawn(ws_.get_executor(), self->read_pump(self), asio::detached);
    asio::co_spawn(ws_.get_executor(), self->write_pump(self), asio::detached);
    asio::co_spawn(ws_.get_executor(), self->watch_connection(self), asio::detached);
  }

  void abort() override {
    // May be called from any thread; the socket is closed when the posted handler runs, not
    // necessarily before this returns.
    asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->drop_socket(); });
  }

 protected:
  // A sender wakes the writer only when it sleeps, and then with a post to the connection's
  // strand: the one place a send touches the runtime, whose queue of handlers has its own lock.
  void wake() override {
    // The exchange lets just one of several simultaneous senders post; the others find the flag
    // already cleared.
    if (!writer_sleeps_.exchange(false)) return;
    // Cancelling ends the writer's wait. Because it is posted to the strand, it cannot run between
    // the writer's last look at the queue and the start of its wait, where it would cancel
    // nothing.
    asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->wake_timer_.cancel(); });
  }

 private:
  void touch() { last_seen_->touch(options_.clock()); }

  // Runs on the strand and may run more than once, since the socket errors go into ec and are
  // ignored. The flag is set before the timers are cancelled, so the writer and the watchdog see
  // it when they wake; closing the socket makes a pending read or write fail.
  void drop_socket() {
    aborted_ = true;
    outbound_->discard();  // nothing more is written, so nothing queued need be kept
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
    wake_timer_.cancel();
    watch_timer_.cancel();
  }

  asio::awaitable<void> read_pump(std::shared_ptr<Connection>) {
    beast::flat_buffer buffer;
    for (;;) {
      auto [ec, n] = co_await ws_.async_read(buffer, kTuple);
      if (ec) break;
      touch();
      // Binary messages are dropped without ending the connection, though they count as life. A
      // refused push means nobody reads any more, so the loop stops.
      if (ws_.got_text() && !inbound_->push(beast::buffers_to_string(buffer.data()))) break;
      // async_read appends to the buffer; without this the next message would begin with the old
      // one.
      buffer.consume(buffer.size());
    }
    // Set before the queue is finished, so whoever gets Ended from it already finds reads_done()
    // true.
    reads_ended();
    inbound_->finish();
    watch_timer_.cancel();
  }

  // Each write is awaited before the next item is taken, which keeps the queue's order and avoids
  // overlapping writes on the stream, which the library forbids.
  asio::awaitable<void> write_pump(std::shared_ptr<Connection>) {
    for (;;) {
      if (aborted_) break;
      auto item = outbound_->try_pop();
      if (!item) {
        if (outbound_->closed()) {
          send_close();  // the end of the queue closes as the close marker does
          break;
        }
        // Said before the last look at the queue, so a sender that appends after it also wakes.
        writer_sleeps_.store(true);
        if (!outbound_->ready()) {
          // No time-out of its own: the wait ends only when another handler cancels the timer.
          wake_timer_.expires_at(asio::steady_timer::time_point::max());
          co_await wake_timer_.async_wait(kTuple);
        }
        writer_sleeps_.store(false);
        // Back to the top and not straight to a write, because the wake may also come from
        // drop_socket or a heartbeat tick, with nothing to send.
        continue;
      }
      beast::error_code ec;
      if (item->kind == OutboundItem::Kind::Frame) {
        ws_.text(true);
        // The buffer only points into the item, which stays alive in the coroutine until the write
        // completes.
        std::tie(ec, std::ignore) = co_await ws_.async_write(asio::buffer(item->frame), kTuple);
        if (!ec) ++frames_written_;
      } else if (item->kind == OutboundItem::Kind::Ping) {
        std::tie(ec) =
            co_await ws_.async_ping(websocket::ping_data(item->frame.data(), item->frame.size()), kTuple);
      } else {
        send_close();
        break;
      }
      if (ec) {
        // A connection that cannot be written to is closed now, not at the watchdog's next tick.
        drop_socket();
        break;
      }
    }
    // The writer is done once the close is on its way; the reader goes on until the peer answers
    // it, or the heartbeat ends it at its next tick, so what the peer sent before it saw the close
    // still arrives.
    writer_done_ = true;
    outbound_->close();
  }

  // The library's close waits for the peer's answer; the writer does not, so it runs on its own.
  void send_close() {
    asio::co_spawn(
        ws_.get_executor(),
        [self = this->shared_from_this()]() -> asio::awaitable<void> {
          // The result is dropped: the writer has already moved on, and the reader learns of the
          // connection's end through its own read.
          co_await self->ws_.async_close(websocket::close_code::normal, kTuple);
        },
        asio::detached);
  }

  asio::awaitable<void> watch_connection(std::shared_ptr<Connection>) {
    ConnectionHeartbeat heartbeat(options_.idle_timeout, options_.clock(), last_seen_);
    // The shorter of the two is used: an idle time-out of 30 s with a clock_poll of 15 s gives 10
    // s.
    auto poll = std::min<std::chrono::milliseconds>(options_.clock_poll, options_.idle_timeout / 3);
    for (;;) {
      watch_timer_.expires_after(clock_wait(options_.clock(), heartbeat.next_tick(), poll));
      co_await watch_timer_.async_wait(kTuple);
      if (aborted_) break;
      // A finished reader or writer is noticed at the next tick, like silence.
      SteadyTime now = options_.clock();
      // The timer can fire or be cancelled before the tick is due on the options' clock; then the
      // loop just waits again.
      if (now < heartbeat.next_tick()) continue;
      if (heartbeat.tick(now, reader_done_, writer_done_, *outbound_) == HeartbeatStep::Stop) break;
      // The tick works on the outgoing queue directly and so bypasses wake(); without this a
      // sleeping writer would leave a queued ping unsent. Already on the strand, so no post is
      // needed.
      wake_timer_.cancel();
    }
    drop_socket();
  }

  // Declared before the timers, which take their executor from it in the constructor; likewise
  // options_ stands before last_seen_, whose first value comes from its clock.
  Ws ws_;
  asio::steady_timer wake_timer_, watch_timer_;
  ConnectionOptions options_;
  std::shared_ptr<LastSeen> last_seen_;
  bool aborted_ = false;
  // Atomic because senders on other threads clear it in wake().
  std::atomic<bool> writer_sleeps_{false};
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

template <class Ws>
void handshake_timeouts(Ws& ws, std::chrono::milliseconds handshake) {
  websocket::stream_base::timeout t{};
  // The library applies this limit to the close as well, so a peer that never answers a close
  // cannot hold it open for ever.
  t.handshake_timeout = handshake;
  // The library's own idle check and pings stay off because watch_connection does that work on the
  // options' clock.
  t.idle_timeout = websocket::stream_base::none();
  t.keep_alive_pings = false;
  ws.set_option(t);
}

std::string endpoint_text(const tcp::endpoint& e) { return e.address().to_string(); }

asio::ssl::context& client_tls_context() {
  // Built once, on first use, and kept until the program ends, as the streams refer to it without
  // owning it.
  static asio::ssl::context context = [] {
    asio::ssl::context c(asio::ssl::context::tls_client);
    c.set_default_verify_paths();
    c.set_verify_mode(asio::ssl::verify_peer);
    return c;
  }();
  return context;
}

// A context that trusts only the certificates of `ca_file`; null when they cannot be read.
std::shared_ptr<asio::ssl::context> own_tls_context(const std::string& ca_file) {
  auto c = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  boost::system::error_code ec;
  c->load_verify_file(ca_file, ec);
  if (ec) return nullptr;
  c->set_verify_mode(asio::ssl::verify_peer);
  return c;
}

// The address is taken by value because this coroutine may still be running after connect_with has
// given up and returned.
template <class Ws>
asio::awaitable<bool> open_client(std::shared_ptr<Connection<Ws>> c, WsAddress address,
                                  std::chrono::milliseconds deadline) {
  auto& ws = c->ws();
  tcp::resolver resolver(ws.get_executor());
  auto [rec, results] = co_await resolver.async_resolve(address.host, address.port, kTuple);
  if (rec) co_return false;
  auto& lowest = beast::get_lowest_layer(ws);
  // One limit for the TCP connect and the TLS handshake together. The name lookup before it is not
  // covered; there only the wait in connect_with sets a bound.
  lowest.expires_after(deadline);
  auto [cec, endpoint] = co_await lowest.async_connect(results, kTuple);
  if (cec) co_return false;
  c->set_peer(endpoint_text(endpoint));
  beast::error_code nec;
  lowest.socket().set_option(tcp::no_delay(true), nec);  // small frames go out at once
  if constexpr (std::is_same_v<Ws, TlsWs>) {
    // Has to be set before the handshake, as the name travels in its first message and lets a
    // server with several names choose its certificate.
    if (!SSL_set_tlsext_host_name(ws.next_layer().native_handle(), address.host.c_str())) co_return false;
    // Checking the peer's chain alone would accept a valid certificate of some other host; this
    // also requires the name to match.
    ws.next_layer().set_verify_callback(asio::ssl::host_name_verification(address.host));
    auto [hec] = co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client, kTuple);
    if (hec) co_return false;
  }
  // The WebSocket stream keeps its own timer from here on; the limit left on the TCP layer would
  // otherwise cut the connection later.
  lowest.expires_never();
  handshake_timeouts(ws, deadline);
  std::string host_header = address.host;
  // Parsing removed the brackets of an IPv6 host, and the header needs them again: "::1" with port
  // 8080 becomes "[::1]:8080".
  if (host_header.find(':') != std::string::npos) host_header = "[" + host_header + "]";
  auto [wec] = co_await ws.async_handshake(host_header + ":" + address.port, address.path, kTuple);
  if (wec) co_return false;
  c->spawn_connection_tasks();
  co_return true;
}

// Blocks the calling thread until the opening ends, so another thread must be running the
// io_context; called from its only thread, the coroutine could not advance.
template <class Ws, class... Args>
CollabResult<std::shared_ptr<GuestConnection>> connect_with(const WsAddress& address,
                                                            std::chrono::milliseconds deadline,
                                                            ConnectionOptions options, Args&&... args) {
  auto c = std::make_shared<Connection<Ws>>(options, std::forward<Args>(args)...);
  auto opened = asio::co_spawn(c->ws().get_executor(), open_client(c, address, deadline), asio::use_future);
  const Clock clock = options.clock;
  const auto poll = options.clock_poll;
  const SteadyTime until = clock() + deadline;
  const auto given_up = [&options] { return options.give_up && options.give_up(); };
  // The future is waited on in real time, one poll at a time, because the deadline is on the
  // options' clock and give_up can only be asked between waits.
  while (opened.wait_for(poll) != std::future_status::ready && clock() < until && !given_up()) {
  }
  // Looked at again, so an opening that finished just as the time ran out still counts.
  if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    c->abort();
    return CollabError::of(CollabErrorKind::Unreachable);
  }
  bool ok = false;
  try {
    // Rethrows whatever the coroutine threw; that is reported like any other failed opening.
    ok = opened.get();
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    c->abort();
    return CollabError::of(CollabErrorKind::Unreachable);
  }
  return std::shared_ptr<GuestConnection>(c);
}

}  // namespace

std::shared_ptr<GuestSink> connection_sink(std::shared_ptr<GuestConnection> connection,
                                           std::uint64_t queue_limit) {
  return std::make_shared<GuestOutbox>(std::move(connection), queue_limit);
}

// Returns before the handshake is done; done is called later on the connection's executor, so it
// should not block. The stream takes over the socket's executor, so the socket has to arrive
// already bound to one that runs its handlers one at a time.
void accept_ws_connection(tcp::socket socket, ConnectionOptions options,
                          std::function<void(std::shared_ptr<GuestConnection>)> done) {
  beast::error_code ec;
  // Asked before the socket is moved away; if it fails, the peer's text stays empty and the
  // handshake still goes ahead.
  auto remote = socket.remote_endpoint(ec);
  beast::error_code nec;
  socket.set_option(tcp::no_delay(true), nec);  // small frames go out at once
  auto c = std::make_shared<Connection<PlainWs>>(std::move(options), std::move(socket));
  if (!ec) c->set_peer(endpoint_text(remote));
  asio::co_spawn(
      c->ws().get_executor(),
      [c, done = std::move(done)]() -> asio::awaitable<void> {
        handshake_timeouts(c->ws(), std::chrono::seconds(10));
        auto [aec] = co_await c->ws().async_accept(kTuple);
        if (aec) {
          c->abort();
          done(nullptr);
          co_return;
        }
        c->spawn_connection_tasks();
        done(c);
      },
      asio::detached);
}

std::optional<WsAddress> parse_ws_address(std::string_view url) {
  WsAddress out;
  if (url.starts_with("wss://")) {
    out.secure = true;
    url.remove_prefix(6);
  } else if (url.starts_with("ws://")) {
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  auto slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  // The scheme's usual port stands unless the address names one; its text is not checked to be a
  // number here.
  std::string_view host = authority, port = out.secure ? "443" : "80";
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // "[::1]:8080" gives host "::1" and port "8080"; "[::1]" keeps the default port, and "[::1]x"
    // is refused.
    host = authority.substr(1, close - 1);
    auto rest = authority.substr(close + 1);
    if (rest.starts_with(":"))
      port = rest.substr(1);
    else if (!rest.empty())
      return std::nullopt;
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    // Without brackets the first colon starts the port: an IPv6 address is not read here.
    if (authority.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  // Catches "host:" and "[]", where a part is present but empty.
  if (host.empty() || port.empty()) return std::nullopt;
  out.host = std::string(host);
  out.port = std::string(port);
  return out;
}

CollabResult<std::shared_ptr<GuestConnection>> connect_ws(asio::io_context& io, const WsAddress& address,
                                                          std::chrono::milliseconds deadline,
                                                          ConnectionOptions options) {
  if (address.secure && !options.ca_file.empty()) {
    // Kept for the life of the program: a stream holds on to its context.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<asio::ssl::context>> contexts;
    std::shared_ptr<asio::ssl::context> context;
    {
      std::lock_guard lock(mutex);
      auto& kept = contexts[options.ca_file];
      // A file that could not be read leaves a null entry, so the next call tries again; one that
      // was read is not read again, even if it changes.
      if (!kept) kept = own_tls_context(options.ca_file);
      context = kept;
    }
    if (!context) return CollabError::of(CollabErrorKind::Unreachable);
    return connect_with<TlsWs>(address, deadline, std::move(options), asio::make_strand(io), *context);
  }
  if (address.secure)
    return connect_with<TlsWs>(address, deadline, std::move(options), asio::make_strand(io),
                               client_tls_context());
  return connect_with<PlainWs>(address, deadline, std::move(options), asio::make_strand(io));
}

}  // namespace sorvel::collab
