// A hosted session and its guests over real WebSocket connections on the loopback interface.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>

#include "src/collab/net/guest_client.hpp"
#include "src/collab/net/host_server.hpp"
#include "src/collab/net/lan_host.hpp"
#include "src/collab/net/relay_host.hpp"
#include "tests/collab/collab_fixture.hpp"
#include "tests/collab/relay_stand_in.hpp"

namespace sorvel::collab {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;

// Waits for a condition of the test, never for a time; the guard only ends a hung run. The
// condition is read without the waiter's lock (it takes the session's own), so each change is
// counted: one told while the condition was being read is seen at once, not at the guard.
class Waiter {
 public:
  void notify() {
    {
      std::lock_guard lock(mutex_);
      ++changes_;
    }
    changed_.notify_all();
  }
  template <class F>
  bool until(F done) {
    const auto guard = std::chrono::steady_clock::now() + 120s;
    std::unique_lock lock(mutex_);
    for (;;) {
      const std::uint64_t seen = changes_;
      lock.unlock();
      const bool d = done();
      lock.lock();
      if (d) return true;
      if (!changed_.wait_until(lock, guard, [&] { return changes_ != seen; })) {
        lock.unlock();
        return done();
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t changes_ = 0;
};

struct Received {
  std::mutex mutex;
  std::vector<json::Value> broadcasts;
  std::vector<std::string> events;
};

enum class Transport : std::uint8_t { Lan, Relay };

struct LoopbackHost {
  explicit LoopbackHost(Transport transport = Transport::Lan, Clock clock = system_clock(),
                        std::chrono::milliseconds poll = kDefaultClockPoll) {
    auto emitter = [this](std::string_view name, json::Value payload) {
      if (on_event) on_event(name, payload);
      {
        std::lock_guard lock(mutex);
        events.push_back({std::string(name), std::move(payload)});
      }
      waiter.notify();
    };
    HostServerOptions options;
    options.bind_address = "127.0.0.1";
    options.connection.clock = clock;
    options.connection.clock_poll = poll;
    if (transport == Transport::Relay) {
      relay = std::make_unique<testing::RelayStandIn>();
      auto room = std::get<RelayRoom>(
          open_relay_room(runtime, relay->address(), "token", "Hana", "The Book", options.connection));
      code = room.code;
      session = new_host_session(code, "Hana", "The Book", emitter, clock);
      server = std::make_shared<HostServer>(runtime, session, options);
      relay_host = spawn_relay_host(server, room.connection);
    } else {
      auto lan = std::get<LanHost>(start_lan_host(runtime, emitter, "Hana", "The Book", code, options));
      session = lan.session;
      server = lan.server;
      port = *lan.invitation.port;
    }
  }
  ~LoopbackHost() {
    stop_host_session(*session);
    if (relay_host) relay_host->shut_down();
    server->shut_down();
  }
  SessionEndpoint endpoint(const std::string& name, std::optional<std::string> given_code = std::nullopt) {
    std::string c = given_code.value_or(code == "ABCD2345" ? "abcd2345" : code);
    if (relay) return std::get<SessionEndpoint>(relay_endpoint(relay->address(), c, name));
    return std::get<SessionEndpoint>(local_endpoint("127.0.0.1", port, c, name));
  }
  std::size_t count(std::string_view name) {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }

  NetRuntime runtime{4};
  std::unique_ptr<testing::RelayStandIn> relay;
  std::string code = "ABCD2345";
  Waiter waiter;
  std::mutex mutex;
  std::vector<testing::Event> events;
  std::function<void(std::string_view, const json::Value&)> on_event;
  std::shared_ptr<HostHub> session;
  std::shared_ptr<HostServer> server;
  std::shared_ptr<RelayHost> relay_host;
  std::uint16_t port = 0;
};

struct LoopbackGuest {
  std::shared_ptr<Received> received = std::make_shared<Received>();
  std::shared_ptr<GuestClient> client;
};

CollabResult<std::shared_ptr<GuestClient>> join(LoopbackHost& host, NetRuntime& runtime,
                                                const std::string& name, std::shared_ptr<Received> received,
                                                Waiter& waiter,
                                                std::optional<std::string> code = std::nullopt) {
  auto endpoint = host.endpoint(name, code);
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

class EverySession : public ::testing::TestWithParam<Transport> {};

TEST_P(EverySession, EightGuestsAndTheHostEachGetEveryOperationOnceInTheHostsOrder) {
  LoopbackHost host(GetParam());
  NetRuntime guest_runtime(4);
  // The host's front end passes every guest's operation on to everyone, as the editor does.
  testing::FrontEnd front;
  host.on_event = [&](std::string_view name, const json::Value& payload) {
    if (name != "collab-guest-op") return;
    front.post([&host, op = *payload.find("op")] {
      ASSERT_TRUE(std::holds_alternative<std::monostate>(host_send_payload(*host.session, op, {})));
    });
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
            send_guest_op(*guests[g].client, op_of("g" + std::to_string(g), n))));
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
    g.client->shutdown_guest_client();
    g.client->join();
  }
  ASSERT_TRUE(host.waiter.until([&] { return host.count("collab-guest-left") == guests.size(); }));
}

TEST_P(EverySession, AGuestWhoseSocketIsCutResumesAndLosesNothing) {
  LoopbackHost host(GetParam());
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
    ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(*guest.client, op_of("ines", n))));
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

TEST_P(EverySession, ANinthGuestAndAWrongCodeAreRefused) {
  LoopbackHost host(GetParam());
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

// The host's first presence follows its helloOk at once, before the guest's loop can be woken by
// the connection; a guest that then sends nothing must still take it in.
TEST_P(EverySession, AQuietGuestTakesTheFirstPresenceWithoutFurtherTraffic) {
  LoopbackHost host(GetParam());
  NetRuntime guest_runtime(2);
  auto received = std::make_shared<Received>();
  auto guest =
      std::get<std::shared_ptr<GuestClient>>(join(host, guest_runtime, "Quiet", received, host.waiter));
  ASSERT_TRUE(host.waiter.until([&] {
    std::lock_guard lock(received->mutex);
    return std::count(received->events.begin(), received->events.end(), "collab-session-event") == 1;
  }));
  ASSERT_EQ(guest->guest_participants().size(), 2u);
  EXPECT_EQ(guest->guest_participants()[1].name, "Quiet");
  guest->shutdown_guest_client();
  guest->join();
}

TEST(LoopbackSession, AGuestThatStopsAnsweringIsDroppedAfterThirtySecondsThenLeavesAfterTheGrace) {
  ManualClock clock;
  LoopbackHost host(Transport::Lan, clock.clock(), 2ms);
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

// This process's resident size ("VmRSS") or its peak ("VmHWM"), in kB; 0 when unknown.
long resident_kb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// Starts the peak afresh at the present size; false where the kernel does not allow it.
bool restart_peak() {
  malloc_trim(0);  // what earlier steps freed is not counted in the next peak
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// A guest that says hello without "gz" (so nothing it is sent shrinks) and then, unless told
// otherwise, reads everything and counts the broadcasts.
class RawGuest {
 public:
  RawGuest(std::uint16_t port, const std::string& name, bool reads) {
    if (!reads) {
      // Small socket buffers, so that what the guest does not take stays with the host.
      auto& socket = boost::beast::get_lowest_layer(stuck_).socket();
      socket.open(boost::asio::ip::tcp::v4());
      socket.set_option(boost::asio::socket_base::receive_buffer_size(16384));
      socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
      stuck_.handshake("127.0.0.1", "/");
      stuck_.text(true);
      stuck_.write(boost::asio::buffer(testing::HostFixture::frame(hello_body("ABCD2345", name, {}))));
      return;
    }
    auto address = parse_ws_address("ws://127.0.0.1:" + std::to_string(port) + "/");
    connection_ = std::get<std::shared_ptr<GuestConnection>>(connect_ws(runtime_.io(), *address, 10s, {}));
    connection_->send(testing::HostFixture::frame(hello_body("ABCD2345", name, {})));
    drain_ = std::thread([this] {
      std::string frame;
      while (connection_->inbound().pop(frame) == InboundQueue::Status::Frame)
        if (frame.substr(0, 64).find(R"("t":"broadcast")") != std::string::npos) ++broadcasts;
    });
  }
  ~RawGuest() {
    if (connection_) connection_->abort();
    if (drain_.joinable()) drain_.join();
  }
  std::atomic<std::size_t> broadcasts{0};

 private:
  NetRuntime runtime_{1};
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> stuck_{io_};
  std::shared_ptr<GuestConnection> connection_;
  std::thread drain_;
};

// Looks until the condition holds; the guard only ends a hung run.
template <class F>
bool eventually(F done) {
  const auto guard = std::chrono::steady_clock::now() + 120s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > guard) return false;
    std::this_thread::sleep_for(100us);  // pacing only
  }
  return true;
}

struct QueueRun {
  long peak_growth_kb = -1;  // -1: the peak could not be started afresh
  std::uint64_t most_queued_for_reader = 0, most_queued_for_other = 0;
  bool other_left = false;
  std::size_t reader_broadcasts = 0, participants = 0;
};

// The host sends 400 broadcasts of 1 MiB to two guests: one that reads, and another that reads
// too or takes nothing at all. The host's front end sends as fast as the reading guest takes.
QueueRun send_400_mib(bool other_reads) {
  ManualClock clock;  // it stands still: no guest is dropped for being silent meanwhile
  LoopbackHost host(Transport::Lan, clock.clock(), 2ms);
  RawGuest reader(host.port, "Reader", true), other(host.port, "Other", other_reads);
  EXPECT_TRUE(host.waiter.until([&] { return host.count("collab-guest-joined") == 2; }));
  auto queued_for = [&](const std::string& name) -> std::uint64_t {
    std::lock_guard lock(host.session->guests_mutex());
    for (const auto& entry : host.session->guests_locked())
      if (entry.name == name && entry.sink) return entry.sink->queued_bytes();
    return 0;
  };
  QueueRun run;
  const bool fresh = restart_peak();
  const long before = resident_kb("VmRSS");
  const json::Value payload(json::Object{{"text", json::Value(std::string(1 << 20, 'x'))}});
  constexpr std::size_t kBroadcasts = 400;
  for (std::size_t n = 1; n <= kBroadcasts; ++n) {
    EXPECT_TRUE(eventually([&] { return reader.broadcasts + 8 >= n; }));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(host_send_payload(*host.session, payload, {})));
    run.most_queued_for_reader = std::max(run.most_queued_for_reader, queued_for("Reader"));
    run.most_queued_for_other = std::max(run.most_queued_for_other, queued_for("Other"));
  }
  EXPECT_TRUE(eventually([&] { return reader.broadcasts == kBroadcasts; }));
  if (!other_reads) run.other_left = host.waiter.until([&] { return host.count("collab-guest-left") == 1; });
  if (fresh) run.peak_growth_kb = resident_kb("VmHWM") - before;
  run.reader_broadcasts = reader.broadcasts;
  run.participants = host_participants(*host.session).size();
  return run;
}

// A guest that reads nothing while the host sends 400 MiB is cut off once what waits for it
// would pass its bound: it leaves the session with its own event, the guest that reads gets
// everything, and the host's memory stays near what it is with two guests that read.
TEST(LoopbackSession, AGuestThatReadsNothingIsCutOffAtItsBoundAndTheHostStaysSmall) {
  const QueueRun both = send_400_mib(true);
  EXPECT_EQ(both.reader_broadcasts, 400u);
  EXPECT_EQ(both.participants, 3u);
  const QueueRun stuck = send_400_mib(false);
  EXPECT_EQ(stuck.reader_broadcasts, 400u);
  EXPECT_TRUE(stuck.other_left);
  EXPECT_EQ(stuck.participants, 2u);  // the host and the guest that reads
  EXPECT_LE(stuck.most_queued_for_other, kGuestQueueLimit);
  EXPECT_GT(stuck.most_queued_for_other, kGuestQueueLimit / 2);  // it did fill up first
  EXPECT_LE(stuck.most_queued_for_reader, kGuestQueueLimit);
  std::cout << "host peak growth, two guests that read: " << both.peak_growth_kb / 1024
            << " MiB; one that reads nothing: " << stuck.peak_growth_kb / 1024 << " MiB (most queued for it "
            << stuck.most_queued_for_other / 1048576 << " MiB)\n";
  ::testing::Test::RecordProperty("peak_growth_kb_reading", std::to_string(both.peak_growth_kb));
  ::testing::Test::RecordProperty("peak_growth_kb_not_reading", std::to_string(stuck.peak_growth_kb));
  // 400 MiB went out; the host kept at most about its bound of it.
  if (stuck.peak_growth_kb >= 0) {
    EXPECT_LT(stuck.peak_growth_kb, 200 * 1024);
  }
}

INSTANTIATE_TEST_SUITE_P(OverTheNetwork, EverySession, ::testing::Values(Transport::Lan, Transport::Relay),
                         [](const auto& info) { return info.param == Transport::Lan ? "Lan" : "Relay"; });

TEST(RelaySession, StoppingSendsEveryGuestItsEndBeforeTheRelayConnectionCloses) {
  LoopbackHost host(Transport::Relay);
  NetRuntime guest_runtime(2);
  auto received = std::make_shared<Received>();
  std::vector<std::shared_ptr<GuestClient>> guests;
  for (int g = 0; g < 2; ++g)
    guests.push_back(
        std::get<std::shared_ptr<GuestClient>>(join(host, guest_runtime, "G", received, host.waiter)));
  stop_host_session(*host.session);
  ASSERT_TRUE(host.waiter.until([&] {
    std::lock_guard lock(received->mutex);
    return std::count(received->events.begin(), received->events.end(), "collab-session-closed") == 2;
  }));
  int ends = 0, drops = 0;
  auto drops_of = [](const std::vector<RelayMsg>& said) {
    return std::count_if(said.begin(), said.end(), [](auto& m) { return m.kind == RelayKind::DropGuest; });
  };
  for (const auto& m : host.relay->from_host_when([&](const auto& said) { return drops_of(said) >= 2; })) {
    if (m.kind == RelayKind::ToGuest && m.frame.find("\"t\":\"ended\"") != std::string::npos) ++ends;
    if (m.kind == RelayKind::DropGuest) {
      EXPECT_EQ(ends, drops + 1);  // each guest's end goes before its drop
      ++drops;
    }
  }
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(drops, 2);
  for (auto& g : guests) g->join();
}

// A relay connection that writes nothing: whatever the host queues on it stays there.
class HeldRelay : public GuestConnection {
 public:
  void abort() override { outbound_->discard(); }

