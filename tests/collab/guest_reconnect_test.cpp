// A guest's reconnection against a host of our own that answers from a script, so that every
// answer a host or a relay can give after a lost connection is tried on real connections.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include "src/collab/client/frame_codec.hpp"
#include "src/collab/net/guest_client.hpp"
#include "src/collab/relay/relay_messages.hpp"
#include "tests/collab/loopback_ws_server.hpp"

namespace sorvel::collab {
namespace {

using namespace std::chrono_literals;

std::string frame_of(const WireBody& body) {
  WireMsg m;
  m.body = body;
  return std::get<std::string>(encode_wire_frame(m, false));
}

std::string relay_refusal(std::string reason) {
  RelayMsg m;
  m.kind = RelayKind::RoomErr;
  m.reason = std::move(reason);
  return write_relay_msg(m);
}

const std::string kResumeOk = frame_of(resume_ok_body("guest-1", "Hana", "The Book", 0));

// The answers of one reconnection's connection: to the resume, then to a hello on it.
struct Answers {
  std::string to_resume;
  std::string to_hello;
};

// Answers the first connection's hello with helloOk and each later connection from the
// script (a resumeOk once the script has run out). A held kind is answered only on release().
class ScriptedHost : public testing::LoopbackWsServer {
 public:
  explicit ScriptedHost(std::vector<Answers> script, std::optional<WireKind> hold = std::nullopt)
      : script_(std::move(script)), hold_(hold) {
    start();
  }
  ~ScriptedHost() override {
    release();
    stop();
  }

  // What connection index received once it holds count messages.
  std::vector<WireKind> received_when(std::size_t index, std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 120s,
                      [&] { return received_.size() > index && received_[index].size() >= count; });
    return received_.size() > index ? received_[index] : std::vector<WireKind>{};
  }
  void wait_until_held() {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 120s, [&] { return holding_; }));
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // The first helloOk offers no resume token.
  void offer_no_token() {
    std::lock_guard lock(mutex_);
    first_token_.reset();
  }

 private:
  void serve(std::shared_ptr<GuestConnection> connection, std::size_t index) override {
    GuestConnection& c = *connection;
    {
      std::lock_guard lock(mutex_);
      if (received_.size() <= index) received_.resize(index + 1);
    }
    Answers answers;
    if (index > 0) answers = index - 1 < script_.size() ? script_[index - 1] : Answers{kResumeOk, {}};
    std::string text;
    while (c.inbound().pop(text) == InboundQueue::Status::Frame) {
      auto decoded = decode_wire_frame(text);
      if (!std::holds_alternative<WireMsg>(decoded)) continue;
      WireKind kind = std::get<WireMsg>(decoded).body.kind;
      {
        std::unique_lock lock(mutex_);
        received_[index].push_back(kind);
        changed_.notify_all();
        if (hold_ == kind && index > 0) {
          holding_ = true;
          changed_.notify_all();
          changed_.wait(lock, [&] { return released_; });
        }
      }
      std::string answer;
      if (kind == WireKind::Hello && index == 0) {
        std::lock_guard lock(mutex_);
        answer = frame_of(hello_ok_body("guest-1", "Hana", "The Book", own_capabilities(), first_token_));
      } else if (kind == WireKind::Hello)
        answer = answers.to_hello;
      else if (kind == WireKind::Resume)
        answer = answers.to_resume;
      if (!answer.empty()) c.send(answer);
    }
  }

  std::vector<Answers> script_;
  std::optional<WireKind> hold_;
  std::condition_variable changed_;
  bool holding_ = false, released_ = false;
  std::optional<std::string> first_token_ = "token-1";
  std::vector<std::vector<WireKind>> received_;
};

// The guest's events and the waits it was asked for.
struct GuestRecord {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, json::Value>> events;
  std::vector<std::uint32_t> backoffs;

  bool ended() const {
    for (const auto& [name, payload] : events)
      if (name == "collab-session-closed" || name == "collab-session-resumed") return true;
    return false;
  }
  std::vector<std::int64_t> resuming_attempts() {
    std::vector<std::int64_t> out;
    for (const auto& [name, payload] : events)
      if (name == "collab-session-resuming") out.push_back(payload.find("attempt")->as_int());
    return out;
  }
};

