// A hosted session and its guests over real WebSocket connections on the loopback interface.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <map>
#include <set>

#include "src/collab_net/guest_client.hpp"
#include "src/collab_net/host_server.hpp"
#include "tests/collab/collab_fixture.hpp"

namespace sorvel::collab {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;

// Waits for a condition of the test, never for a time; the guard only ends a hung run.
class Waiter {
 public:
  void notify() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }
  template <class F>
  bool until(F done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 120s, [&] {
      lock.unlock();
      bool d = done();
      lock.lock();
      return d;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

struct Received {
  std::mutex mutex;
  std::vector<json::Value> broadcasts;
  std::vector<std::string> events;
};

struct LoopbackHost {
  explicit LoopbackHost(Clock clock = system_clock(), std::chrono::milliseconds poll = kDefaultClockPoll) {
    session = new_host_session(
        "ABCD2345", "Hana", "The Book",
        [this](std::string_view name, json::Value payload) {
          if (on_event) on_event(name, payload);
          {
            std::lock_guard lock(mutex);
            events.push_back({std::string(name), std::move(payload)});
          }
          waiter.notify();
        },
        clock);
    HostServerOptions options;
    options.bind_address = "127.0.0.1";
    options.connection.clock = clock;
    options.connection.clock_poll = poll;
    server = std::make_shared<HostServer>(runtime, session, options);
    port = std::get<std::uint16_t>(server->listen());
  }
  ~LoopbackHost() {
    stop_host_session(*session);
    server->shut_down();
  }
  std::size_t count(std::string_view name) {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }

  NetRuntime runtime{4};
  Waiter waiter;
  std::mutex mutex;
  std::vector<testing::Event> events;
  std::function<void(std::string_view, const json::Value&)> on_event;
  std::shared_ptr<HostSession> session;
  std::shared_ptr<HostServer> server;
  std::uint16_t port = 0;
};

struct LoopbackGuest {
  std::shared_ptr<Received> received = std::make_shared<Received>();
  std::shared_ptr<GuestClient> client;
};

CollabResult<std::shared_ptr<GuestClient>> join(LoopbackHost& host, NetRuntime& runtime,
                                                const std::string& name, std::shared_ptr<Received> received,
                                                Waiter& waiter, std::string code = "abcd2345") {
  auto endpoint = std::get<SessionEndpoint>(local_endpoint("127.0.0.1", host.port, code, name));
  GuestOptions options;
  options.backoff = [](std::uint32_t) { return 5ms; };
  return join_session(
      runtime, endpoint, options, [received, &waiter](std::string_view event, json::Value payload) {
        {
          std::lock_guard lock(received->mutex);
          received->events.emplace_back(event);
          if (event == "collab-session-event" && payload.find("t")->as_string() == "broadcast")
            received->broadcasts.push_back(*payload.find("payload"));
        }
        waiter.notify();
      });
}

json::Value op_of(const std::string& from, std::int64_t n) {
  return json::Value(json::Object{{"from", json::Value(from)}, {"n", json::Value::from_int(n)}});
}

TEST(LoopbackSession, EightGuestsAndTheHostEachGetEveryOperationOnceInTheHostsOrder) {
  LoopbackHost host;
  NetRuntime guest_runtime(4);
  // The host's front end passes every guest's operation on to everyone, as the editor does.
  host.on_event = [&](std::string_view name, const json::Value& payload) {
    if (name != "collab-guest-op") return;
    ASSERT_TRUE(
        std::holds_alternative<std::monostate>(host_send_payload(*host.session, *payload.find("op"), {})));
  };
  std::vector<LoopbackGuest> guests(8);
  for (std::size_t g = 0; g < guests.size(); ++g) {
    auto joined = join(host, guest_runtime, "Guest " + std::to_string(g), guests[g].received, host.waiter);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GuestClient>>(joined));
    guests[g].client = std::get<std::shared_ptr<GuestClient>>(joined);
  }
  constexpr int kOps = 1000;
  std::vector<std::thread> senders;
  for (std::size_t g = 0; g < guests.size(); ++g)
    senders.emplace_back([&, g] {
      for (int n = 1; n <= kOps; ++n)
        ASSERT_TRUE(std::holds_alternative<std::monostate>(
            guests[g].client->send_op(op_of("g" + std::to_string(g), n))));
    });
  for (int n = 1; n <= kOps; ++n)
    ASSERT_TRUE(
        std::holds_alternative<std::monostate>(host_send_payload(*host.session, op_of("host", n), {})));
  for (auto& t : senders) t.join();

  const std::size_t total = kOps * (guests.size() + 1);
  ASSERT_TRUE(host.waiter.until([&] {
    for (auto& g : guests) {
      std::lock_guard lock(g.received->mutex);
      if (g.received->broadcasts.size() < total) return false;
    }
    return true;
  }));
  EXPECT_EQ(host.count("collab-guest-op"), kOps * guests.size());
  std::vector<json::Value> first_order;
  for (auto& g : guests) {
    std::lock_guard lock(g.received->mutex);
    const auto& got = g.received->broadcasts;
    ASSERT_EQ(got.size(), total);
    std::map<std::string, std::int64_t> last;
    for (const auto& op : got) {
      auto& seen = last[op.find("from")->as_string()];
      ASSERT_EQ(op.find("n")->as_int(), seen + 1);  // each once, in the sender's order
      seen = op.find("n")->as_int();
    }
    if (first_order.empty()) first_order = got;
    EXPECT_TRUE(got == first_order);  // one order for everyone: the host's
  }
  // Every operation was acknowledged, so nothing is left waiting.
  ASSERT_TRUE(host.waiter.until([&] {
    for (auto& g : guests) {
      std::lock_guard lock(g.client->pending().mutex);
      if (!g.client->pending().entries.empty()) return false;
    }
    return true;
  }));
  for (auto& g : guests) {
    g.client->close_session();
    g.client->join();
  }
  ASSERT_TRUE(host.waiter.until([&] { return host.count("collab-guest-left") == guests.size(); }));
}

TEST(LoopbackSession, AGuestWhoseSocketIsCutResumesAndLosesNothing) {
  LoopbackHost host;
  NetRuntime guest_runtime(2);
  LoopbackGuest guest;
  guest.client =
      std::get<std::shared_ptr<GuestClient>>(join(host, guest_runtime, "Ines", guest.received, host.waiter));
  constexpr int kBroadcasts = 700, kOps = 300;
  std::thread host_sender([&] {
    for (int n = 1; n <= kBroadcasts; ++n) host_send_payload(*host.session, op_of("host", n), {});
  });
  for (int n = 1; n <= kOps; ++n) {
    if (n == 100 || n == 200) guest.client->cut_connection();
    ASSERT_TRUE(std::holds_alternative<std::monostate>(guest.client->send_op(op_of("ines", n))));
  }
  host_sender.join();
  ASSERT_TRUE(host.waiter.until([&] {
    std::lock_guard lock(guest.received->mutex);
    return guest.received->broadcasts.size() >= kBroadcasts;
  }));
  ASSERT_TRUE(host.waiter.until([&] { return host.count("collab-guest-op") >= kOps; }));
  {
    std::lock_guard lock(guest.received->mutex);
    ASSERT_EQ(guest.received->broadcasts.size(), std::size_t(kBroadcasts));
    for (int n = 1; n <= kBroadcasts; ++n)
      ASSERT_EQ(guest.received->broadcasts[n - 1].find("n")->as_int(), n);
    EXPECT_GE(
        std::count(guest.received->events.begin(), guest.received->events.end(), "collab-session-resumed"),
        1);
  }
  std::lock_guard lock(host.mutex);
  std::int64_t expected = 1;
  for (const auto& e : host.events)
    if (e.name == "collab-guest-op") {
      ASSERT_EQ(e.payload.find("op")->find("n")->as_int(), expected++);
    }
  EXPECT_EQ(expected, kOps + 1);
  EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                          [](auto& e) { return e.name == "collab-guest-left"; }),
            0);
}