 protected:
  void wake() override {}
};

// Relay guests share the host's one relay connection, and each has its own bound there: a guest
// whose frames pile up is cut off, its frames leave the connection, the relay is asked to drop
// it, and it leaves the session with its own event.
TEST(RelaySession, ARelayGuestWhoseFramesPileUpIsCutOffAtItsBound) {
  NetRuntime runtime(2);
  std::mutex mutex;
  std::vector<std::string> events;
  auto session = new_host_session("ROOM7K2P", "Hana", "The Book", [&](std::string_view name, json::Value) {
    std::lock_guard lock(mutex);
    events.emplace_back(name);
  });
  auto count = [&](std::string_view name) {
    std::lock_guard lock(mutex);
    return std::count(events.begin(), events.end(), name);
  };
  auto server = std::make_shared<HostServer>(runtime, session, HostServerOptions{});
  auto relay = std::make_shared<HeldRelay>();
  auto relay_host = spawn_relay_host(server, relay);
  RelayMsg arrived;
  arrived.kind = RelayKind::GuestArrived;
  arrived.guest_id = "relay-guest-1";
  relay->inbound().push(write_relay_msg(arrived));
  RelayMsg hello = arrived;
  hello.kind = RelayKind::FromGuest;
  hello.frame = testing::HostFixture::frame(hello_body("ROOM7K2P", "Ines", {}));
  relay->inbound().push(write_relay_msg(hello));
  ASSERT_TRUE(eventually([&] { return count("collab-guest-joined") == 1; }));

  const json::Value payload(json::Object{{"text", json::Value(std::string(1 << 20, 'x'))}});
  std::uint64_t most_queued = 0;
  for (int n = 0; n < 100 && host_participants(*session).size() == 2; ++n) {
    ASSERT_TRUE(std::holds_alternative<std::monostate>(host_send_payload(*session, payload, {})));
    std::lock_guard lock(session->guests_mutex());
    for (const auto& entry : session->guests_locked())
      most_queued = std::max(most_queued, entry.sink->queued_bytes());
  }
  ASSERT_TRUE(eventually([&] { return count("collab-guest-left") == 1; }));
  EXPECT_EQ(host_participants(*session).size(), 1u);
  EXPECT_LE(most_queued, kGuestQueueLimit);
  EXPECT_GT(most_queued, kGuestQueueLimit / 2);
  // What is left on the relay connection: no frame for the guest, and the request to drop it.
  std::size_t frames_for_guest = 0, drops = 0;
  while (auto item = relay->outbound().try_pop()) {
    auto msg = parse_relay_msg(item->frame);
    if (!msg) continue;
    frames_for_guest += msg->kind == RelayKind::ToGuest;
    drops += msg->kind == RelayKind::DropGuest && msg->guest_id == "relay-guest-1";
  }
  EXPECT_EQ(frames_for_guest, 0u);
  EXPECT_EQ(drops, 1u);
  stop_host_session(*session);
  relay_host->shut_down();
}

// A relay host over a connection that writes nothing, with the session's events counted and
// guests announced and heard as the relay would.
struct HeldRelayHost {
  NetRuntime runtime{2};
  std::mutex mutex;
  std::vector<std::string> events;
  std::shared_ptr<HostHub> session =
      new_host_session("ROOM7K2P", "Hana", "The Book", [this](std::string_view name, json::Value) {
        std::lock_guard lock(mutex);
        events.emplace_back(name);
      });
  std::shared_ptr<HostServer> server = std::make_shared<HostServer>(runtime, session, HostServerOptions{});
  std::shared_ptr<HeldRelay> relay = std::make_shared<HeldRelay>();
  std::shared_ptr<RelayHost> relay_host = spawn_relay_host(server, relay);
  ~HeldRelayHost() {
    stop_host_session(*session);
    relay_host->shut_down();
  }
  long count(std::string_view name) {
    std::lock_guard lock(mutex);
    return std::count(events.begin(), events.end(), name);
  }
  void from_relay(RelayKind kind, const std::string& guest_id, std::string frame = {}) {
    RelayMsg msg;
    msg.kind = kind;
    msg.guest_id = guest_id;
    msg.frame = std::move(frame);
    relay->inbound().push(write_relay_msg(msg));
  }
  void arrive(const std::string& guest_id, const std::string& name) {
    from_relay(RelayKind::GuestArrived, guest_id);
    from_relay(RelayKind::FromGuest, guest_id, testing::HostFixture::frame(hello_body("ROOM7K2P", name, {})));
  }
};

// A roomErr after the room opened ends the relay task: the session stops once, the relay
// connection is asked to close, and the guests' end that the stop produces is not forwarded
// after that close.
TEST(RelaySession, ARoomErrWhileHostingStopsTheSessionAndNothingFollowsTheClose) {
  HeldRelayHost host;
  host.arrive("relay-guest-1", "Ines");
  ASSERT_TRUE(eventually([&] { return host.count("collab-guest-joined") == 1; }));
  RelayMsg refused;
  refused.kind = RelayKind::RoomErr;
  refused.reason = "auth";
  host.relay->inbound().push(write_relay_msg(refused));
  ASSERT_TRUE(eventually([&] { return host.session->ended(); }));
  host.relay_host->shut_down();
  EXPECT_EQ(host.count("collab-host-stopped"), 1);
  std::vector<OutboundItem::Kind> kinds;
  while (auto item = host.relay->outbound().try_pop()) kinds.push_back(item->kind);
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), OutboundItem::Kind::Close);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OutboundItem::Kind::Close), 1);
}