std::shared_ptr<GuestClient> join_scripted(ScriptedHost& host, NetRuntime& runtime, GuestRecord& record,
                                           std::chrono::milliseconds connect_timeout = kGuestConnectTimeout) {
  GuestOptions options;
  options.backoff = [&record](std::uint32_t attempt) {
    std::lock_guard lock(record.mutex);
    record.backoffs.push_back(attempt);
    return 1ms;
  };
  auto endpoint = std::get<SessionEndpoint>(local_endpoint("127.0.0.1", host.port(), "ABCD2345", "Ines"));
  endpoint.connect_timeout = connect_timeout;
  auto joined =
      join_session(runtime, endpoint, options, [&record](std::string_view name, json::Value payload) {
        {
          std::lock_guard lock(record.mutex);
          record.events.emplace_back(std::string(name), std::move(payload));
        }
        record.changed.notify_all();
      });
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<GuestClient>>(joined));
  return std::get<std::shared_ptr<GuestClient>>(joined);
}

json::Value suggestion() {
  return json::Value(json::Object{{"kind", json::Value("suggestionOp")}, {"text", json::Value("a")}});
}

TEST(GuestReconnect, WaitsOneTwoFourEightThenFifteenSecondsForEver) {
  const std::vector<std::pair<std::uint32_t, std::chrono::milliseconds>> cases = {
      {1, 1s},
      {2, 2s},
      {3, 4s},
      {4, 8s},
      {5, 15s},
      {6, 15s},
      {std::numeric_limits<std::uint32_t>::max(), 15s}};
  for (const auto& [attempt, wait] : cases) EXPECT_EQ(reconnect_backoff(attempt), wait) << attempt;
}

struct ReconnectCase {
  const char* what;
  std::vector<Answers> script;
  bool unacknowledged_edit;  // a suggestion the host never acknowledged is pending
  std::string closed;        // the reason of "collab-session-closed", or empty
  bool fresh;                // else: "collab-session-resumed" with this "fresh"
  std::size_t attempts;
};

TEST(GuestReconnect, EachAnswerOfTheHostOrTheRelayLeadsToItsOutcome) {
  const std::string unknown = frame_of(resume_err_body("unknownToken"));
  const std::string gap = frame_of(resume_err_body("gap"));
  const std::string fresh_ok = frame_of(hello_ok_body("guest-2", "Hana", "The Book", {"gz"}, "token-2"));
  const std::vector<ReconnectCase> cases = {
      {"resumeOk", {{kResumeOk, {}}}, false, "", false, 1},
      {"resumeErr ended", {{frame_of(resume_err_body("ended")), {}}}, false, "ended", false, 1},
      {"ended", {{frame_of(ended_body()), {}}}, false, "ended", false, 1},
      {"unknown token, then a fresh join", {{unknown, fresh_ok}}, false, "", true, 1},
      {"gap, then helloErr full: another attempt",
       {{gap, frame_of(hello_err_body("full"))}},
       false,
       "",
       false,
       2},
      {"helloErr wrongCode", {{unknown, frame_of(hello_err_body("wrongCode"))}}, false, "ended", false, 1},
      {"helloErr ended", {{unknown, frame_of(hello_err_body("ended"))}}, false, "ended", false, 1},
      {"helloErr of another reason: another attempt",
       {{unknown, frame_of(hello_err_body("odd"))}},
       false,
       "",
       false,
       2},
      {"relay notFound", {{relay_refusal("notFound"), {}}}, false, "ended", false, 1},
      {"relay busy three times",
       {{relay_refusal("busy"), {}}, {relay_refusal("busy"), {}}, {relay_refusal("busy"), {}}},
       false,
       "",
       false,
       4},
      {"relay notFound to the hello", {{unknown, relay_refusal("notFound")}}, false, "ended", false, 1},
      {"relay busy to the hello", {{unknown, relay_refusal("busy")}}, false, "", false, 2},
      {"an unreadable answer", {{"not a frame", {}}}, false, "", false, 2},
      {"a pending edit survives a resume", {{kResumeOk, {}}}, true, "", false, 1},
      {"a pending edit ends a fresh join", {{unknown, fresh_ok}}, true, "unconfirmedEdits", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host(c.script);
    NetRuntime runtime(2);
    GuestRecord record;
    auto client = join_scripted(host, runtime, record);
    if (c.unacknowledged_edit) {
      ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(*client, suggestion())));
    }
    client->cut_connection();
    {
      std::unique_lock lock(record.mutex);
      ASSERT_TRUE(record.changed.wait_for(lock, 120s, [&] { return record.ended(); }));
      const auto& [name, payload] = record.events.back();
      if (!c.closed.empty()) {
        ASSERT_EQ(name, "collab-session-closed");
        EXPECT_EQ(payload.find("reason")->as_string(), c.closed);
        EXPECT_EQ(payload.find("pendingOps")->as_array().size(), c.unacknowledged_edit ? 1u : 0u);
      } else {
        ASSERT_EQ(name, "collab-session-resumed");
        EXPECT_EQ(payload.find("fresh")->as_bool(), c.fresh);
      }
      std::vector<std::int64_t> expected;
      for (std::size_t n = 1; n <= c.attempts; ++n) expected.push_back(static_cast<std::int64_t>(n));
      EXPECT_EQ(record.resuming_attempts(), expected);
      EXPECT_EQ(record.backoffs, std::vector<std::uint32_t>(expected.begin(), expected.end()));
    }
    if (c.fresh) {  // a new identity, and the capabilities of the new welcome ("gz" only)
      EXPECT_TRUE(client->gz());
      EXPECT_FALSE(client->op_ack());
      EXPECT_EQ(client->self_id(), "guest-2");
    }
    if (c.closed == "unconfirmedEdits") {
      EXPECT_EQ(host.received_when(1, 3),
                (std::vector<WireKind>{WireKind::Resume, WireKind::Hello, WireKind::Bye}));
    }
    client->shutdown_guest_client();
    client->join();
  }
}

