// A host and its guests exchanging operations through the session record, as the connection
// tasks drive it: every operation of each guest reaches the host's front end once, and every
// broadcast reaches every guest once, numbered, in the one order the host sent them.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "json/text.hpp"
#include "src/collab/server/guest_frames.hpp"
#include "tests/collab/collab_fixture.hpp"

namespace sorvel::collab {
namespace {

using testing::HostFixture;
using testing::RecordingSink;

// A connection that can be cut: after the cut what is sent to it is lost.
class CuttableSink : public RecordingSink {
 public:
  void send(std::string frame) override {
    if (!cut) RecordingSink::send(std::move(frame));
  }
  std::atomic<bool> cut{false};
};

std::vector<json::Value> broadcasts(const std::vector<WireMsg>& msgs) {
  std::vector<json::Value> out;
  for (const auto& m : msgs)
    if (m.body.kind == WireKind::Broadcast) out.push_back(m.body.payload);
  return out;
}

TEST(HostExchange, EightGuestsAndTheHostEachSendAThousandOperationsAndAllSeeOneOrder) {
  constexpr int kOps = 1000;
  constexpr int kGuests = 8;
  HostFixture f;
  // The host's front end passes every guest operation on to everybody.
  testing::FrontEnd front;
  f.on_event = [&](std::string_view name, const json::Value& payload) {
    if (name == "collab-guest-op")
      front.post([&f, op = payload["op"]] { (void)host_send_payload(*f.session, op, std::nullopt); });
  };
  std::vector<std::shared_ptr<RecordingSink>> sinks;
  std::vector<HandshakeOutcome> joined;
  for (int g = 0; g < kGuests; ++g) {
    sinks.push_back(std::make_shared<RecordingSink>());
    joined.push_back(f.hello(sinks.back()));
    ASSERT_EQ(joined.back().result, HandshakeResult::Joined);
  }
  std::vector<std::thread> threads;
  for (int g = 0; g < kGuests; ++g)
    threads.emplace_back([&, g] {
      for (int i = 1; i <= kOps; ++i) {
        json::Value op(json::Object{{"from", json::Value(g)}, {"n", json::Value(i)}});
        std::string frame = HostFixture::frame(op_body(op), static_cast<std::uint64_t>(i));
        host_handle_guest_frame(*f.session, joined[g].guest_id, 0, frame);
        if (i % 100 == 0) host_handle_guest_frame(*f.session, joined[g].guest_id, 0, frame);  // a resend
      }
    });
  threads.emplace_back([&] {
    for (int i = 1; i <= kOps; ++i)
      (void)host_send_payload(*f.session,
                              json::Value(json::Object{{"from", json::Value("host")}, {"n", json::Value(i)}}),
                              std::nullopt);
  });
  for (auto& t : threads) t.join();
  front.drain();

  EXPECT_EQ(f.count("collab-guest-op"), std::size_t{kOps * kGuests});
  std::vector<json::Value> order = broadcasts(sinks[0]->messages());
  ASSERT_EQ(order.size(), std::size_t{kOps * (kGuests + 1)});
  std::set<std::string> distinct;
  for (const auto& v : order) distinct.insert(json::write_compact(v));
  EXPECT_EQ(distinct.size(), order.size());
  for (int g = 0; g < kGuests; ++g) {
    auto msgs = sinks[g]->messages();
    EXPECT_EQ(broadcasts(msgs), order) << "guest " << g;
    std::uint64_t expect_seq = 1, acks = 0, last_ack = 0;
    for (const auto& m : msgs) {
      if (m.seq) {
        EXPECT_EQ(*m.seq, expect_seq++);
      }
      if (m.body.kind == WireKind::OpAck) {
        ++acks;
        last_ack = m.body.ack_seq;
      }
    }
    EXPECT_EQ(acks, std::size_t{kOps + kOps / 100});
    EXPECT_EQ(last_ack, std::uint64_t{kOps});
  }
}

TEST(HostExchange, OperationNumbersOutOfTurnAreDroppedOrAcknowledgedAgain) {
  HostFixture f;
  auto sink = std::make_shared<RecordingSink>();
  auto g = f.hello(sink);
  auto send = [&](std::optional<std::uint64_t> n) {
    host_handle_guest_frame(*f.session, g.guest_id, 0, HostFixture::frame(op_body(json::Value(1)), n));
  };
  auto last_ack = [&]() -> std::optional<std::uint64_t> {
    auto msgs = sink->messages();
    if (msgs.back().body.kind != WireKind::OpAck) return std::nullopt;
    return msgs.back().body.ack_seq;
  };
  send(0);
  EXPECT_FALSE(last_ack());
  send(2);
  EXPECT_FALSE(last_ack());
  // The front end has the operation before its acknowledgement goes out to the guest.
  std::optional<std::size_t> acks_when_passed_on;
  f.on_event = [&](std::string_view name, const json::Value&) {
    if (name != "collab-guest-op") return;
    std::size_t acks = 0;
    for (const auto& m : sink->messages()) acks += m.body.kind == WireKind::OpAck;
    acks_when_passed_on = acks;
  };
  send(1);
  EXPECT_EQ(last_ack(), 1u);
  EXPECT_EQ(acks_when_passed_on, 0u);
  f.on_event = nullptr;
  send(1);
  EXPECT_EQ(last_ack(), 1u);
  send(std::nullopt);  // unnumbered: passed on, not acknowledged
  EXPECT_EQ(f.count("collab-guest-op"), 2u);
  {
    // At the largest number the next one is that number again: a repeat, acknowledged, not passed on.
    std::lock_guard lock(f.session->guests_mutex());
    f.session->guests_locked().front().last_op_seq = UINT64_MAX;
  }
  send(UINT64_MAX);
  EXPECT_EQ(last_ack(), UINT64_MAX);
  EXPECT_EQ(f.count("collab-guest-op"), 2u);
  EXPECT_EQ(host_handle_guest_frame(*f.session, g.guest_id, 0, HostFixture::frame(bye_body())),
            GuestFrameResult::Bye);
  EXPECT_FALSE(host_connection_ended(*f.session, g.guest_id, 0, true));
  EXPECT_EQ(f.count("collab-guest-left"), 1u);
}

TEST(HostExchange, AGuestWhoseConnectionIsCutResumesWithoutLosingAnything) {
  HostFixture f;
  auto first = std::make_shared<CuttableSink>();
  auto g = f.hello(first, "ABCD2345", {});  // no compression, so frames are plain to compare
  std::string token = testing::token_of(*first);
  auto payload = [](int i) { return json::Value(json::Object{{"n", json::Value(i)}}); };
  for (int i = 0; i < 300; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);
  first->cut = true;
  for (int i = 300; i < 600; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);
  auto since = host_connection_ended(*f.session, g.guest_id, 0, false);
  ASSERT_TRUE(since);
  for (int i = 600; i < 650; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);

  auto before = first->messages();
  std::uint64_t last_seq = *before.back().seq;
  auto second = std::make_shared<RecordingSink>();
  auto resumed =
      host_connection_handshake(*f.session, f.attempts, "10.0.0.9",
                                HostFixture::frame(resume_body("abcd2345", token, last_seq)), second);
  ASSERT_EQ(resumed.result, HandshakeResult::Resumed);
  EXPECT_EQ(f.count("collab-guest-resumed"), 1u);
  for (int i = 650; i < 700; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);

  auto after = second->messages();
  EXPECT_EQ(after.front().body.kind, WireKind::ResumeOk);
  EXPECT_EQ(after.front().body.replaying, 350u);
  std::vector<json::Value> all = broadcasts(before), rest = broadcasts(after);
  all.insert(all.end(), rest.begin(), rest.end());
  ASSERT_EQ(all.size(), 700u);
  for (int i = 0; i < 700; ++i) EXPECT_EQ(all[i], payload(i));
  expire_guest(*f.session, g.guest_id, *since);  // resumed meanwhile: stays
  EXPECT_EQ(host_participants(*f.session).size(), 2u);
}

TEST(HostExchange, ANinthGuestIsRefusedAsFull) {
  HostFixture f;
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(f.hello(std::make_shared<RecordingSink>()).result, HandshakeResult::Joined);
  auto ninth = std::make_shared<RecordingSink>();
  EXPECT_EQ(f.hello(ninth).result, HandshakeResult::Close);
  EXPECT_EQ(ninth->messages().back().body.reason, "full");
  EXPECT_TRUE(ninth->closed);
  EXPECT_EQ(host_participants(*f.session).size(), 9u);
}

// A name typed on a phone often carries a no-break or ideographic space at its ends.
TEST(HostExchange, AGuestNameLosesUnicodeWhiteSpaceAtItsEnds) {
  HostFixture f;
  auto sink = std::make_shared<RecordingSink>();
  auto joined = host_connection_handshake(
      *f.session, f.attempts, "10.0.0.9",
      HostFixture::frame(hello_body("ABCD2345", "\u00a0\u3000 Mila\u2003\n", own_capabilities())), sink);
  ASSERT_EQ(joined.result, HandshakeResult::Joined);
  EXPECT_EQ(host_participants(*f.session).back().name, "Mila");
}

// A code pasted from a message keeps the no-break space around it.
TEST(HostExchange, ACodeWithUnicodeWhiteSpaceAtItsEndsIsTheSessionsCode) {
  HostFixture f;
  EXPECT_EQ(f.hello(std::make_shared<RecordingSink>(), "\u00a0abcd2345\u2002").result,
            HandshakeResult::Joined);
}

// Wrong codes from one peer are answered at once three times, then each further check waits
// twice as long as the one before, up to a minute; the right code is answered late, never refused.
TEST(HostExchange, WrongCodesFromOnePeerAreSlowedButTheRightCodeStillJoins) {
  HostFixture f;
  auto reason = [&](std::string code, std::string peer = "10.0.0.66") {
    auto sink = std::make_shared<RecordingSink>();
    auto out = f.hello(sink, code, own_capabilities(), peer);
    return out.result == HandshakeResult::Joined ? std::string("joined")
                                                 : sink->messages().back().body.reason;
  };
  auto held = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(f.held).count(); };
  EXPECT_EQ(reason("WRONG111"), "wrongCode");
  EXPECT_EQ(reason("WRONG222"), "wrongCode");
  EXPECT_EQ(held(), 0);
  EXPECT_EQ(reason("WRONG333"), "wrongCode");
  EXPECT_EQ(reason("WRONG444"), "wrongCode");  // waited 1 s
  EXPECT_EQ(held(), 1000);
  EXPECT_EQ(reason("ABCD2345"), "joined");  // waited 2 s, then let in
  EXPECT_EQ(held(), 3000);
  // Another peer is not held up.
  EXPECT_EQ(reason("ABCD2345", "10.0.0.77"), "joined");
  EXPECT_EQ(held(), 3000);
  // A peer's waits go on doubling, but none is booked beyond what a guest waits for its answer:
  // such a check is closed at once without one, and is answered again once its time has come.
  int unanswered = 0;
  for (int i = 0; i < 12; ++i) {
    auto sink = std::make_shared<RecordingSink>();
    auto out = f.hello(sink, "NOPE" + std::to_string(1000 + i), own_capabilities(), "10.0.0.88");
    unanswered += sink->messages().empty() && out.result == HandshakeResult::Close;
  }
  EXPECT_EQ(unanswered, 6);  // answered at once three times, then after 1, 2 and 4 s
  EXPECT_EQ(held(), 3000 + 7000);
  auto early = std::make_shared<RecordingSink>();
  EXPECT_EQ(f.hello(early, "ABCD2345", own_capabilities(), "10.0.0.88").result, HandshakeResult::Close);
  EXPECT_TRUE(early->messages().empty());
  f.clock.advance(std::chrono::seconds(8));
  EXPECT_EQ(reason("ABCD2345", "10.0.0.88"), "joined");
  // A resume with a wrong code counts the same way and is answered as an unknown token.
  auto sink = std::make_shared<RecordingSink>();
  auto out = host_connection_handshake(*f.session, f.attempts, "10.0.0.88",
                                       HostFixture::frame(resume_body("WRONG999", "t", 0)), sink);
  EXPECT_EQ(out.result, HandshakeResult::AwaitFirst);
  EXPECT_EQ(sink->messages().back().body.reason, "unknownToken");
}

// Many addresses with a few wrong codes each: past the session's free failures every check
// waits its turn, a second apart, and the right code is then held but still let in.
TEST(HostExchange, WrongCodesFromManyAddressesAreSlowedAcrossTheSession) {
  HostFixture f;
  int refused = 0;
  for (int peer = 0; peer < 40; ++peer)
    for (int i = 0; i < 3; ++i) {
      auto sink = std::make_shared<RecordingSink>();
      auto out = f.hello(sink, "WRONG" + std::to_string(100 + i), own_capabilities(),
                         "127.0.0." + std::to_string(peer + 2));
      refused += out.result != HandshakeResult::Joined;
    }
  EXPECT_EQ(refused, 120);
  EXPECT_GE(f.held, std::chrono::seconds(110 - 1));
  auto before = f.held;
  auto sink = std::make_shared<RecordingSink>();
  EXPECT_EQ(f.hello(sink, "abcd2345", own_capabilities(), "127.0.0.200").result, HandshakeResult::Joined);
  EXPECT_GT(f.held, before);
}

// A flood of wrong codes from many peers at once keeps the session's queue of turns within what a
// guest waits for its answer: the flood's surplus checks are closed unanswered, a newcomer with
// the right code gets a turn inside that wait, and a guest of the list resumes without queueing.
TEST(HostExchange, AFloodOfWrongCodesLocksNoRightfulGuestOut) {
  HostFixture f;
  // The clock stands still while checks are held, so each booked wait shows how far off its turn was.
  static thread_local std::chrono::milliseconds waited{0};
  f.attempts.set_hold([](const HostHub&, std::chrono::milliseconds d) { waited = d; });
  auto first = std::make_shared<RecordingSink>();
  ASSERT_EQ(f.hello(first, "ABCD2345", own_capabilities(), "10.0.0.5").result, HandshakeResult::Joined);
  const std::string token = testing::token_of(*first);

  constexpr int kPeers = 16, kCodes = 20;
  auto flood = [&](std::atomic<int>& answered, std::atomic<int>& closed_unanswered) {
    std::vector<std::thread> threads;
    for (int p = 0; p < kPeers; ++p)
      threads.emplace_back([&, p] {
        for (int i = 0; i < kCodes; ++i) {
          auto sink = std::make_shared<RecordingSink>();
          auto out = f.hello(sink, "WRONG" + std::to_string(100 + i), own_capabilities(),
                             "192.0.2." + std::to_string(p + 1));
          if (sink->messages().empty())
            closed_unanswered += out.result == HandshakeResult::Close;
          else
            answered += sink->messages().back().body.reason == "wrongCode";
        }
      });
    return threads;
  };
  std::atomic<int> answered{0}, unanswered{0};
  for (auto& t : flood(answered, unanswered)) t.join();
  EXPECT_EQ(answered + unanswered, kPeers * kCodes);
  EXPECT_GT(unanswered.load(), 0);
  // Time passes; then the same peers flood again while a guest with the right code arrives and
  // the admitted guest comes back on a new connection.
  f.clock.advance(std::chrono::seconds(60));
  std::atomic<int> answered_again{0}, unanswered_again{0};
  auto threads = flood(answered_again, unanswered_again);
  std::chrono::milliseconds joined_wait{-1}, resumed_wait{-1};
  HandshakeOutcome joined, resumed;
  std::thread newcomer([&] {
    waited = std::chrono::milliseconds(0);
    joined = f.hello(std::make_shared<RecordingSink>(), "abcd2345", own_capabilities(), "198.51.100.7");
    joined_wait = waited;
  });
  std::thread returning([&] {
    waited = std::chrono::milliseconds(0);
    resumed = host_connection_handshake(*f.session, f.attempts, "192.0.2.1",
                                        HostFixture::frame(resume_body("ABCD2345", token, 1)),
                                        std::make_shared<RecordingSink>());
    resumed_wait = waited;
  });
  for (auto& t : threads) t.join();
  newcomer.join();
  returning.join();
  EXPECT_EQ(joined.result, HandshakeResult::Joined);
  EXPECT_GE(joined_wait.count(), 0);
  EXPECT_LT(joined_wait, std::chrono::seconds(10));
  EXPECT_EQ(resumed.result, HandshakeResult::Resumed);
  EXPECT_EQ(resumed_wait.count(), 0);
  // Turns a second apart over the nearer five seconds: at most six of the flood are answered.
  EXPECT_LE(answered_again.load(), 6);
  EXPECT_EQ(answered_again + unanswered_again, kPeers * kCodes);
}

// A check held for its turn ends as soon as the session stops, and is answered "ended".
TEST(HostExchange, AStopEndsAHeldCodeCheckAtOnce) {
  using namespace std::chrono_literals;
  HostFixture f;
  CodeAttemptPolicy policy;
  policy.free_failures = 1;
  policy.first_wait = policy.longest_wait = 1h;
  policy.furthest_turn = policy.furthest_repeat_turn = 1h;
  CodeAttempts attempts(policy);  // waits on the session's end, not on a sleep
  auto hello = [&](const std::string& code, const std::shared_ptr<RecordingSink>& sink) {
    return host_connection_handshake(*f.session, attempts, "10.0.0.66",
                                     HostFixture::frame(hello_body(code, "Guest", own_capabilities())), sink);
  };
  auto wrong = std::make_shared<RecordingSink>();
  (void)hello("WRONG111", wrong);
  ASSERT_EQ(wrong->messages().back().body.reason, "wrongCode");
  auto held = std::make_shared<RecordingSink>();
  std::thread check([&] { (void)hello("ABCD2345", held); });  // its turn is an hour off
  stop_host_session(*f.session);
  check.join();
  ASSERT_FALSE(held->messages().empty());
  EXPECT_EQ(held->messages().back().body.reason, "ended");
}

}  // namespace
}  // namespace sorvel::collab