// The relay announces a guest id again: the older connection's frames end and it keeps its place
// for the grace period; the newer one is admitted from its own hello, and the older link's close
// does not end the newer connection's frames.
TEST(RelaySession, AGuestIdAnnouncedTwiceKeepsTheNewerConnection) {
  HeldRelayHost host;
  host.arrive("relay-guest-1", "Ines");
  ASSERT_TRUE(eventually([&] { return host.count("collab-guest-joined") == 1; }));
  host.arrive("relay-guest-1", "Ines");
  ASSERT_TRUE(eventually([&] { return host.count("collab-guest-joined") == 2; }));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(host.session->guests_mutex());
    const auto& guests = host.session->guests_locked();
    return guests.size() == 2 && guests[0].disconnected_since.has_value();
  }));
  // A third guest after the older link was closed: its gone notice has been taken by then.
  host.arrive("relay-guest-2", "Jon");
  ASSERT_TRUE(eventually([&] { return host.count("collab-guest-joined") == 3; }));
  host.from_relay(RelayKind::FromGuest, "relay-guest-1",
                  testing::HostFixture::frame(op_body(json::Value(json::Object{{"kind", json::Value("x")}}))));
  EXPECT_TRUE(eventually([&] { return host.count("collab-guest-op") == 1; }));
  EXPECT_EQ(host.count("collab-guest-left"), 0);
}