// The reconnection only answers what it came to: the new connection with the host's count or
// its new welcome and capabilities, or the end. Taking the outcome on is the loop's, so the
// session keeps its identity, its capabilities and its pending operations meanwhile.
TEST(GuestReconnect, TheReconnectionAnswersItsOutcomeAndLeavesTheSessionAsItWas) {
  using Kind = ReconnectOutcome::Kind;
  const std::string unknown = frame_of(resume_err_body("unknownToken"));
  const std::string fresh_ok = frame_of(hello_ok_body("guest-2", "Hana", "The Book", {"gz"}, "token-2"));
  struct Case {
    const char* what;
    Answers answers;
    Kind kind;
  };
  const Case cases[] = {
      {"resumeOk", {frame_of(resume_ok_body("guest-1", "Hana", "The Book", 3)), {}}, Kind::Resumed},
      {"a fresh join", {unknown, fresh_ok}, Kind::Rejoined},
      {"resumeErr ended", {frame_of(resume_err_body("ended")), {}}, Kind::SessionOver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host({c.answers});
    NetRuntime runtime(2);
    GuestRecord record;
    auto client = join_scripted(host, runtime, record);
    ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(*client, suggestion())));
    auto params = std::get<SessionEndpoint>(local_endpoint("127.0.0.1", host.port(), "ABCD2345", "Ines"));
    ReconnectOutcome outcome = client->reconnect_guest(params, "token-1", 0);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.connection != nullptr, c.kind != Kind::SessionOver);
    if (c.kind == Kind::Resumed) {
      EXPECT_EQ(outcome.replaying, 3u);
    }
    if (c.kind == Kind::Rejoined) {
      EXPECT_EQ(outcome.hello_ok.self_id, "guest-2");
      EXPECT_EQ(outcome.hello_ok.offered_token, std::optional<std::string>("token-2"));
      EXPECT_TRUE(outcome.gz);
      EXPECT_FALSE(outcome.op_ack);
    }
    if (outcome.connection) outcome.connection->abort();
    EXPECT_EQ(client->self_id(), "guest-1");
    EXPECT_TRUE(client->gz());
    EXPECT_TRUE(client->op_ack());
    EXPECT_EQ(client->pending().entries.size(), 1u);
    {
      std::lock_guard lock(record.mutex);
      EXPECT_FALSE(record.ended());
      EXPECT_EQ(record.resuming_attempts(), std::vector<std::int64_t>{1});
    }
    client->shutdown_guest_client();
    client->join();
    // A guest that has left gets no further attempt.
    EXPECT_EQ(client->reconnect_guest(params, "token-1", 0).kind, Kind::Stopped);
  }
}