TEST(LoopbackSession, ANinthGuestAndAWrongCodeAreRefused) {
  LoopbackHost host;
  NetRuntime guest_runtime(2);
  std::vector<std::shared_ptr<GuestClient>> guests;
  auto received = std::make_shared<Received>();
  auto wrong = join(host, guest_runtime, "Nobody", received, host.waiter, "WRONGCODE");
  ASSERT_TRUE(std::holds_alternative<CollabError>(wrong));
  EXPECT_EQ(std::get<CollabError>(wrong).kind, CollabErrorKind::InviteMismatch);
  for (int g = 0; g < 8; ++g)
    guests.push_back(
        std::get<std::shared_ptr<GuestClient>>(join(host, guest_runtime, "G", received, host.waiter)));
  auto ninth = join(host, guest_runtime, "Ninth", received, host.waiter);
  ASSERT_TRUE(std::holds_alternative<CollabError>(ninth));
  EXPECT_EQ(std::get<CollabError>(ninth).kind, CollabErrorKind::SessionFull);
  // The host's end reaches every guest as the end of the session.
  stop_host_session(*host.session);
  ASSERT_TRUE(host.waiter.until([&] {
    std::lock_guard lock(received->mutex);
    return std::count(received->events.begin(), received->events.end(), "collab-session-closed") == 8;
  }));
  for (auto& g : guests) g->join();
}

TEST(LoopbackSession, AGuestThatStopsAnsweringIsDroppedAfterThirtySecondsThenLeavesAfterTheGrace) {
  ManualClock clock;
  LoopbackHost host(clock.clock(), 2ms);
  const SteadyTime start = clock.now();
  // A guest that says hello and then never reads again, so it answers no ping.
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws(io);
  boost::asio::ip::tcp::resolver resolver(io);
  boost::beast::get_lowest_layer(ws).connect(
      *resolver.resolve("127.0.0.1", std::to_string(host.port)).begin());
  ws.handshake("127.0.0.1", "/");
  ws.text(true);
  ws.write(
      boost::asio::buffer(testing::HostFixture::frame(hello_body("ABCD2345", "Silent", own_capabilities()))));
  boost::beast::flat_buffer buffer;
  ws.read(buffer);  // helloOk
  ASSERT_TRUE(host.waiter.until([&] { return host.count("collab-guest-joined") == 1; }));
  auto disconnected = [&]() -> std::optional<SteadyTime> {
    std::lock_guard lock(host.session->guests_mutex());
    auto& guests = host.session->guests_locked();
    return guests.empty() ? std::nullopt : guests.front().disconnected_since;
  };
  for (int s = 0; s < 50 && !disconnected(); ++s) {
    clock.advance(1s);
    std::this_thread::sleep_for(5ms);  // pacing only: the verdict reads the test clock
  }
  ASSERT_TRUE(host.waiter.until([&] { return disconnected().has_value(); }));
  EXPECT_GT(*disconnected() - start, 30s);
  EXPECT_EQ(host.count("collab-guest-left"), 0u);
  clock.advance(61s);
  ASSERT_TRUE(host.waiter.until([&] { return host.count("collab-guest-left") == 1; }));
}

}  // namespace
}  // namespace sorvel::collab