// A frame just under the frame limit grows past it once the relay wraps it into fromGuest as an
// escaped string; the host's relay connection takes it and the session goes on.
TEST(RelaySession, AGuestFrameJustUnderTheLimitReachesTheHostThroughTheRelay) {
  LoopbackHost host(Transport::Relay);
  NetRuntime guest_runtime(2);
  auto opened = connect_guest(guest_runtime, host.endpoint("Big"), {});
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GuestConnection>>(opened));
  auto guest = std::get<std::shared_ptr<GuestConnection>>(opened);
  guest->send(testing::HostFixture::frame(hello_body(host.code, "Big", {})));
  std::string answer;
  ASSERT_EQ(guest->inbound().pop(answer, std::chrono::steady_clock::now() + 60s),
            InboundQueue::Status::Frame);
  ASSERT_EQ(std::get<WireMsg>(decode_wire_frame(answer)).body.kind, WireKind::HelloOk);

  auto op_frame = [](const std::string& text) {
    WireMsg m;
    m.body = op_body(json::Value(json::Object{{"text", json::Value(text)}}));
    return std::get<std::string>(encode_wire_frame(m, false));
  };
  std::string text(4'000'000, '"');
  text.append(kFrameLimit - 64 - op_frame(text).size(), 'a');
  const std::string big = op_frame(text);
  ASSERT_EQ(big.size(), kFrameLimit - 64);
  RelayMsg wrapped;
  wrapped.kind = RelayKind::FromGuest;
  wrapped.guest_id = "relay-guest-1";
  wrapped.frame = big;
  ASSERT_GT(write_relay_msg(wrapped).size(), kFrameLimit);

  guest->send(big);
  guest->send(op_frame("after"));
  ASSERT_TRUE(host.waiter.until([&] { return host.count("collab-guest-op") == 2 || host.session->ended(); }));
  ASSERT_FALSE(host.session->ended());
  {
    std::lock_guard lock(host.mutex);
    std::vector<std::string> texts;
    for (const auto& e : host.events)
      if (e.name == "collab-guest-op") texts.push_back(e.payload.find("op")->find("text")->as_string());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0] == text);
    EXPECT_EQ(texts[1], "after");
  }
  EXPECT_EQ(host_participants(*host.session).size(), 2u);
  guest->close();
}