// Without a resume token the first lost connection ends the session, with every operation the
// host never acknowledged, and no reconnection is tried.
TEST(GuestReconnect, ASessionWithoutAResumeTokenEndsAsLostAtTheFirstLoss) {
  ScriptedHost host({});
  host.offer_no_token();
  NetRuntime runtime(2);
  GuestRecord record;
  auto client = join_scripted(host, runtime, record);
  ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(*client, json::Value("edit"))));
  EXPECT_EQ(host.received_when(0, 2), (std::vector<WireKind>{WireKind::Hello, WireKind::Op}));
  client->cut_connection();
  {
    std::unique_lock lock(record.mutex);
    ASSERT_TRUE(record.changed.wait_for(lock, 120s, [&] { return record.ended(); }));
    const auto& [name, payload] = record.events.back();
    ASSERT_EQ(name, "collab-session-closed");
    EXPECT_EQ(payload.find("reason")->as_string(), "lost");
    EXPECT_EQ(payload.find("pendingOps")->as_array(), json::Array{json::Value("edit")});
    EXPECT_TRUE(record.resuming_attempts().empty());
  }
  client->join();
}

// A stop while the host is slow to answer ends the reconnection at once: an answer arriving
// after it changes nothing and the front end hears neither a resumption nor a close.
TEST(GuestReconnect, AStopDuringAnAttemptEndsItWithoutAnEvent) {
  const std::string unknown = frame_of(resume_err_body("unknownToken"));
  const std::string fresh_ok = frame_of(hello_ok_body("guest-2", "Hana", "The Book", {"gz"}, "token-2"));
  for (WireKind held : {WireKind::Resume, WireKind::Hello}) {
    SCOPED_TRACE(held == WireKind::Resume ? "waiting for the resume's answer"
                                          : "waiting for the hello's answer");
    ScriptedHost host({{held == WireKind::Resume ? kResumeOk : unknown, fresh_ok}}, held);
    NetRuntime runtime(2);
    GuestRecord record;
    auto client = join_scripted(host, runtime, record);
    client->cut_connection();
    host.wait_until_held();
    client->shutdown_guest_client();
    host.release();
    client->join();
    std::lock_guard lock(record.mutex);
    EXPECT_FALSE(record.ended());
    EXPECT_EQ(record.resuming_attempts(), std::vector<std::int64_t>{1});
  }
}

// A stop while an attempt's connection is still opening ends the reconnection at once, long
// before that connection's own deadline, and without an event.
TEST(GuestReconnect, AStopWhileTheConnectionIsOpeningEndsTheReconnectionAtOnce) {
  ScriptedHost host({});
  NetRuntime runtime(2);
  GuestRecord record;
  auto client = join_scripted(host, runtime, record, 90s);
  host.hold_new_connections();  // the next connection never gets its handshake answered
  client->cut_connection();
  ASSERT_TRUE(host.wait_until_stalled());
  client->shutdown_guest_client();
  auto left = std::async(std::launch::async, [&] { client->join(); });
  // The guard only ends a hung run: the reconnection would otherwise wait out the 90 seconds.
  EXPECT_EQ(left.wait_for(30s), std::future_status::ready);
  left.wait();
  std::lock_guard lock(record.mutex);
  EXPECT_FALSE(record.ended());
  EXPECT_EQ(record.resuming_attempts(), std::vector<std::int64_t>{1});
}

std::string sequenced(std::uint64_t seq, const WireBody& body) {
  WireMsg m;
  m.seq = seq;
  m.body = body;
  return std::get<std::string>(encode_wire_frame(m, false));
}

// Sends its frames right after the helloOk of the first connection; on a later connection it
// keeps the lastSeq of the resume and answers resumeOk.
class SequencedHost : public testing::LoopbackWsServer {
 public:
  explicit SequencedHost(std::vector<std::string> frames) : frames_(std::move(frames)) { start(); }
  ~SequencedHost() override { stop(); }
  std::optional<std::uint64_t> resumed_after() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 120s, [&] { return resumed_after_.has_value(); });
    return resumed_after_;
  }

 private:
  void serve(std::shared_ptr<GuestConnection> connection, std::size_t index) override {
    std::string text;
    while (connection->inbound().pop(text) == InboundQueue::Status::Frame) {
      auto decoded = decode_wire_frame(text);
      if (!std::holds_alternative<WireMsg>(decoded)) continue;
      const WireBody& body = std::get<WireMsg>(decoded).body;
      if (body.kind == WireKind::Hello && index == 0) {
        connection->send(
            frame_of(hello_ok_body("guest-1", "Hana", "The Book", own_capabilities(), "token-1")));
        for (const auto& frame : frames_) connection->send(frame);
      } else if (body.kind == WireKind::Resume) {
        {
          std::lock_guard lock(mutex_);
          resumed_after_ = body.last_seq;
        }
        changed_.notify_all();
        connection->send(kResumeOk);
      }
    }
  }
  std::vector<std::string> frames_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::uint64_t> resumed_after_;
};

// The host's messages reach the front end once each and in order: one seen before is dropped,
// a gap is a lost connection whose resume asks for everything after the last one taken, and a
// presence both becomes the participant list and reaches the front end.
TEST(GuestReconnect, MessagesSeenBeforeAreDroppedAndAGapResumesAfterTheLastOneTaken) {
  const std::vector<Participant> people = {{"host", "Hana", "host"}, {"guest-1", "Ines", "guest"}};
  auto note = [](int n) { return broadcast_body_of(json::Value(json::Object{{"n", json::Value(n)}})); };
  SequencedHost host({sequenced(1, note(1)), sequenced(2, note(2)), sequenced(2, note(2)),
                      sequenced(3, note(3)), sequenced(4, presence_body(people)), sequenced(6, note(6))});
  NetRuntime runtime(2);
  GuestRecord record;
  GuestOptions options;
  options.backoff = [](std::uint32_t) { return 1ms; };
  auto client = join_session(
      runtime, std::get<SessionEndpoint>(local_endpoint("127.0.0.1", host.port(), "C", "Ines")), options,
      [&record](std::string_view name, json::Value payload) {
        {
          std::lock_guard lock(record.mutex);
          record.events.emplace_back(std::string(name), std::move(payload));
        }
        record.changed.notify_all();
      });
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GuestClient>>(client));
  auto guest = std::get<std::shared_ptr<GuestClient>>(client);
  EXPECT_EQ(host.resumed_after(), std::optional<std::uint64_t>(4));
  {
    std::unique_lock lock(record.mutex);
    ASSERT_TRUE(record.changed.wait_for(lock, 120s, [&] { return record.ended(); }));
    std::vector<std::string> names;
    std::vector<std::uint64_t> seqs;
    for (const auto& [name, payload] : record.events) {
      names.push_back(name);
      if (name == "collab-session-event") seqs.push_back(payload.find("seq")->as_uint());
    }
    EXPECT_EQ(seqs, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(names.back(), "collab-session-resumed");
    EXPECT_EQ(record.resuming_attempts(), std::vector<std::int64_t>{1});
  }
  const auto listed = guest->guest_participants();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].id, "guest-1");
  guest->shutdown_guest_client();
  guest->join();
}

// When the commands' record of the session goes, the session's channel ends and the loop with
// it: no bye, no close, no event.
TEST(GuestReconnect, DroppingTheSessionRecordEndsTheLoopWithoutAnEvent) {
  ScriptedHost host({});
  NetRuntime runtime(2);
  GuestRecord record;
  auto client = join_scripted(host, runtime, record);
  ASSERT_EQ(host.received_when(0, 1), std::vector<WireKind>{WireKind::Hello});
  client->drop_channel();
  client->join();
  EXPECT_EQ(host.received_when(0, 1), std::vector<WireKind>{WireKind::Hello});
  std::lock_guard lock(record.mutex);
  EXPECT_TRUE(record.events.empty());
}