// A host whose listener fails sixteen times in a row stops by itself, and its port is closed:
// nobody can connect to a session that has ended. The failures come from running out of file
// descriptors while a guest waits to be accepted.
TEST(LoopbackSession, AHostWhoseListenerKeepsFailingStopsAndClosesItsPort) {
  LoopbackHost host;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(host.port);
  ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
  const int waiting = ::socket(AF_INET, SOCK_STREAM, 0);
  const int late = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(waiting, 0);
  ASSERT_GE(late, 0);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = ::dup(waiting)) >= 0;) filler.push_back(fd);
  const int connected = ::connect(waiting, reinterpret_cast<sockaddr*>(&at), sizeof at);
  const bool stopped = host.waiter.until([&] { return host.count("collab-host-stopped") == 1; });
  for (int fd : filler) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(connected, 0);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(host.session->ended());
  EXPECT_EQ(::connect(late, reinterpret_cast<sockaddr*>(&at), sizeof at), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
  ::close(waiting);
  ::close(late);
}

// The room request goes nowhere when the relay connection is already gone: a failure to send.
TEST(RelaySession, ARoomRequestThatCannotBeSentIsUnreachable) {
  testing::RelayStandIn relay;
  NetRuntime runtime(2);
  auto address = parse_ws_address(relay.address());
  ASSERT_TRUE(address.has_value());
  auto opened = connect_ws(runtime.io(), *address, 10s, {});
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GuestConnection>>(opened));
  auto connection = std::get<std::shared_ptr<GuestConnection>>(opened);
  connection->abort();
  std::string ignored;
  ASSERT_EQ(connection->inbound().pop(ignored, std::chrono::steady_clock::now() + 60s),
            InboundQueue::Status::Ended);
  while (!connection->writes_done()) std::this_thread::sleep_for(1ms);  // the writer has stopped too
  ConnectionOptions options;
  auto room = request_relay_room(connection, "token", "Hana", "The Book", options);
  ASSERT_TRUE(std::holds_alternative<CollabError>(room));
  EXPECT_EQ(std::get<CollabError>(room).kind, CollabErrorKind::Unreachable);
}