// After its helloOk (with the capabilities it was given), a host that sends a flood of messages
// and then a ping. The guest's connection answers the ping once it has taken every message before
// it, so the pong tells the test that the whole flood waits in the guest's incoming queue.
// Nothing else reaches the first connection before the guest's own operations: no watchdog runs
// on either side. A later connection's resume is answered with resumeOk.
class FloodingHost : public testing::LoopbackWsServer {
 public:
  static constexpr int kFlood = 200;

  explicit FloodingHost(std::vector<std::string> accepts = own_capabilities())
      : accepts_(std::move(accepts)) {
    accept_options().idle_timeout = 24h;
    accept_options().clock_poll = 24h;
    accept_options().clock = [this] {
      {
        std::lock_guard lock(flood_mutex_);
        ++clock_reads_;
      }
      flood_changed_.notify_all();
      return std::chrono::steady_clock::now();
    };
    start();
  }
  ~FloodingHost() override { stop(); }

  bool flood_taken() {
    std::unique_lock lock(flood_mutex_);
    return flood_changed_.wait_for(lock, 60s, [&] { return pinged_at_ && clock_reads_ > *pinged_at_; });
  }
  // The operation payloads the index-th connection received, once it holds at least count.
  std::vector<json::Value> operations(std::size_t index, std::size_t count = 1) {
    std::unique_lock lock(flood_mutex_);
    flood_changed_.wait_for(lock, 60s, [&] { return operations_[index].size() >= count; });
    return operations_[index];
  }
  bool connection_ended(std::size_t index) {
    std::unique_lock lock(flood_mutex_);
    return flood_changed_.wait_for(lock, 60s, [&] { return ended_.contains(index); });
  }

 private:
  void serve(std::shared_ptr<GuestConnection> connection, std::size_t index) override {
    GuestConnection& c = *connection;
    std::string text;
    while (c.inbound().pop(text) == InboundQueue::Status::Frame) {
      auto decoded = decode_wire_frame(text);
      if (!std::holds_alternative<WireMsg>(decoded)) continue;
      const WireMsg& msg = std::get<WireMsg>(decoded);
      if (msg.body.kind == WireKind::Hello) {
        c.send(frame_of(hello_ok_body("guest-1", "Hana", "The Book", accepts_, "token-1")));
        for (int k = 0; k < kFlood; ++k) c.send(frame_of(broadcast_body_of(json::Value(k))));
        {
          std::lock_guard lock(flood_mutex_);
          pinged_at_ = clock_reads_;
        }
        c.outbound().push({OutboundItem::Kind::Ping});
        c.send(frame_of(broadcast_body_of(json::Value(kFlood))));  // wakes the writer for the ping
      } else if (msg.body.kind == WireKind::Resume) {
        c.send(kResumeOk);
      } else if (msg.body.kind == WireKind::Op) {
        {
          std::lock_guard lock(flood_mutex_);
          operations_[index].push_back(msg.body.payload);
        }
        flood_changed_.notify_all();
      }
    }
    {
      std::lock_guard lock(flood_mutex_);
      ended_.insert(index);
    }
    flood_changed_.notify_all();
  }

  std::vector<std::string> accepts_;
  std::mutex flood_mutex_;
  std::condition_variable flood_changed_;
  std::uint64_t clock_reads_ = 0;
  std::optional<std::uint64_t> pinged_at_;
  std::map<std::size_t, std::vector<json::Value>> operations_;
  std::set<std::size_t> ended_;
};

// Joins the flooding host with no watchdog and a backoff of a millisecond; `on_event` is told
// every "collab-session-event" with its count, on the guest's loop, which waits meanwhile.
std::shared_ptr<GuestClient> join_flooding(FloodingHost& host, NetRuntime& runtime,
                                           std::function<void(int, GuestClient&)> on_event) {
  GuestOptions options;
  options.connection.idle_timeout = 24h;
  options.connection.clock_poll = 24h;
  options.backoff = [](std::uint32_t) { return 1ms; };
  auto endpoint = std::get<SessionEndpoint>(local_endpoint("127.0.0.1", host.port(), "ABCD2345", "Ines"));
  struct Shared {
    std::mutex mutex;
    std::condition_variable joined;
    std::shared_ptr<GuestClient> client;
    int events = 0;
  };
  auto shared = std::make_shared<Shared>();
  auto made =
      join_session(runtime, endpoint, options, [shared, on_event](std::string_view name, const json::Value&) {
        if (name != "collab-session-event") return;
        std::shared_ptr<GuestClient> guest;
        {
          std::unique_lock lock(shared->mutex);
          shared->joined.wait_for(lock, 60s, [&] { return shared->client != nullptr; });
          guest = shared->client;
        }
        if (guest) on_event(++shared->events, *guest);
      });
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<GuestClient>>(made));
  if (!std::holds_alternative<std::shared_ptr<GuestClient>>(made)) return nullptr;
  {
    std::lock_guard lock(shared->mutex);
    shared->client = std::get<std::shared_ptr<GuestClient>>(made);
  }
  shared->joined.notify_all();
  return std::get<std::shared_ptr<GuestClient>>(made);
}

// A host that never stops sending holds the guest's own operation back for one batch of incoming
// messages at most: queued while the first message is handled, it is on its way before the 65th.
TEST(GuestLoop, AFloodOfIncomingMessagesHoldsAnOperationBackForOneBatchAtMost) {
  FloodingHost host;
  NetRuntime runtime(2);
  bool flood_waiting = false, sent_in_time = false;
  auto client = join_flooding(host, runtime, [&](int event, GuestClient& guest) {
    if (event == 1) {
      send_guest_op(guest, json::Value("edit"));
      flood_waiting = host.flood_taken();
    } else if (event == 65) {
      sent_in_time = !host.operations(0).empty();
    }
  });
  ASSERT_TRUE(client);
  EXPECT_EQ(host.operations(0), std::vector<json::Value>{json::Value("edit")});
  client->shutdown_guest_client();
  client->join();
  EXPECT_TRUE(flood_waiting);
  EXPECT_TRUE(sent_in_time);
}

// A host without acknowledgements: the guest's operation that meets a connection already gone is
// lost with it, but the one queued after it waits for the resumed connection and reaches the host.
TEST(GuestLoop, WhatWasQueuedAfterAFrameForALostConnectionGoesOutAfterTheResume) {
  FloodingHost host(std::vector<std::string>{});
  NetRuntime runtime(2);
  bool flood_waiting = false, cut = false;
  auto client = join_flooding(host, runtime, [&](int event, GuestClient& guest) {
    if (event == 1) flood_waiting = host.flood_taken();
    // The last message of the loop's batch: its next pass takes both operations at once.
    if (event != 64) return;
    send_guest_op(guest, json::Value("first"));
    send_guest_op(guest, json::Value("second"));
    guest.cut_connection();
    cut = host.connection_ended(0);
  });
  ASSERT_TRUE(client);
  EXPECT_EQ(host.operations(1), std::vector<json::Value>{json::Value("second")});
  client->shutdown_guest_client();
  client->join();
  EXPECT_TRUE(flood_waiting);
  EXPECT_TRUE(cut);
  EXPECT_TRUE(host.operations(0, 0).empty());
}

// The host goes into "ws://{host}:{port}/" as it was given: an IPv6 address is reached in its
// brackets only; without them it is no address.
TEST(GuestEndpoint, TheHostIsPlacedInTheAddressAsGiven) {
  struct Case {
    std::string host, reached;
  };
  for (const Case& c : std::vector<Case>{{"127.0.0.1", "127.0.0.1"},
                                         {"studio.local", "studio.local"},
                                         {"[::1]", "::1"},
                                         {"::1", ""},
                                         {"fe80::2", ""},
                                         {"", ""}}) {
    auto endpoint = local_endpoint(c.host, 4711, "C", "Ines");
    if (c.reached.empty()) {
      ASSERT_TRUE(std::holds_alternative<CollabError>(endpoint)) << c.host;
      EXPECT_EQ(std::get<CollabError>(endpoint).kind, CollabErrorKind::Unreachable) << c.host;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<SessionEndpoint>(endpoint)) << c.host;
    const auto& address = std::get<SessionEndpoint>(endpoint).address;
    EXPECT_EQ(address.host, c.reached);
    EXPECT_EQ(address.port, "4711");
    EXPECT_EQ(address.path, "/");
    EXPECT_FALSE(address.secure);
  }
}

}  // namespace
}  // namespace sorvel::collab