// Advances the test clock until the opening answers; gives the clock's reading then.
SteadyTime open_on_test_clock(testing::RelayStandIn::Behaviour behaviour, CollabErrorKind& kind) {
  ManualClock clock;
  testing::RelayStandIn relay(behaviour);
  NetRuntime runtime(2);
  ConnectionOptions options;
  options.clock = clock.clock();
  options.clock_poll = 2ms;
  const SteadyTime start = clock.now();
  std::atomic<bool> done{false};
  std::thread stepper([&] {
    // The clock stands still until the relay has the request (or the connection, for a relay that
    // never upgrades): on a loaded machine the connection's own real time must not count as waiting.
    if (behaviour == testing::RelayStandIn::Behaviour::NeverUpgrades) {
      relay.wait_until_accepted();
    } else if (behaviour == testing::RelayStandIn::Behaviour::UpgradesLate) {
      // A connection that takes 12 seconds: the handshake is answered only then.
      relay.wait_until_accepted();
      clock.advance(12s);
      relay.upgrade_held();
      relay.wait_until_heard();
    } else {
      relay.wait_until_heard();
    }
    while (!done) {
      clock.advance(250ms);
      std::this_thread::sleep_for(1ms);  // pacing only: the verdict reads the test clock
    }
  });
  auto opened = open_relay_room(runtime, relay.address(), "token", "Hana", "The Book", options);
  done = true;
  stepper.join();
  kind = std::holds_alternative<CollabError>(opened) ? std::get<CollabError>(opened).kind
                                                     : CollabErrorKind::Other;
  return SteadyTime{} + (clock.now() - start);
}

TEST(RelaySession, ARoomThatIsNotOpenedInTimeFailsOnTheClock) {
  CollabErrorKind kind{};
  // A relay that takes the room request and never answers: 15 seconds for the answer.
  auto silent = open_on_test_clock(testing::RelayStandIn::Behaviour::NeverAnswers, kind);
  EXPECT_EQ(kind, CollabErrorKind::RelayUnavailable);
  EXPECT_GE(silent - SteadyTime{}, 15s);
  EXPECT_LT(silent - SteadyTime{}, 17s);
  // A slow connection does not shorten that wait: it counts from the request on.
  auto late = open_on_test_clock(testing::RelayStandIn::Behaviour::UpgradesLate, kind);
  EXPECT_EQ(kind, CollabErrorKind::RelayUnavailable);
  EXPECT_GE(late - SteadyTime{}, 27s);
  EXPECT_LT(late - SteadyTime{}, 29s);
  // A relay that takes the connection and never opens the WebSocket: the connection's 30 seconds.
  auto stalled = open_on_test_clock(testing::RelayStandIn::Behaviour::NeverUpgrades, kind);
  EXPECT_EQ(kind, CollabErrorKind::RelayUnavailable);
  EXPECT_GE(stalled - SteadyTime{}, 30s);
}

}  // namespace
}  // namespace sorvel::collab
